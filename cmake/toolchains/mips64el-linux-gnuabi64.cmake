# Cross-builds the Linux program for mips64el (64-bit MIPS, little-endian, n64) with Debian's
# toolchain (g++-mips64el-linux-gnuabi64) and its cross libc (libc6-dev-mips64el-cross).
set(cross_processor mips64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
