# Static Linux programs, maravox-<version>-<arch>-linux.tar.gz for x86-64 and for arm64, each
# with the program, its manual page, a README of its own, LICENSE and the sample library in a
# folder of the same name: a program that runs on any Linux of its processor, with no
# libraries to install.
#
# maravox_static is the program linked static-pie, stripped. It keeps the Debian package's
# hardening: the same objects (stack protector, fortified calls), position-independent,
# relocations read-only and bound at start. The arm64 one comes from a cross build of its own,
# build/static-aarch64.

if(MARAVOX_SANITIZE)
  return()  # the sanitizers' runtime links dynamically
endif()
maravox_program(maravox_static ${CMAKE_BINARY_DIR}/generated)
set_target_properties(maravox_static PROPERTIES EXCLUDE_FROM_ALL ON)
# -static-pie in place of CMake's -pie (which the compiler would warn about) or -no-pie.
set_property(TARGET maravox_static PROPERTY POSITION_INDEPENDENT_CODE)
target_compile_options(maravox_static PRIVATE -fPIE)
target_link_options(maravox_static PRIVATE -static-pie -s)
if(CMAKE_CROSSCOMPILING)
  return()
endif()

set(static_programs ${CMAKE_SYSTEM_PROCESSOR} $<TARGET_FILE:maravox_static> maravox_static)
if(MARAVOX_ARM64)  # else no arm64 package, and its tests fail
  list(APPEND static_programs aarch64 ${CMAKE_BINARY_DIR}/static-aarch64/maravox_static
       static_aarch64_program)
endif()

# The arm64 program, from the cross build (configured again each time, as it is cheap).
set(cross_build ${CMAKE_BINARY_DIR}/static-aarch64)
add_custom_target(static_aarch64_program
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${cross_build}
          -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
          -DMARAVOX_TESTS=OFF
          -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake > /dev/null
  # A make of its own: the outer one's job server does not reach a custom command.
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
          ${CMAKE_COMMAND} --build ${cross_build} --target maravox_static
  BYPRODUCTS ${cross_build}/maravox_static
  COMMENT "Cross-building the static program for arm64" VERBATIM)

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
            -DNAME=${name} -P ${PROJECT_SOURCE_DIR}/cmake/tarball.cmake
    BYPRODUCTS ${tarball}
    COMMENT "Writing ${tarball}" VERBATIM)
  add_dependencies(static_${arch}_package ${target})
  add_dependencies(packages static_${arch}_package)
  list(APPEND MARAVOX_PACKAGE_FILES ${name}.tar.gz)
endwhile()
set(MARAVOX_STATIC_X86_64 ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-x86_64-linux.tar.gz)
set(MARAVOX_STATIC_AARCH64 ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-aarch64-linux.tar.gz)
