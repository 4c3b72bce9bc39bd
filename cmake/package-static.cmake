# Static Linux programs, maravox-<version>-<arch>-linux.tar.gz for x86-64, arm64 (aarch64),
# i386 (i686) and armhf, each with the program, its manual page, a README of its own, LICENSE
# and the sample library in a folder of the same name: a program that runs on any Linux of its
# processor, with no libraries to install.
#
# maravox_static is the program linked static-pie, stripped. It keeps the Debian package's
# hardening: the same objects (stack protector, fortified calls), position-independent,
# relocations read-only and bound at start. Debian's armhf C library has no start file for a
# static-pie program (rcrt1.o): there it is linked static at a fixed address, its relocations
# still read-only once applied. The other processors' come from cross builds of their own,
# build/static-<arch>.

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
# The other processors' programs, each from a cross build (configured again each time, as it
# is cheap): its name in MARAVOX_CROSS_NAMES, the tarball's, and its toolchain file's.
foreach(name arch triple IN ZIP_LISTS MARAVOX_STATIC_NAMES MARAVOX_STATIC_ARCHES
        MARAVOX_STATIC_TRIPLES)
  string(TOUPPER ${name} upper)
  if(NOT MARAVOX_${upper})
    continue()  # no package, and its tests fail
  endif()
  set(cross_build ${CMAKE_BINARY_DIR}/static-${arch})
  add_custom_target(static_${arch}_program
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${cross_build}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DMARAVOX_TESTS=OFF
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${triple}.cmake > /dev/null
    # A make of its own: the outer one's job server does not reach a custom command.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            ${CMAKE_COMMAND} --build ${cross_build} --target maravox_static
    BYPRODUCTS ${cross_build}/maravox_static
    COMMENT "Cross-building the static program for ${name}" VERBATIM)
  list(APPEND static_programs ${arch} ${cross_build}/maravox_static static_${arch}_program)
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
foreach(arch x86_64 ${MARAVOX_STATIC_ARCHES})
  string(TOUPPER ${arch} upper)
  set(MARAVOX_STATIC_${upper} ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-${arch}-linux.tar.gz)
endforeach()
