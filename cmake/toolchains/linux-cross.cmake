# What the toolchain files for the Linux program on other processors share: Debian's cross
# compiler for the triple that names the file (cmake/toolchains/<triple>.cmake), its cross libc in
# /usr/<triple>, and qemu-user to run the test programs. Each file sets cross_processor and
# cross_qemu first, or cross_emulator where its test programs start otherwise.
get_filename_component(cross_triple ${CMAKE_PARENT_LIST_FILE} NAME_WE)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs, when built, run under qemu-user, on the cross libc.
if(NOT DEFINED cross_emulator)
  set(cross_emulator ${cross_qemu} -L /usr/${cross_triple})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator})
