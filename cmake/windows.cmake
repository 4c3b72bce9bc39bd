# Native Windows console programs, cross-compiled with mingw-w64 from the same sources as the
# Linux program, on the Win32 back end: kernel32 alone, no C or C++ runtime. Built only where
# mingw-w64 is found (MARAVOX_WINDOWS); where it is not, a test says so and fails.
include(${CMAKE_CURRENT_LIST_DIR}/freestanding.cmake)

find_program(MARAVOX_WINDOWS_CXX NAMES x86_64-w64-mingw32-g++)
find_program(MARAVOX_WINDOWS_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
if(NOT MARAVOX_WINDOWS_CXX OR NOT MARAVOX_WINDOWS_OBJDUMP OR NOT MARAVOX_EMULATOR_TESTS)
  set(MARAVOX_WINDOWS OFF)
  return()
endif()
set(MARAVOX_WINDOWS ON)
# Wine's 64-bit loader and its server are not on PATH in Debian. Without them running the
# program fails, rather than nothing being run.
find_program(MARAVOX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(MARAVOX_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
foreach(tool WINE WINESERVER)
  if(NOT MARAVOX_${tool})
    string(TOLOWER ${tool} MARAVOX_${tool})
  endif()
endforeach()

set(MARAVOX_WINDOWS_FLAGS -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -nostdlib -O2 -std=c++17
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion ${MARAVOX_PREFIX_MAP})
set(MARAVOX_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/src/runtime/windows)
# Wine's own prefix for this build, so that no home folder is touched.
set(MARAVOX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

# maravox_windows_program(TARGET OUTPUT SOURCES file... INCLUDES dir...)
# Links SOURCES, after the Windows startup, into the console program OUTPUT and names the
# build TARGET.
function(maravox_windows_program target output)
  cmake_parse_arguments(arg "" "" "SOURCES;INCLUDES" ${ARGN})
  maravox_freestanding_objects(objects ${target} DIR ${MARAVOX_WINDOWS_DIR}
    COMPILER ${MARAVOX_WINDOWS_CXX} PLATFORM Windows FLAGS ${MARAVOX_WINDOWS_FLAGS}
    SOURCES ${arg_SOURCES} INCLUDES ${arg_INCLUDES})
  # Linked under a name of its own and then copied: CMake takes a dependency on "NAME.exe"
  # for one on the target NAME, which would hide the program behind the Linux build's.
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${target}-objects/${target}.image)
  add_custom_command(OUTPUT ${image} BYPRODUCTS ${output}
    # No link time stamp in the image header: the same objects link to the same bytes.
    COMMAND ${MARAVOX_WINDOWS_CXX} -nostdlib -s -Wl,--entry=start -Wl,--subsystem,console
            -Wl,--no-insert-timestamp -o ${image} ${objects} -lkernel32 -lgcc
    COMMAND ${CMAKE_COMMAND} -E copy ${image} ${output}
    DEPENDS ${objects}
    COMMENT "Linking ${output}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${image})
endfunction()

# The Windows back end, as the program and the test aid link it.
set(MARAVOX_WINDOWS_OS ${MARAVOX_WINDOWS_DIR}/os_windows.cpp
    ${PROJECT_SOURCE_DIR}/src/runtime/x86/memory.cpp)
set(MARAVOX_WINDOWS_RUNTIME ${MARAVOX_RUNTIME_SHARED}
    ${PROJECT_SOURCE_DIR}/src/runtime/scan/x86_64.cpp ${MARAVOX_WINDOWS_OS})

maravox_windows_program(windows ${CMAKE_BINARY_DIR}/maravox.exe
  SOURCES ${PROJECT_SOURCE_DIR}/src/maravox.cpp ${MARAVOX_WINDOWS_RUNTIME}
  INCLUDES ${CMAKE_BINARY_DIR}/generated)

# `make wine` runs the program under Wine on the sample library, with this script, so that
# only the run shows.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/run-wine CONTENT "#!/bin/sh
export WINEPREFIX='${MARAVOX_WINE_PREFIX}' WINEDEBUG=-all
# A new prefix is set up first, out of sight.
[ -d \"$WINEPREFIX\" ] || { '${MARAVOX_WINE}' wineboot && '${MARAVOX_WINESERVER}' -w; } >/dev/null 2>&1
cd '${PROJECT_SOURCE_DIR}/examples' && exec '${MARAVOX_WINE}' '${CMAKE_BINARY_DIR}/maravox.exe'
")
file(CHMOD ${CMAKE_BINARY_DIR}/run-wine PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
