# The Linux program and the runtime's unit tests cross-built for arm64 and run under
# qemu-user: the end-to-end tests of the program's libraries and failures, byte for byte, and
# the unit tests of the scan, the library stream (on the scripted OS and on mapped views of
# real files, cut short under them too) and the console. In the release build only:
# the sanitizers do not change the cross-built programs.
if(NOT MARAVOX_SANITIZE AND NOT CMAKE_CROSSCOMPILING AND NOT MARAVOX_ARM64)
  maravox_unconfigured_test(arm64 aarch64-linux-gnu-g++)
elseif(NOT MARAVOX_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(arm64_build ${CMAKE_BINARY_DIR}/arm64)
  set(arm64_units text_scan_test text_file_test console_test posix_views_test)
  add_custom_target(arm64_program ALL
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${arm64_build}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DMARAVOX_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
    # A make of its own: the outer one's job server does not reach a custom command.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            ${CMAKE_COMMAND} --build ${arm64_build} --target maravox ${arm64_units}
    COMMENT "Cross-building the program and the unit tests for arm64" VERBATIM)

  find_program(QEMU_AARCH64 qemu-aarch64-static)
  if(NOT QEMU_AARCH64)
    set(QEMU_AARCH64 qemu-aarch64-static)  # missing: the test fails rather than being skipped
  endif()
  # What the tests run: the program under qemu, on Debian's arm64 cross libc.
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-arm64)
  file(WRITE ${launcher} "#!/bin/sh\nexec '${QEMU_AARCH64}' -L /usr/aarch64-linux-gnu "
                         "'${arm64_build}/maravox' \"$@\"\n")
  file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  maravox_program_test_through(program_arm64_test ${launcher} arm64_program)
  # Every case but the build-time texts, which the cross build does not make.
  add_test(NAME arm64.program COMMAND program_arm64_test
           --gtest_filter=-Program.PrintsItsBuildTimeTextsVerbatim)

  # The cross build's own test list runs each unit test case under qemu, one to a process.
  add_test(NAME arm64.unit_tests
           COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${arm64_build} --output-on-failure
                   --no-tests=error -R "^(TextScan|TextFile|Console|PosixViews|PosixViewsDeathTest)\\.")
endif()
