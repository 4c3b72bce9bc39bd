# The Linux program for the other processors of cmake/processors.txt, each cross-built with
# cmake/toolchains/<triple>.cmake in a build of its own, build/<name>, where Debian's cross
# compiler for it is found and this build has the emulator tests (MARAVOX_<NAME>), never in the
# sanitizer build; its tests (tests/cross.cmake) and its static tarball
# (cmake/package-static.cmake) take their programs from that one build. For each:
#   <name>_program     configures build/<name> and builds maravox there, and maravox_static
#                      where the processor has a static tarball or runs here natively;
#   <name>_unit_tests  builds the runtime's unit tests there, when this build has tests;
#   <name>             the program and every test of it (`make <name>`); where the build is not
#                      made, it fails saying why.
# QEMU_<NAME> is the processor's qemu-user program.
include(${CMAKE_CURRENT_LIST_DIR}/processor-table.cmake)
maravox_read_processor_table()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/processors.txt
             ${CMAKE_CURRENT_LIST_DIR}/../scripts/processors)

foreach(name IN LISTS MARAVOX_PROCESSORS)
  string(TOUPPER ${name} upper)
  set(triple ${MARAVOX_${name}_TRIPLE})
  set(toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/${triple}.cmake)
  if(NOT EXISTS ${toolchain})
    message(FATAL_ERROR "cmake/processors.txt: ${name} has no toolchain file ${toolchain}")
  endif()
  find_program(MARAVOX_${upper}_CXX ${triple}-g++)
  find_program(QEMU_${upper} ${MARAVOX_${name}_QEMU})
  if(NOT QEMU_${upper})
    set(QEMU_${upper} ${MARAVOX_${name}_QEMU})  # missing: the tests fail rather than being skipped
  endif()
  # The sanitizers change neither the cross-built programs nor the packages: their tests and
  # tarballs come from the release build alone, which `make <name>` builds in.
  if(MARAVOX_SANITIZE)
    set(MARAVOX_${upper} OFF)
    continue()
  endif()
  if(NOT MARAVOX_EMULATOR_TESTS)
    set(MARAVOX_${upper} OFF)
    add_custom_target(${name} COMMAND sh -c "echo \"$0\" >&2; exit 1"
      "${name}: this build makes no cross builds (MARAVOX_EMULATOR_TESTS is OFF)" VERBATIM)
    continue()
  endif()
  if(NOT MARAVOX_${upper}_CXX)
    set(MARAVOX_${upper} OFF)
    add_custom_target(${name} COMMAND sh -c "echo \"$0\" >&2; exit 1"
      "${name}: no ${triple}-g++, the build is not configured (scripts/install-deps installs it)"
      VERBATIM)
    continue()
  endif()
  set(MARAVOX_${upper} ON)

  set(tree ${CMAKE_BINARY_DIR}/${name})
  set(programs maravox)
  if(MARAVOX_${name}_STATIC OR MARAVOX_${name}_NATIVE)
    list(APPEND programs maravox_static)
  endif()
  if(MARAVOX_TESTS)
    set(all ALL)
  else()
    set(all)
  endif()
  # Configured again each time, as it is cheap. A make of its own: the outer one's job server
  # does not reach a custom command.
  add_custom_target(${name}_program ${all}
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${tree}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DMARAVOX_TESTS=${MARAVOX_TESTS}
            -DCMAKE_TOOLCHAIN_FILE=${toolchain}
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            ${CMAKE_COMMAND} --build ${tree} --target ${programs}
    BYPRODUCTS ${tree}/maravox
    COMMENT "Cross-building the program for ${name}" VERBATIM)
  add_custom_target(${name})
  add_dependencies(${name} ${name}_program)
  if(MARAVOX_TESTS)
    # After the program, never beside it: both build in the same folder.
    add_custom_target(${name}_unit_tests ALL
      COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
              ${CMAKE_COMMAND} --build ${tree} --target unit_tests
      COMMENT "Cross-building the unit tests for ${name}" VERBATIM)
    add_dependencies(${name}_unit_tests ${name}_program)
    add_dependencies(${name} ${name}_unit_tests)  # and its end-to-end tests (tests/cross.cmake)
  endif()
endforeach()
