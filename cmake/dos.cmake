# Real-mode DOS .COM programs, built with clang in 16-bit freestanding mode from the same
# sources as the Linux program, on the DOS back end. Built only where clang and binutils are
# found (MARAVOX_DOS); where they are not, a test says so and fails.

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
  set(includes -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR}/src/runtime
      -I${MARAVOX_DOS_DIR})
  foreach(dir ${arg_INCLUDES})
    list(APPEND includes -I${dir})
  endforeach()
  set(objects)
  set(objects_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-objects)
  foreach(source ${MARAVOX_DOS_DIR}/start.S ${arg_SOURCES})
    get_filename_component(name ${source} NAME)
    set(object ${objects_dir}/${name}.o)
    if(source MATCHES "\\.S$")
      set(flags -m16)
    else()
      set(flags ${MARAVOX_DOS_FLAGS} ${includes})
    endif()
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objects_dir}
      COMMAND ${MARAVOX_DOS_CXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} DEPFILE ${object}.d
      COMMENT "Compiling ${name} for DOS" VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(image ${objects_dir}/${target}.elf)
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
set(MARAVOX_DOS_RUNTIME ${PROJECT_SOURCE_DIR}/src/runtime/console.cpp
    ${PROJECT_SOURCE_DIR}/src/runtime/text_file.cpp ${PROJECT_SOURCE_DIR}/src/runtime/scan/i386.cpp
    ${MARAVOX_DOS_OS})
