# Cross-builds the Linux program for ppc64el (64-bit POWER, little-endian) with Debian's
# toolchain (g++-powerpc64le-linux-gnu) and its cross libc (libc6-dev-ppc64el-cross).
set(cross_processor ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
