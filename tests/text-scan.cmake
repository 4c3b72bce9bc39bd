# The unit test of the library scan's forms, with the list of forms for the target machine.
# On x86-64 it also runs on emulated processors (tests/emulated-x86-64.cmake).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_x86_64.cpp)
  set(scan_choice_test ${PROJECT_SOURCE_DIR}/tests/scan_choice_test.cpp)
else()
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_portable.cpp)
endif()

add_executable(text_scan_test ${PROJECT_SOURCE_DIR}/tests/text_scan_test.cpp ${MARAVOX_SCAN_FORMS}
               ${scan_choice_test})
target_include_directories(text_scan_test PRIVATE ${PROJECT_SOURCE_DIR}/src/runtime)
target_link_libraries(text_scan_test PRIVATE maravox_runtime maravox_test_main)
maravox_discover_tests(text_scan_test)

