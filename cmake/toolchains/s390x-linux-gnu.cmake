# Cross-builds the Linux program for s390x (64-bit, big-endian) with Debian's toolchain
# (g++-s390x-linux-gnu) and its cross libc (libc6-dev-s390x-cross).
set(cross_processor s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
