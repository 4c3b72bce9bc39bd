# The Linux program and the runtime's unit tests cross-built for each processor of
# cmake/processors.txt (cmake/processors.cmake) and run under qemu-user: every end-to-end test of
# the program (tests/program_test.cpp: the library table, the libraries past 4 GiB, the
# failures), byte for byte, as <name>.*, and every case of the unit tests (maravox_test's UNIT:
# the scan, the library stream on the scripted OS and on mapped views of real files, cut short
# under them too, and the console) but the row's excluded ones, as <name>.unit_tests. Where the
# row says native (this x86-64 kernel runs them), the end-to-end tests run again on its program
# linked statically, with no qemu between it and the kernel: as <name>_native.*. In the release
# build only: the sanitizers do not change the cross-built programs.
foreach(name IN LISTS MARAVOX_PROCESSORS)
  string(TOUPPER ${name} upper)
  if(NOT MARAVOX_${upper})
    maravox_unconfigured_test(${name} ${MARAVOX_${name}_TRIPLE}-g++)
    continue()
  endif()
  set(tree ${CMAKE_BINARY_DIR}/${name})

  # What the tests run: the program under qemu, on Debian's cross libc for the processor.
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-${name})
  file(WRITE ${launcher} "#!/bin/sh\nexec '${QEMU_${upper}}' -L /usr/${MARAVOX_${name}_TRIPLE} "
                         "'${tree}/maravox' \"$@\"\n")
  set(runs ${name} ${launcher})
  if(MARAVOX_${name}_NATIVE)
    set(native_launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-${name}-native)
    file(WRITE ${native_launcher} "#!/bin/sh\nexec '${tree}/maravox_static' \"$@\"\n")
    list(APPEND runs ${name}_native ${native_launcher})
  endif()
  while(runs)
    list(POP_FRONT runs run launcher)
    file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    maravox_program_test_through(program_${run}_test ${launcher} ${name}_program)
    add_dependencies(${name} program_${run}_test)  # `make <name>` builds its tests too
    # Each case a test of its own, as the large libraries take a while under qemu; every case
    # but the build-time texts, which the cross build does not make.
    maravox_discover_tests(program_${run}_test TEST_PREFIX ${run}.
                           TEST_FILTER -Program.PrintsItsBuildTimeTextsVerbatim
                           PROPERTIES TIMEOUT 900)
  endwhile()

  add_test(NAME ${name}.unit_tests
           COMMAND ${CMAKE_COMMAND} -DTREE=${tree} -DCTEST=${CMAKE_CTEST_COMMAND}
                   "-DEXCLUDED=${MARAVOX_${name}_EXCLUDED}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cross-units.cmake)
endforeach()
