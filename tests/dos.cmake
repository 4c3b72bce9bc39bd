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
add_executable(dos_test dos_test.cpp)
target_include_directories(dos_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(dos_test PRIVATE program_runner maravox_test_main)
target_compile_definitions(dos_test PRIVATE
  MARAVOX_DOS_PROGRAM="${CMAKE_BINARY_DIR}/MARAVOX.COM"
  DOS_RUNNER_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/RUNNER.COM"
  DOSBOX_PROGRAM="${DOSBOX_PROGRAM}"
  DOSBOX_CONFIG="${CMAKE_CURRENT_SOURCE_DIR}/dos/dosbox.conf")
add_dependencies(dos_test dos dos_runner)
maravox_discover_tests(dos_test PROPERTIES TIMEOUT 60)
