# Cross-builds the Linux program for i386 (32-bit x86) with Debian's toolchain
# (g++-i686-linux-gnu) and its cross libc (libc6-dev-i386-cross).
set(cross_processor i686)
# An x86-64 kernel runs i386 programs itself: the test programs start through the cross libc's
# own loader, with no qemu between them and the kernel (qemu-i386 hangs on a fault in a file
# mapping that a test handles).
set(cross_emulator /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
