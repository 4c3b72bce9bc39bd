# The scan's unit test and the program's library table on emulated x86-64 processors, so that
# every form and the choice among them is tested whatever this processor has: qemu-user's
# "max" has AVX2 (and no AVX-512); "SandyBridge" AVX but not AVX2; "qemu64" neither, nor POPCNT.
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

  # Each model with the form its features call for. SandyBridge without the two features that
  # TCG lacks, which qemu would warn of on standard error; "max" also without POPCNT, which
  # AVX2's form needs beside it.
  foreach(model max=avx2 max,-popcnt=sse2 SandyBridge,-x2apic,-tsc-deadline=sse2 qemu64=sse2)
    string(REGEX REPLACE "=.*" "" cpu ${model})
    string(REGEX REPLACE ".*=" "" form ${model})
    string(REGEX REPLACE ",-x2apic.*" "" name ${cpu})
    string(REPLACE ",-" "_no_" name ${name})
    add_test(NAME text_scan_test.emulated_${name}
             COMMAND ${QEMU_X86_64} -cpu ${cpu} $<TARGET_FILE:text_scan_test>)
    set_tests_properties(text_scan_test.emulated_${name} PROPERTIES
                         ENVIRONMENT MARAVOX_EMULATED_SCAN_FORM=${form})
    add_test(NAME program.emulated_${name} COMMAND program_emulated_test
             --gtest_filter=Program.ShowsOneDotPer101CharactersTheLibraryDelivers)
    set_tests_properties(program.emulated_${name} PROPERTIES ENVIRONMENT QEMU_CPU=${cpu})
  endforeach()
endif()
