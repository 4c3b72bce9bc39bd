# Cross-builds the Linux program for mipsel (32-bit MIPS, little-endian) with Debian's toolchain
# (g++-mipsel-linux-gnu) and its cross libc (libc6-dev-mipsel-cross).
set(cross_processor mips)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
