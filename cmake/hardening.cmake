# Hardening of the Linux programs, as Debian builds its own: a position-independent
# executable, read-only relocations bound at start, stack protector and fortified libc calls.
# The sanitizer build goes without: it instruments the same things its own way. A level of
# fortification that the flags already set (a distribution's CXXFLAGS) stays.

if(NOT MARAVOX_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "_FORTIFY_SOURCE")
    # Fortifying needs the optimizer; it would warn in a debug build.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
