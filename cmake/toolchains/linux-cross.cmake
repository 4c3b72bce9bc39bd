# What the toolchain files for the Linux program on other processors share: Debian's cross
# compiler for the triple that names the file (cmake/toolchains/<triple>.cmake), its cross libc
# in /usr/<triple>, and the processor's qemu-user from cmake/processors.txt to run the test
# programs. Each file sets cross_processor first, and cross_emulator where its test programs
# start otherwise.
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
  include(${CMAKE_CURRENT_LIST_DIR}/../processor-table.cmake)
  maravox_read_processor_table()
  foreach(name IN LISTS MARAVOX_PROCESSORS)
    if(MARAVOX_${name}_TRIPLE STREQUAL cross_triple)
      set(cross_emulator ${MARAVOX_${name}_QEMU} -L /usr/${cross_triple})
    endif()
  endforeach()
  if(NOT DEFINED cross_emulator)
    message(FATAL_ERROR "${cross_triple} is not in cmake/processors.txt")
  endif()
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator})
