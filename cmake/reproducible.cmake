# Reproducible builds: the same sources give the same programs and packages, byte for byte,
# whatever the folder, the time, the umask or the time zone of the build.
#
# MARAVOX_SOURCE_DATE_EPOCH is the one time that goes into any output: SOURCE_DATE_EPOCH from
# the environment when it is set, else the time of the commit checked out, else the time the
# source tarball was made from (in its file `source-date-epoch`), else a fixed time.

set(fallback_epoch 1797897600)  # 2026-12-22 00:00 UTC
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MARAVOX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE MARAVOX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_failed)
  if(git_failed)
    set(MARAVOX_SOURCE_DATE_EPOCH ${fallback_epoch})
  endif()
elseif(EXISTS ${PROJECT_SOURCE_DIR}/source-date-epoch)
  file(STRINGS ${PROJECT_SOURCE_DIR}/source-date-epoch MARAVOX_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
else()
  set(MARAVOX_SOURCE_DATE_EPOCH ${fallback_epoch})
endif()
if(NOT MARAVOX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${MARAVOX_SOURCE_DATE_EPOCH}")
endif()
# string(TIMESTAMP) and the tools run at configure time read it from here.
set(ENV{SOURCE_DATE_EPOCH} ${MARAVOX_SOURCE_DATE_EPOCH})
# Tools run at build time get it through this prefix to their command.
set(MARAVOX_REPRODUCIBLE_ENV ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MARAVOX_SOURCE_DATE_EPOCH}
    TZ=UTC LC_ALL=C.UTF-8)

# No build path in the objects, debug information included: the sources are named from the
# source folder, and the build folder, whatever its name and wherever it lies (a packager's
# obj-x86_64-linux-gnu, a nested build's), as `build`. Where both maps match, inside a build
# folder in the sources, GCC takes the last given and clang the longer.
set(MARAVOX_PREFIX_MAP -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_compile_options(${MARAVOX_PREFIX_MAP})

# Installed directories get the same permissions under any umask: these, and because CMake's
# mkdir still applies the umask to them, the install makes its folders first
# (cmake/scripts/install-folders.cmake).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
