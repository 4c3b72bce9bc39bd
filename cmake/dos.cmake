# Real-mode DOS .COM programs, built with clang in 16-bit freestanding mode from the same
# sources as the Linux program, on the DOS back end. Built only where clang and binutils are
# found (MARAVOX_DOS); where they are not, a test says so and fails.
include(${CMAKE_CURRENT_LIST_DIR}/freestanding.cmake)

find_program(MARAVOX_DOS_CXX NAMES clang++ clang++-14)
find_program(MARAVOX_DOS_LD NAMES ld.bfd ld)
find_program(MARAVOX_DOS_OBJCOPY NAMES objcopy)
if(MARAVOX_DOS_CXX AND MARAVOX_DOS_LD AND MARAVOX_DOS_OBJCOPY)
  set(MARAVOX_DOS ON)
else()
  set(MARAVOX_DOS OFF)
endif()

set(MARAVOX_DOS_FLAGS -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-stack-protector -nostdlib -Os -std=c++17
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
set(MARAVOX_DOS_DIR ${PROJECT_SOURCE_DIR}/src/runtime/dos)

# maravox_dos_program(TARGET OUTPUT SOURCES file... INCLUDES dir...)
# Links SOURCES, after the DOS startup, into the .COM file OUTPUT and names the build TARGET.
function(maravox_dos_program target output)
  cmake_parse_arguments(arg "" "" "SOURCES;INCLUDES" ${ARGN})
  maravox_freestanding_objects(objects ${target} DIR ${MARAVOX_DOS_DIR} COMPILER ${MARAVOX_DOS_CXX}
    PLATFORM DOS FLAGS ${MARAVOX_DOS_FLAGS} START_FLAGS -m16
    SOURCES ${arg_SOURCES} INCLUDES ${arg_INCLUDES})
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${target}-objects/${target}.elf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARAVOX_DOS_LD} -m elf_i386 --nmagic --no-warn-rwx-segments
            -T ${MARAVOX_DOS_DIR}/com.ld -o ${image} ${objects}
    COMMAND ${MARAVOX_DOS_OBJCOPY} -O binary ${image} ${output}
    DEPENDS ${objects} ${MARAVOX_DOS_DIR}/com.ld
    COMMENT "Linking ${output}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The DOS back end, as the program and the test aids link it.
set(MARAVOX_DOS_OS ${MARAVOX_DOS_DIR}/os_dos.cpp ${PROJECT_SOURCE_DIR}/src/runtime/x86/memory.cpp)
set(MARAVOX_DOS_RUNTIME ${MARAVOX_RUNTIME_SHARED} ${PROJECT_SOURCE_DIR}/src/runtime/scan/i386.cpp
    ${MARAVOX_DOS_OS})
