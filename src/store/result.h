// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboardstoreerror.h"

#include <QtGlobal>

#include <cassert>
#include <utility>
#include <variant>

namespace brisklet {

// A value or the error that prevented it. Store operations never throw.
template <typename T, typename E = StoreError> class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; reading it from a failed result is a programming error and aborts
    // with the error's description.
    T &value() &
    {
        check();
        return std::get<0>(m_data);
    }
    const T &value() const &
    {
        check();
        return std::get<0>(m_data);
    }
    T value() &&
    {
        check();
        return std::get<0>(std::move(m_data));
    } // by value: safe in range-for
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const E &error() const
    {
        assert(!ok());
        return std::get<1>(m_data);
    }

private:
    void check() const
    {
        if (!ok())
            qFatal("Result read after failure: %s", qPrintable(error().description()));
    }

    std::variant<T, E> m_data;
};

template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E &error() const
    {
        assert(!ok());
        return *m_error;
    }
    // Asserts success, aborting with the error's description otherwise.
    void value() const
    {
        if (!ok())
            qFatal("Result read after failure: %s", qPrintable(m_error->description()));
    }

private:
    std::optional<E> m_error;
};

// Returns early from the enclosing function with the error of a failed Result.
#define BRISKLET_TRY(expr)                                                                                             \
    do {                                                                                                               \
        if (auto brisklet_try_result = (expr); !brisklet_try_result.ok())                                              \
            return brisklet_try_result.error();                                                                        \
    } while (false)

} // namespace brisklet
