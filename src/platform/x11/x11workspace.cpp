#include "x11workspace.h"

namespace brisklet::x11 {

xcb_window_t X11Workspace::activeWindow() const
{
    if (!m_connection.isValid())
        return XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    const QByteArray value =
        m_connection.property(m_connection.root(), m_connection.atom("_NET_ACTIVE_WINDOW"), &type);
    if (type != XCB_ATOM_WINDOW || value.size() < 4)
        return XCB_NONE;
    return *reinterpret_cast<const xcb_window_t *>(value.constData());
}

std::optional<QString> X11Workspace::applicationId(xcb_window_t window) const
{
    if (window == XCB_NONE)
        return std::nullopt;
    for (const char *name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        QString id = QString::fromUtf8(m_connection.property(window, m_connection.atom(name))).trimmed();
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty())
            return id;
    }
    // WM_CLASS holds the instance and the class, each ending in a NUL.
    const QList<QByteArray> wmClass = m_connection.property(window, XCB_ATOM_WM_CLASS).split('\0');
    if (wmClass.size() >= 2 && !wmClass[1].isEmpty())
        return QString::fromLocal8Bit(wmClass[1]);
    return std::nullopt;
}

std::optional<QString> X11Workspace::frontmostApplicationId() const
{
    return applicationId(activeWindow());
}

} // namespace brisklet::x11
