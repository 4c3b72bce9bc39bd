# The library scan for the target machine: on x86-64, vector forms chosen at run time; the
# portable loop elsewhere.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MARAVOX_TEXT_SCAN ${PROJECT_SOURCE_DIR}/src/runtime/scan/x86_64.cpp)
else()
  set(MARAVOX_TEXT_SCAN ${PROJECT_SOURCE_DIR}/src/runtime/scan/portable.cpp)
endif()
