# The Debian package, maravox_<version>_<arch>.deb, built by CPack from the install rules:
# component `program` and component `debian`, which holds what Debian wants in place of
# `upstream`: the licence as a machine-readable `copyright`, the changelog and the manual
# page gzipped with -9n (no name, no time stamp), and lintian's overrides.

find_program(MARAVOX_DPKG dpkg)
set(MARAVOX_DEB_ARCH unknown)
if(MARAVOX_DPKG)
  execute_process(COMMAND ${MARAVOX_DPKG} --print-architecture
                  OUTPUT_VARIABLE MARAVOX_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(deb_name maravox_${PROJECT_VERSION}_${MARAVOX_DEB_ARCH}.deb)
set(MARAVOX_DEB ${MARAVOX_PACKAGES_DIR}/${deb_name})
if(NOT MARAVOX_DPKG)
  message(STATUS "No dpkg: no Debian package, and its tests fail")
  return()
endif()
set(debian_dir ${CMAKE_BINARY_DIR}/debian)

# copyright: the licence text of LICENSE in Debian's format, as the Expat licence.
file(READ LICENSE licence)
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" licence "${licence}")
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " MARAVOX_LICENCE_TEXT " ${licence}")
configure_file(packaging/debian/copyright.in ${debian_dir}/copyright @ONLY)

set(gzipped ${debian_dir}/changelog.gz ${debian_dir}/maravox.1.gz)
add_custom_command(OUTPUT ${gzipped}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
          ${PROJECT_SOURCE_DIR}/doc/maravox.1 ${debian_dir}
  COMMAND gzip -9nf ${debian_dir}/changelog ${debian_dir}/maravox.1
  DEPENDS packaging/debian/changelog doc/maravox.1
  COMMENT "Compressing the changelog and the manual page" VERBATIM)

install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/maravox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME maravox COMPONENT debian EXCLUDE_FROM_ALL)

# CPack puts the summary first; the description follows it, in lines of under 80.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${MARAVOX_DESCRIPTION}\n.\n${MARAVOX_DESCRIPTION_DOS}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MARAVOX_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME ${deb_name})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends, computed from the binary
set(CPACK_DEB_COMPONENT_INSTALL ON)

# CPack's archives keep the times of the build: dpkg-deb builds the package again from what
# CPack wrote, sorted, with every time clamped to SOURCE_DATE_EPOCH.
add_custom_target(deb_package
  COMMAND ${MARAVOX_REPRODUCIBLE_ENV} ${CMAKE_CPACK_COMMAND}
          --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -G DEB
  COMMAND ${MARAVOX_REPRODUCIBLE_ENV} ${CMAKE_COMMAND} -DDEB=${MARAVOX_DEB}
          -DWORK=${CMAKE_BINARY_DIR}/deb-rebuild
          -P ${PROJECT_SOURCE_DIR}/cmake/scripts/rebuild-deb.cmake
  DEPENDS ${gzipped}
  COMMENT "Writing ${MARAVOX_DEB}" VERBATIM)
add_dependencies(deb_package programs)
add_dependencies(packages deb_package)
list(APPEND MARAVOX_PACKAGE_FILES ${deb_name})
