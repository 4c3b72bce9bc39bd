# What `make install` puts in place, and the packages `make package` writes into
# build/packages/: one cmake/package-*.cmake file for each, hung on the `packages` target.

set(MARAVOX_PACKAGES_DIR ${CMAKE_BINARY_DIR}/packages)
set(MARAVOX_RELEASE_DATE 2026-12-22)  # of this version, for the packages' metadata
set(MARAVOX_MAINTAINER "The maravox authors <maravox@example.org>")
file(STRINGS LICENSE MARAVOX_COPYRIGHT REGEX "^Copyright \\(c\\) ")
string(REPLACE "Copyright (c) " "" MARAVOX_COPYRIGHT "${MARAVOX_COPYRIGHT}")  # year, holder
add_custom_target(packages)
# The install and package targets build what they take; CPack need not build everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(cmake/install.cmake)
include(cmake/package-deb.cmake)
include(cmake/package-dos.cmake)
include(cmake/package-win64.cmake)
