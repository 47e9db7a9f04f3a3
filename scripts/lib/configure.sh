# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Brisklet developers
# Sourced by the scripts. brisklet_configure BUILD_DIR [CMAKE_ARGS...] configures a Ninja
# build of the checkout in BUILD_DIR, compiling through ccache when it is installed.
brisklet_configure() {
  local build="$1"
  shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja "${launcher[@]}" "$@" >/dev/null
}
