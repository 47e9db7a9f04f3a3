// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "xcbsupport.h"

namespace brisklet::x11 {

QueuedDrain::QueuedDrain(std::function<void()> drain)
    : m_drain(std::move(drain))
    , m_context(std::make_unique<QObject>())
{
}

QueuedDrain::~QueuedDrain() = default;

// Calls are coalesced: m_scheduled stays true until the queued call runs, so ten calls in one turn
// of the event loop give one drain.
void QueuedDrain::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            // Cleared before the drain runs, so a drain that waits for replies and schedules again
            // gets another pass.
            m_scheduled = false;
            m_drain();
        },
        Qt::QueuedConnection);
}

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    // xcb_connect returns an object even on failure; isValid checks its error state.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (!isValid())
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Walks to the screen index taken from $DISPLAY; when the list is shorter, m_root stays
    // XCB_NONE.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// The first lookup of a name costs a round trip and later ones come from m_atoms. A failed reply
// caches XCB_ATOM_NONE, so the name is not asked for again.
xcb_atom_t XcbConnection::atom(const char *name)
{
    const QByteArray key(name);
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(key.size()), key.constData()), nullptr));
    // Called after the wait, which may have read events into xcb's queue.
    if (m_afterReply)
        m_afterReply();
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.insert(key, atom);
    m_names.insert(atom, key);
    return atom;
}

QByteArray XcbConnection::atomName(xcb_atom_t atom)
{
    return atomNames({atom}).value(0);
}

QList<QByteArray> XcbConnection::atomNames(const QList<xcb_atom_t> &atoms)
{
    // Other programs make atoms as they like (a copy may offer a million formats): the
    // names kept are a few thousand at most.
    constexpr qsizetype maximumKeptNames = 4096;
    // The whole name cache is dropped instead of evicting single entries: with 4000 names kept and
    // 200 asked, it is cleared and then refilled with those 200.
    if (m_names.size() + atoms.size() > maximumKeptNames)
        m_names.clear();
    QList<QByteArray> names(atoms.size());
    QList<std::pair<qsizetype, xcb_get_atom_name_cookie_t>> asked;
    // All requests go out before any reply is awaited.
    for (qsizetype i = 0; i < atoms.size(); ++i) {
        if (const auto it = m_names.constFind(atoms[i]); it != m_names.constEnd())
            names[i] = *it;
        else
            asked.append({i, xcb_get_atom_name(m_connection, atoms[i])});
    }
    for (const auto &[i, cookie] : asked) {
        XcbPointer<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (reply)
            names[i] = QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        // A failed reply still caches an empty name.
        m_names.insert(atoms[i], names[i]);
    }
    if (!asked.isEmpty() && m_afterReply)
        m_afterReply();
    return names;
}

// Reads at most 1 << 20 32-bit units (4 MiB) from the start, so longer values are cut off. When no
// reply comes, *type is left untouched, which is why callers preset it to XCB_NONE.
QByteArray XcbConnection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type)
{
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (m_afterReply)
        m_afterReply();
    if (!reply)
        return {};
    if (type)
        *type = reply->type;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace brisklet::x11
