#pragma once

#include <QString>

#include <optional>

namespace brisklet {

// The desktop's notion of which application the user is working in.
class Workspace {
public:
    Workspace() = default;
    virtual ~Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    // The application id (desktop-file id, else WM_CLASS class) of the active window's
    // application; nullopt when no window is active or it names no application.
    virtual std::optional<QString> frontmostApplicationId() const = 0;
};

} // namespace brisklet
