# Debian's python3-unicorn is a module of Debian's own Python.
add_test(NAME dos.startup_on_imitated_pcs
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/dos/imitated_pc.py
          ${CMAKE_BINARY_DIR}/MARAVOX.COM ${CMAKE_BINARY_DIR}/dos-objects/dos.elf)
