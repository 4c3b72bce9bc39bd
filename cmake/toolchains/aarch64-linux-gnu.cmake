# Cross-builds the Linux program for arm64 with Debian's toolchain (g++-aarch64-linux-gnu)
# and its cross libc (libc6-dev-arm64-cross).
set(cross_processor aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
