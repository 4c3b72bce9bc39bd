# What `make install` puts in place, and the packages `make package` writes into
# build/packages/: one cmake/package-*.cmake file for each, hung on the `packages` target,
# and SHA256SUMS over them all. Every package is reproducible (cmake/reproducible.cmake).

set(MARAVOX_PACKAGES_DIR ${CMAKE_BINARY_DIR}/packages)
string(TIMESTAMP MARAVOX_RELEASE_DATE "%Y-%m-%d" UTC)  # of SOURCE_DATE_EPOCH
set(MARAVOX_MAINTAINER "The maravox authors <maravox@example.org>")
file(STRINGS LICENSE MARAVOX_COPYRIGHT REGEX "^Copyright \\(c\\) ")
string(REPLACE "Copyright (c) " "" MARAVOX_COPYRIGHT "${MARAVOX_COPYRIGHT}")  # year, holder
add_custom_target(packages)
# The install and package targets build what they take; CPack need not build everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Each package's file name, for SHA256SUMS; the package-*.cmake files add theirs.
set(MARAVOX_PACKAGE_FILES)

include(cmake/install.cmake)

# Archives that the packages' own commands write: their files get the modes of a umask of
# 022 before they go in (`chmod ${MARAVOX_NORMAL_MODES} folder`), and zip, which cannot be
# told a time, has its archive's times set to SOURCE_DATE_EPOCH and its members sorted by
# strip-nondeterminism afterwards (`${MARAVOX_ZIP_NORMALISE} archive`).
set(MARAVOX_NORMAL_MODES -R u+rwX,go=rX)
set(MARAVOX_ZIP_NORMALISE ${MARAVOX_REPRODUCIBLE_ENV} strip-nondeterminism --type zip
    --timestamp ${MARAVOX_SOURCE_DATE_EPOCH})
find_program(MARAVOX_ZIP zip)
if(NOT MARAVOX_ZIP)
  set(MARAVOX_ZIP zip)  # fails when the package is made, not when it is configured
endif()

# Adds the package target TARGET, which zips FOLDER, a folder in STAGE, into ZIP, so that
# unpacking it makes that one folder. The commands after FIRST (each beginning with COMMAND)
# fill the folder first.
function(maravox_zip_package target zip stage folder)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" FIRST)
  add_custom_target(${target}
    ${arg_FIRST}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARAVOX_PACKAGES_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND chmod ${MARAVOX_NORMAL_MODES} ${stage}
    COMMAND ${MARAVOX_ZIP} -9 -r -X -q ${zip} ${folder}
    COMMAND ${MARAVOX_ZIP_NORMALISE} ${zip}
    WORKING_DIRECTORY ${stage}
    BYPRODUCTS ${zip}
    COMMENT "Writing ${zip}" VERBATIM)
  add_dependencies(packages ${target})
endfunction()

# The Debian package, which CPack makes.
set(CPACK_PACKAGE_NAME maravox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MARAVOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "start-up program of the Maravox emulator for the Tonelark")
set(MARAVOX_DESCRIPTION "\
The start-up program of the Maravox (TM) Emulator for the Tonelark (TM),
a small MS-DOS console program re-created for Linux. It prints a banner and a
disclaimer, loads the patch library patchlib.dat from the current directory,
read as a DOS text file, with one progress dot for every 101 characters, and
reports that the Tonelark card was not found. It examines no hardware.")
set(MARAVOX_DESCRIPTION_DOS "The DOS build of the same program, MARAVOX.COM, comes with it for DOSBox.")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/scripts/cpack-normalise.cmake)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)  # CPack's own work
set(CPACK_OUTPUT_FILE_PREFIX ${MARAVOX_PACKAGES_DIR})

include(cmake/package-deb.cmake)
include(CPack)
include(cmake/package-dos.cmake)
include(cmake/package-win64.cmake)
include(cmake/package-static.cmake)
include(cmake/package-source.cmake)
include(cmake/package-rpm.cmake)  # from the source tarball
include(cmake/package-web.cmake)
include(cmake/package-checksums.cmake)
