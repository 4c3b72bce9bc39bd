# The Windows program under Wine, in a prefix of the build's own that a first test sets up.
# Wine is required, not optional: without it the tests fail rather than being skipped.
maravox_windows_program(windows_holder ${CMAKE_CURRENT_BINARY_DIR}/holder.exe
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/holder.cpp ${MARAVOX_WINDOWS_OS})
maravox_windows_program(windows_scan_choice ${CMAKE_CURRENT_BINARY_DIR}/scan_choice.exe
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/scan_choice.cpp
          ${PROJECT_SOURCE_DIR}/src/runtime/scan/x86_64.cpp ${MARAVOX_WINDOWS_OS})
# Its server is then started again to stay while the tests run: one that ends 3 s after its
# last program, as by default, can end as the next run connects, which then fails ("recvmsg:
# Connection reset by peer"), as seen on a loaded machine. It ends 10 minutes after its last
# program at the latest, should the cleanup below never run.
add_test(NAME windows.wine_prefix COMMAND ${CMAKE_COMMAND} -E env
  WINEPREFIX=${MARAVOX_WINE_PREFIX} WINEDEBUG=-all
  sh -c "\"$0\" wineboot && \"$1\" -w && \"$1\" -p600 < /dev/null > /dev/null 2>&1"
  ${MARAVOX_WINE} ${MARAVOX_WINESERVER})
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
# Once the Windows tests are done, the prefix's server is stopped and the folder it kept in the
# temporary folder (server-<device>-<inode of the prefix>, in a wine-* folder) removed.
add_test(NAME windows.wine_server_stopped COMMAND ${CMAKE_COMMAND} -E env
  WINEPREFIX=${MARAVOX_WINE_PREFIX} sh -c "\"$0\" -k; \
server=server-$(stat -c %D \"$WINEPREFIX\")-$(printf %x $(stat -c %i \"$WINEPREFIX\")); \
for folder in \"\${TMPDIR:-/tmp}\"/wine-*/$server; do \
[ -d \"$folder\" ] || continue; rm -rf \"$folder\"; rmdir \"\${folder%/*}\" 2>/dev/null; done; true"
  ${MARAVOX_WINESERVER})
set_tests_properties(windows.wine_server_stopped PROPERTIES FIXTURES_CLEANUP wine_prefix)
# A run under Wine counts as hung after 60 s (see windows_test.cpp); a test stops at the first.
# scan_choice.h says which form the choice should take; objdump shows the program's imports and
# the forms its code holds.
maravox_test(windows_test windows_test.cpp LINK program_runner maravox_runtime
             DEFINE MARAVOX_WINDOWS_PROGRAM="${CMAKE_BINARY_DIR}/maravox.exe"
                    WINDOWS_HOLDER_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/holder.exe"
                    WINDOWS_SCAN_CHOICE_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/scan_choice.exe"
                    WINE_PROGRAM="${MARAVOX_WINE}" WINE_PREFIX="${MARAVOX_WINE_PREFIX}"
                    STRACE_PROGRAM="${STRACE_PROGRAM}" OBJDUMP_PROGRAM="${MARAVOX_WINDOWS_OBJDUMP}"
             DEPENDS windows windows_holder windows_scan_choice
             DISCOVER PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
