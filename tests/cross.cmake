# The Linux program and the runtime's unit tests cross-built for another processor and run
# under qemu-user: every end-to-end test of the program (tests/program_test.cpp: the library
# table, the libraries past 4 GiB, the failures), byte for byte, and the unit tests of the
# scan, the library stream (on the scripted OS and on mapped views of real files, cut short
# under them too) and the console. In the release build only: the sanitizers do not change the
# cross-built programs.
#
# maravox_cross_test(NAME TRIPLE QEMU [NATIVE] [UNITS_EXCLUDED REGEX]) for the build that
# cmake/toolchains/TRIPLE.cmake describes, whose tests are NAME.*. NATIVE: this machine runs the
# processor's programs too (i686 on an x86-64 kernel), and the end-to-end tests run again on
# its program linked statically, with no qemu between it and the kernel: as NAME_native.*.
# UNITS_EXCLUDED: the unit test cases that the emulator cannot run.
function(maravox_cross_test name triple qemu)
  string(TOUPPER ${name} upper)
  if(NOT MARAVOX_${upper})
    maravox_unconfigured_test(${name} ${triple}-g++)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 3 cross "NATIVE" "UNITS_EXCLUDED" "")
  set(build ${CMAKE_BINARY_DIR}/${name})
  set(units text_scan_test text_file_test console_test posix_views_test)
  set(programs maravox)
  if(cross_NATIVE)
    list(APPEND programs maravox_static)
  endif()
  add_custom_target(${name}_program ALL
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${build}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DMARAVOX_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${triple}.cmake
    # A make of its own: the outer one's job server does not reach a custom command.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            ${CMAKE_COMMAND} --build ${build} --target ${programs} ${units}
    COMMENT "Cross-building the program and the unit tests for ${name}" VERBATIM)

  find_program(QEMU_${upper} ${qemu})
  if(NOT QEMU_${upper})
    set(QEMU_${upper} ${qemu})  # missing: the tests fail rather than being skipped
  endif()
  # What the tests run: the program under qemu, on Debian's cross libc for the processor.
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-${name})
  file(WRITE ${launcher} "#!/bin/sh\nexec '${QEMU_${upper}}' -L /usr/${triple} "
                         "'${build}/maravox' \"$@\"\n")
  set(runs ${name} ${launcher})
  if(cross_NATIVE)
    set(native_launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-${name}-native)
    file(WRITE ${native_launcher} "#!/bin/sh\nexec '${build}/maravox_static' \"$@\"\n")
    list(APPEND runs ${name}_native ${native_launcher})
  endif()
  while(runs)
    list(POP_FRONT runs run launcher)
    file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    maravox_program_test_through(program_${run}_test ${launcher} ${name}_program)
    # Each case a test of its own, as the large libraries take a while under qemu; every case
    # but the build-time texts, which the cross build does not make.
    maravox_discover_tests(program_${run}_test TEST_PREFIX ${run}.
                           TEST_FILTER -Program.PrintsItsBuildTimeTextsVerbatim
                           PROPERTIES TIMEOUT 900)
  endwhile()

  # The cross build's own test list runs each unit test case, one to a process, as its
  # toolchain file starts them.
  if(cross_UNITS_EXCLUDED)
    set(excluded -E ${cross_UNITS_EXCLUDED})
  endif()
  add_test(NAME ${name}.unit_tests
           COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure
                   --no-tests=error -R "^(TextScan|TextFile|Console|PosixViews|PosixViewsDeathTest)\\."
                   ${excluded})
endfunction()
