# Debian's python3-unicorn is a module of Debian's own Python.
add_test(NAME dos.startup_on_imitated_pcs
  COMMAND ${PYTHON_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/dos/imitated_pc.py
          ${CMAKE_BINARY_DIR}/MARAVOX.COM ${CMAKE_BINARY_DIR}/dos-objects/dos.elf)

maravox_dos_program(dos_squeeze ${CMAKE_CURRENT_BINARY_DIR}/SQUEEZE.COM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dos/squeeze.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dos/aid.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dos/exec.S
          ${MARAVOX_DOS_OS})

maravox_test(dos_startup_test dos_startup_test.cpp LINK program_runner
             DEFINE MARAVOX_DOS_PROGRAM="${CMAKE_BINARY_DIR}/MARAVOX.COM"
                    MARAVOX_DOS_IMAGE="${CMAKE_BINARY_DIR}/dos-objects/dos.elf"
                    MARAVOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                    DOS_RUNNER_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/RUNNER.COM"
                    DOS_SQUEEZE_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/SQUEEZE.COM"
                    DOSBOX_PROGRAM="${DOSBOX_PROGRAM}"
                    DOSBOX_CONFIG="${CMAKE_CURRENT_SOURCE_DIR}/dos/dosbox.conf"
             DEPENDS dos dos_runner dos_squeeze)

# The DOS program's library scan on the same imitated PC: what it counts on hard libraries, and
# the instructions it executes per library byte.
add_test(NAME dos.library_scan_on_imitated_386
  COMMAND ${PYTHON_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/dos/library_scan.py
          ${CMAKE_BINARY_DIR}/MARAVOX.COM ${CMAKE_BINARY_DIR}/dos-objects/dos.elf)
