# The unit test of the library scan's forms, with the list of forms for the target machine.
# On x86-64 it also runs on emulated processors, with and without AVX2, so that every form and
# each branch of the choice among them is tested whatever this processor has.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_x86_64.cpp)
  set(scan_choice_test ${PROJECT_SOURCE_DIR}/tests/scan_choice_test.cpp)
else()
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_portable.cpp)
endif()

add_executable(text_scan_test ${PROJECT_SOURCE_DIR}/tests/text_scan_test.cpp ${MARAVOX_SCAN_FORMS}
               ${scan_choice_test})
target_include_directories(text_scan_test PRIVATE ${PROJECT_SOURCE_DIR}/src/runtime)
target_link_libraries(text_scan_test PRIVATE maravox_runtime GTest::gtest_main)
gtest_discover_tests(text_scan_test)

# qemu-user's processors: "max" has AVX2, "qemu64" neither AVX2 nor POPCNT. Sanitized
# programs do not run under qemu-user.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT MARAVOX_SANITIZE)
  find_program(QEMU_X86_64 qemu-x86_64-static)
  if(NOT QEMU_X86_64)
    set(QEMU_X86_64 qemu-x86_64-static)  # missing: the tests fail rather than being skipped
  endif()
  foreach(cpu max qemu64)
    add_test(NAME text_scan_test.emulated_${cpu}
             COMMAND ${QEMU_X86_64} -cpu ${cpu} $<TARGET_FILE:text_scan_test>)
  endforeach()
endif()
