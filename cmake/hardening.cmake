# Hardening of the Linux programs, as Debian builds its own: a position-independent
# executable, read-only relocations bound at start, stack protector and fortified libc calls.
# The sanitizer build goes without: it instruments the same things its own way.

if(NOT MARAVOX_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong
                      # Fortifying needs the optimizer; it would warn in a debug build.
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
