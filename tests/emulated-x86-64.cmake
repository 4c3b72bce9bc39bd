# The scan's unit test and the program's library table on emulated x86-64 processors, so that
# every form and each branch of the choice among them is tested whatever this processor has:
# qemu-user's "max" has AVX2; "SandyBridge" AVX but not AVX2; "qemu64" neither, nor POPCNT.
# Sanitized programs do not run under qemu-user.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT MARAVOX_SANITIZE)
  find_program(QEMU_X86_64 qemu-x86_64-static)
  if(NOT QEMU_X86_64)
    set(QEMU_X86_64 qemu-x86_64-static)  # missing: the tests fail rather than being skipped
  endif()
  # What the table runs: the program under qemu, on the processor that QEMU_CPU names.
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/maravox-emulated)
  file(GENERATE OUTPUT ${launcher}
       CONTENT "#!/bin/sh\nexec '${QEMU_X86_64}' '$<TARGET_FILE:maravox>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  maravox_program_test_through(program_emulated_test ${launcher} maravox)

  # SandyBridge without the two features that TCG lacks, which qemu would warn of on standard
  # error.
  foreach(cpu max SandyBridge,-x2apic,-tsc-deadline qemu64)
    string(REGEX REPLACE ",.*" "" name ${cpu})
    add_test(NAME text_scan_test.emulated_${name}
             COMMAND ${QEMU_X86_64} -cpu ${cpu} $<TARGET_FILE:text_scan_test>)
    add_test(NAME program.emulated_${name} COMMAND program_emulated_test
             --gtest_filter=Program.ShowsOneDotPer101CharactersTheLibraryDelivers)
    set_tests_properties(program.emulated_${name} PROPERTIES ENVIRONMENT QEMU_CPU=${cpu})
  endforeach()
endif()
