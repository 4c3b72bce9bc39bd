# Cross-builds the Linux program for armel (ARMv5, soft float) with Debian's toolchain
# (g++-arm-linux-gnueabi) and its cross libc (libc6-dev-armel-cross).
set(cross_processor armv5tel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
