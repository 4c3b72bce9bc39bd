# Cross-builds the Linux program for armhf (32-bit ARM, hard float) with Debian's toolchain
# (g++-arm-linux-gnueabihf) and its cross libc (libc6-dev-armhf-cross).
set(cross_processor armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
