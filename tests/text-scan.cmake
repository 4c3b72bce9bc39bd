# The unit test of the library scan's forms, with the list of forms for the target machine.
# On x86-64 it also runs on emulated processors (tests/emulated-x86-64.cmake).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_x86_64.cpp)
  set(scan_choice_test ${PROJECT_SOURCE_DIR}/tests/scan_choice_test.cpp)
else()
  set(MARAVOX_SCAN_FORMS ${PROJECT_SOURCE_DIR}/tests/scan_forms_portable.cpp)
endif()

maravox_test(text_scan_test text_scan_test.cpp ${MARAVOX_SCAN_FORMS} ${scan_choice_test}
             LINK maravox_runtime INCLUDE ${PROJECT_SOURCE_DIR}/src/runtime UNIT)
