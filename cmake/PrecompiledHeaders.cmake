# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Brisklet developers
# Most of a clean build's time went to parsing the same Qt headers again in every file.
# One target precompiles them (cmake/precompiled.h) and every C++ target below the root
# reuses that header; brisklet_use_precompiled_headers() is called once, after all
# targets exist. The header's target links only Qt Core, so it defines only the macros
# every one of our targets defines; the other modules' headers are found through their
# include directories alone.
option(BRISKLET_PRECOMPILED_HEADERS "Precompile the common Qt headers once for all targets" ON)

function(brisklet_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brisklet_collect_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(brisklet_use_precompiled_headers)
  if(NOT BRISKLET_PRECOMPILED_HEADERS)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core Gui)
  set(stub "${CMAKE_BINARY_DIR}/brisklet_precompiled.cpp")
  file(CONFIGURE OUTPUT "${stub}" CONTENT "// the precompiled headers' own object\n")
  add_library(brisklet_precompiled OBJECT "${stub}")
  set_target_properties(brisklet_precompiled PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_link_libraries(brisklet_precompiled PRIVATE Qt6::Core)
  target_include_directories(brisklet_precompiled SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(brisklet_precompiled PRIVATE "${PROJECT_SOURCE_DIR}/cmake/precompiled.h")
  # ccache hashes every input of a compilation, the 200 MB precompiled header too; told to
  # (CCACHE_PCH_EXTSUM, scripts/lib/configure.sh) it hashes this checksum beside it
  # instead, which every target waits for. A cold cache costs a build about 7% more
  # with it, 30% without.
  # GCC's header ends in .gch, clang's (the fuzz build) in .pch.
  set(gch "${CMAKE_BINARY_DIR}/CMakeFiles/brisklet_precompiled.dir/cmake_pch.hxx${CMAKE_PCH_EXTENSION}")
  add_custom_command(OUTPUT "${gch}.sum"
    COMMAND ${CMAKE_COMMAND} "-DHEADER=${gch}" -P "${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderSum.cmake"
    DEPENDS brisklet_precompiled "${gch}"
    VERBATIM)
  add_custom_target(brisklet_precompiled_sum DEPENDS "${gch}.sum")

  brisklet_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL brisklet_precompiled OR NOT type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # Programs without Qt (a plain Wayland client) have neither its headers nor its macros.
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT libraries MATCHES "Qt6::|brisklet")
      continue()
    endif()
    # The header is C++: C files (wayland-scanner's tables) compile without it.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.c$")
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    target_precompile_headers(${target} REUSE_FROM brisklet_precompiled)
    add_dependencies(${target} brisklet_precompiled_sum)
  endforeach()
endfunction()
