# Static Linux programs, maravox-<version>-<arch>-linux.tar.gz for x86-64 and for each processor
# of cmake/processors.txt that has a static tarball, each with the program, its manual page, a
# README of its own, LICENSE and the sample library in a folder of the same name: a program that
# runs on any Linux of its processor, with no libraries to install.
#
# maravox_static is the program linked static-pie, stripped. It keeps the Debian package's
# hardening: the same objects (stack protector, fortified calls), position-independent,
# relocations read-only and bound at start. Where the processor's C library has no start file
# for a static-pie program (rcrt1.o; see cmake/processors.txt), it is linked static at a fixed
# address, its relocations still read-only once applied. The other processors' programs come
# from their cross builds, build/<name> (cmake/processors.cmake).

if(MARAVOX_SANITIZE)
  return()  # the sanitizers' runtime links dynamically
endif()
maravox_program(maravox_static ${CMAKE_BINARY_DIR}/generated)
set_target_properties(maravox_static PROPERTIES EXCLUDE_FROM_ALL ON)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=rcrt1.o
                OUTPUT_VARIABLE static_pie_start OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${static_pie_start}")
  # -static-pie in place of CMake's -pie (which the compiler would warn about) or -no-pie.
  set_property(TARGET maravox_static PROPERTY POSITION_INDEPENDENT_CODE)
  target_compile_options(maravox_static PRIVATE -fPIE)
  target_link_options(maravox_static PRIVATE -static-pie -s)
else()
  set_property(TARGET maravox_static PROPERTY POSITION_INDEPENDENT_CODE OFF)
  target_link_options(maravox_static PRIVATE -static -s)
endif()
if(CMAKE_CROSSCOMPILING)
  return()
endif()

set(static_programs ${CMAKE_SYSTEM_PROCESSOR} $<TARGET_FILE:maravox_static> maravox_static)
# What the tests check of each tarball (tests/packaging/static_tarballs.h), five items each: its
# processor, its path, what runs its program here (- where this machine runs it), the
# processor's own program of this build, dynamically linked, and whether its program is to be
# static-pie (the table's word; this machine's C library has the start file for it).
set(tarball_of maravox-${PROJECT_VERSION}-%-linux.tar.gz)
string(REPLACE % ${CMAKE_SYSTEM_PROCESSOR} tarball ${tarball_of})
set(MARAVOX_STATIC_TARBALLS ${CMAKE_SYSTEM_PROCESSOR} ${MARAVOX_PACKAGES_DIR}/${tarball} -
    ${CMAKE_BINARY_DIR}/maravox yes)
# The other processors' programs, each from its cross build (cmake/processors.cmake).
foreach(name IN LISTS MARAVOX_PROCESSORS)
  set(arch ${MARAVOX_${name}_STATIC})
  if(NOT arch)
    continue()
  endif()
  string(TOUPPER ${name} upper)
  set(emulator ${QEMU_${upper}})
  if(MARAVOX_${name}_NATIVE)
    set(emulator -)
  endif()
  string(REPLACE % ${arch} tarball ${tarball_of})
  set(pie -)
  if(MARAVOX_${name}_PIE)
    set(pie yes)
  endif()
  list(APPEND MARAVOX_STATIC_TARBALLS ${arch} ${MARAVOX_PACKAGES_DIR}/${tarball} ${emulator}
       ${CMAKE_BINARY_DIR}/${name}/maravox ${pie})
  if(MARAVOX_${upper})  # else no package, and its tests fail
    list(APPEND static_programs ${arch} ${CMAKE_BINARY_DIR}/${name}/maravox_static ${name}_program)
  endif()
endforeach()

while(static_programs)
  list(POP_FRONT static_programs arch program target)
  set(name maravox-${PROJECT_VERSION}-${arch}-linux)
  set(stage ${CMAKE_BINARY_DIR}/static-packages)
  set(tarball ${MARAVOX_PACKAGES_DIR}/${name}.tar.gz)
  add_custom_target(static_${arch}_package
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${name} ${MARAVOX_PACKAGES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${program} ${stage}/${name}/maravox
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/maravox.1
            ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/examples/patchlib.dat
            ${stage}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/linux/README.static.md
            ${stage}/${name}/README.md
    COMMAND ${MARAVOX_REPRODUCIBLE_ENV} ${CMAKE_COMMAND} -DOUTPUT=${tarball} -DFOLDER=${stage}
            -DNAME=${name} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/tarball.cmake
    BYPRODUCTS ${tarball}
    COMMENT "Writing ${tarball}" VERBATIM)
  add_dependencies(static_${arch}_package ${target})
  add_dependencies(packages static_${arch}_package)
  list(APPEND MARAVOX_PACKAGE_FILES ${name}.tar.gz)
endwhile()
