# The RPM, maravox-<version>-1.<arch>.rpm, built by CPack's RPM generator with rpmbuild from
# the install rules: component `program` and component `upstream` (the licence, marked as
# such, and the manual page, which rpmbuild gzips). rpmbuild computes Requires from the
# binary, and is told to give the package no time and no host but SOURCE_DATE_EPOCH's.

set(rpm_name maravox-${PROJECT_VERSION}-1.${CMAKE_SYSTEM_PROCESSOR}.rpm)
set(MARAVOX_RPM ${MARAVOX_PACKAGES_DIR}/${rpm_name})
if(CMAKE_CROSSCOMPILING)
  return()
endif()

set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_FILE_NAME ${rpm_name})
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_PACKAGE_SUMMARY "Start-up program of the Maravox emulator for the Tonelark")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/Emulators)
set(CPACK_RPM_PACKAGE_VENDOR "The maravox authors")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${MARAVOX_DESCRIPTION}\n\n${MARAVOX_DESCRIPTION_DOS}")
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)  # installed in /usr, and nowhere else
set(CPACK_RPM_NO_INSTALL_PREFIX_RELOCATION ON)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)  # Requires, computed from the binary
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)  # it provides no library
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm/changelog)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/maravox/LICENSE")
# The system owns the manual's folders.
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# Debian's brp-compress, which gzips the manual page, is a bash script that names /bin/sh.
set(CPACK_RPM_SPEC_MORE_DEFINE "\
%define __brp_compress /bin/bash %{_rpmconfigdir}/brp-compress %{?_prefix}
%define _build_id_links none
%define packager ${MARAVOX_MAINTAINER}
%define _buildhost reproducible
%define source_date_epoch_from_changelog 0
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _binary_payload w9.gzdio")

find_program(MARAVOX_RPMBUILD rpmbuild)
if(NOT MARAVOX_RPMBUILD)
  message(STATUS "No rpmbuild: no RPM, and its tests fail")
  return()
endif()
add_custom_target(rpm_package
  COMMAND ${MARAVOX_REPRODUCIBLE_ENV} ${CMAKE_CPACK_COMMAND}
          --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -G RPM
  COMMENT "Writing ${MARAVOX_RPM}" VERBATIM)
add_dependencies(rpm_package programs)
add_dependencies(packages rpm_package)
list(APPEND MARAVOX_PACKAGE_FILES ${rpm_name})
