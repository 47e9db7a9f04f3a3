// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// What `brisklet --doctor` tells about each kind of session.
#include "app/doctor.h"

#include <QTest>

using namespace brisklet;

class TestDoctor : public QObject {
    Q_OBJECT

private slots:
    void report_data();
    void report();
};

// Each row gives the facts about a session, the lines the report must contain, and substrings it
// must not contain. The fourth field is the X display, which the report shows as ":2" in the sway
// row.
void TestDoctor::report_data()
{
    QTest::addColumn<SessionFacts>("facts");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("neverSays");

    // These globals lead the report to name a wlroots compositor, read the clipboard through
    // zwlr_data_control_manager_v1, and paste through the virtual keyboard.
    const QStringList wlroots{"wl_seat", "zwlr_layer_shell_v1", "zwlr_data_control_manager_v1",
                              "org_kde_kwin_server_decoration_manager", "zwp_virtual_keyboard_manager_v1"};
    // With a virtual keyboard, paste reaches X11 windows too, so neither XTEST nor the "Copied"
    // fallback is mentioned. A sway bindsym line is given as the shortcut advice.
    QTest::newRow("sway") << SessionFacts{"wayland-1", wlroots, {}, ":2", true, true, true}
                          << QStringList{"Display server: Wayland (WAYLAND_DISPLAY=wayland-1), with Xwayland on :2",
                                         "Compositor: a wlroots compositor",
                                         "Clipboard: Wayland data control (zwlr_data_control_manager_v1)",
                                         "Paste: into every window, Wayland and X11, through the compositor's "
                                         "virtual keyboard (zwp_virtual_keyboard_v1)",
                                         "Click replay: not possible on Wayland",
                                         "bindsym Ctrl+Alt+b exec brisklet --show"}
                          << QStringList{"KWin", "Nothing is missing", "XTEST", "Copied"};
    // KWin shows its fake input only to programs its desktop file allows.
    const QStringList plasma{"wl_seat", "org_kde_plasma_shell", "zwlr_data_control_manager_v1"};
    // When org_kde_kwin_fake_input is among the globals, it carries paste. The advice points to
    // KDE's shortcut settings rather than a bindsym line or a desktop-file entry.
    QTest::newRow("KWin, allowed") << SessionFacts{"wayland-0", plasma + QStringList{"org_kde_kwin_fake_input"},
                                                   {},          ":1",
                                                   true,        true,
                                                   true}
                                   << QStringList{"Paste: into every window, Wayland and X11, through KWin's fake "
                                                  "input (org_kde_kwin_fake_input)",
                                                  "System Settings > Keyboard > Shortcuts"}
                                   << QStringList{"X-KDE-Wayland-Interfaces", "bindsym"};
    // This row differs from "KWin, not allowed" only in the eighth field, set to true. That
    // switches the shortcut line to the GlobalShortcuts portal and drops the --show binding and
    // the X11 key grab.
    QTest::newRow("KWin with the shortcut portal")
        << SessionFacts{"wayland-0", plasma, {}, ":1", true, true, true, true}
        << QStringList{"Global shortcut: through the desktop's GlobalShortcuts portal"}
        << QStringList{"brisklet --show", "X11 key grab"};
    // Without fake input, paste falls back to the clipboard message for Wayland windows and XTEST
    // for Xwayland ones. The report quotes the desktop-file line that would allow it.
    QTest::newRow("KWin, not allowed")
        << SessionFacts{"wayland-0", plasma, {}, ":1", true, true, true}
        << QStringList{"Compositor: KWin",
                       "Paste: not into Wayland windows (the item goes on the clipboard and Brisklet says \"Copied — "
                       "press Ctrl+V to paste\"); into X11 (Xwayland) windows through XTEST",
                       "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"}
        << QStringList{"fake input (org_kde_kwin_fake_input)"};
    // KWin 6.5 offers only ext; one offering both is read through ext.
    QTest::newRow("KWin with both protocols")
        << SessionFacts{"wayland-0",
                        QStringList{"wl_seat", "org_kde_plasma_shell", "zwlr_data_control_manager_v1",
                                    "ext_data_control_manager_v1"},
                        {},
                        ":1",
                        true,
                        true,
                        true}
        << QStringList{"Compositor: KWin", "Clipboard: Wayland data control (ext_data_control_manager_v1)"}
        << QStringList{"zwlr_data_control"};
    // gtk_shell1 with no data-control global is reported as GNOME. The clipboard comes through
    // Xwayland, paste falls back to "Copied", and the Remote Desktop portal is suggested.
    QTest::newRow("GNOME") << SessionFacts{"wayland-0", QStringList{"wl_seat", "gtk_shell1"}, {}, ":0", true, true,
                                           true}
                           << QStringList{"Compositor: GNOME Shell (mutter)",
                                          "Clipboard: X11 (GNOME Shell (mutter) offers no data-control protocol, so "
                                          "the clipboard is read through Xwayland)",
                                          "GNOME on Wayland offers no clipboard access to applications; Brisklet "
                                          "reads it through Xwayland",
                                          "Copied — press Ctrl+V to paste",
                                          "Remote Desktop portal",
                                          "Settings > Keyboard > View and Customize Shortcuts"}
                           << QStringList{"Wayland data control", "virtual keyboard"};
    // This row differs from the plain GNOME row only in a ninth value of 2, which turns paste into
    // the Remote Desktop portal and removes the install advice.
    QTest::newRow("GNOME with the RemoteDesktop portal")
        << SessionFacts{"wayland-0", QStringList{"wl_seat", "gtk_shell1"}, {}, ":0", true, true, true, false, 2}
        << QStringList{"Paste: into every window, Wayland and X11, through the desktop's Remote Desktop portal"}
        << QStringList{"Paste: not into Wayland windows", "install xdg-desktop-portal-gnome"};
    // There is no X display and no data-control global, so the report finds no clipboard at all
    // and advises enabling Xwayland.
    QTest::newRow("Wayland without Xwayland or data control")
        << SessionFacts{"wayland-0", QStringList{"wl_seat", "weston_desktop_shell"}, {}, {}, false, false, {}}
        << QStringList{"no Xwayland", "Clipboard: none", "enable Xwayland"} << QStringList{};
    // An empty Wayland display makes this an X11 session. The sixth field, false, is the only
    // difference from "X11 desktop", and it gives the no-XTEST paste line.
    QTest::newRow("X11 without XTEST") << SessionFacts{{}, {}, {}, ":0", true, false, true}
                                       << QStringList{"Display server: X11 (DISPLAY=:0)",
                                                      "Clipboard: X11 (an X11 session)",
                                                      "Paste: not available (the X server offers no XTEST)",
                                                      "Global shortcut: can be registered"}
                                       << QStringList{"Wayland", "brisklet --show"};
    // When everything is present, the report ends with "Nothing is missing." and has no missing
    // section. Click replay is mentioned only for Wayland.
    QTest::newRow("X11 desktop") << SessionFacts{{}, {}, {}, ":0", true, true, true}
                                 << QStringList{"Paste: synthetic keystrokes through XTEST", "Nothing is missing."}
                                 << QStringList{"What is missing", "Click replay"};
    // Default facts have no display of either kind.
    QTest::newRow("no display") << SessionFacts{} << QStringList{"Display server: none found", "No display"}
                                << QStringList{};
}

void TestDoctor::report()
{
    QFETCH(SessionFacts, facts);
    QFETCH(QStringList, says);
    QFETCH(QStringList, neverSays);
    // The checks are substring matches, so each entry may be a fragment of a longer line. A
    // failure prints the whole report.
    const QString report = doctorReport(facts);
    for (const QString &text : says)
        QVERIFY2(report.contains(text), qPrintable("missing \"" + text + "\" in:\n" + report));
    for (const QString &text : neverSays)
        QVERIFY2(!report.contains(text), qPrintable("unexpected \"" + text + "\" in:\n" + report));
}

QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
