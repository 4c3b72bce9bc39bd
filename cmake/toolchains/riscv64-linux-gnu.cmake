# Cross-builds the Linux program for riscv64 with Debian's toolchain (g++-riscv64-linux-gnu)
# and its cross libc (libc6-dev-riscv64-cross).
set(cross_processor riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
