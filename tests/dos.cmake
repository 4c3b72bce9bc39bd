# The DOS program under DOSBox, its standard error caught by a test aid of its own.
maravox_dos_program(dos_runner ${CMAKE_CURRENT_BINARY_DIR}/RUNNER.COM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dos/runner.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dos/aid.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dos/exec.S ${CMAKE_CURRENT_SOURCE_DIR}/dos/read_fault.S
          ${MARAVOX_DOS_OS})

# DOSBox is required, not optional: without it the test fails rather than being skipped.
find_program(DOSBOX_PROGRAM dosbox)
if(NOT DOSBOX_PROGRAM)
  set(DOSBOX_PROGRAM dosbox)
endif()
maravox_test(dos_test dos_test.cpp LINK program_runner
             DEFINE MARAVOX_DOS_PROGRAM="${CMAKE_BINARY_DIR}/MARAVOX.COM"
                    DOS_RUNNER_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/RUNNER.COM"
                    DOSBOX_PROGRAM="${DOSBOX_PROGRAM}"
                    DOSBOX_CONFIG="${CMAKE_CURRENT_SOURCE_DIR}/dos/dosbox.conf"
             DEPENDS dos dos_runner
             DISCOVER PROPERTIES TIMEOUT 60)
