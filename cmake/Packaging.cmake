# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Brisklet developers
# What an installed Brisklet consists of: the program, its recognition helper, the
# desktop entry, icon, AppStream metadata and manual page. brisklet-capture is a
# development tool and is not installed.
include(GNUInstallDirs)
install(TARGETS brisklet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brisklet-recognizer RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brisklet)
install(TARGETS brisklet-panel LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brisklet)
install(FILES share/com.quorvane.brisklet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES share/icons/com.quorvane.brisklet.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES share/com.quorvane.brisklet.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian keeps manual pages compressed.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT brisklet.1.gz
  COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/share/brisklet.1 > brisklet.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/share/brisklet.1)
add_custom_target(brisklet_manual ALL DEPENDS brisklet.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/brisklet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's copyright and changelog, in the forms Debian reads.
file(WRITE ${CMAKE_BINARY_DIR}/copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Brisklet
Upstream-Contact: The Brisklet developers <brisklet@quorvane.com>

Files: *
Copyright: 2026 The Brisklet developers
License: GPL-3.0-or-later
 This program is free software: you can redistribute it and/or modify it under
 the terms of the GNU General Public License as published by the Free Software
 Foundation, either version 3 of the License, or (at your option) any later
 version.
 .
 This program is distributed in the hope that it will be useful, but WITHOUT ANY
 WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A
 PARTICULAR PURPOSE. See the GNU General Public License for more details.
 .
 On Debian systems, the complete text of the GNU General Public License version 3
 can be found in \"/usr/share/common-licenses/GPL-3\".
")
# The changelog entry is dated by the build (by SOURCE_DATE_EPOCH when it is set, for
# a reproducible package).
string(TIMESTAMP BRISKLET_BUILD_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog "brisklet (${PROJECT_VERSION}) unstable; urgency=medium

  * First release: clipboard history panel, search, pins, settings, text in
    copied images, the last copy kept alive after its application exits.

 -- The Brisklet developers <brisklet@quorvane.com>  ${BRISKLET_BUILD_DATE}
")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brisklet)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${GZIP} -9n -c ${CMAKE_BINARY_DIR}/changelog > changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(brisklet_changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brisklet)

# scripts/package builds the .deb. The libraries come from the binaries
# (dpkg-shlibdeps); the QML modules, the SVG image plugin, the symbol font and the
# recognition data are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME brisklet)
set(CPACK_PACKAGE_VENDOR "The Brisklet developers")
set(CPACK_PACKAGE_CONTACT "The Brisklet developers <brisklet@quorvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard history at the top of your screen")
set(CPACK_PACKAGE_DESCRIPTION "Brisklet keeps every text, link, code snippet, file list and image you\n\
copy on an X11 desktop and shows the history in a small panel that hangs\n\
from the top centre of the screen. Choosing a tile pastes it into the\n\
window you were working in. Copied images are searchable by their words.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qt6-qpa-plugins, libqt6svg6, fonts-material-design-icons-iconfont, tesseract-ocr-eng")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
