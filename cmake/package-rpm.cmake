# The RPM, maravox-<version>-1.<arch>.rpm, built as a distribution builds it: rpmbuild on the
# source tarball, with the spec packaging/rpm/maravox.spec that the tarball holds. The build
# and its %check run the tests that need no emulator. Debian's rpm cannot answer the spec's
# BuildRequires (--nodeps); rpmbuild is told to give the package no time and no host but
# SOURCE_DATE_EPOCH's. `-tb` and `-ts` are the two halves of `rpmbuild -ta`, made apart: the
# source RPM holds the spec as expanded here, with this build's folders and number of
# processors in it, and `-ta` would put its digest into the RPM, which could then not be the
# same from another folder. The source RPM, for rpmlint, and rpmbuild's work stay in
# build/rpmbuild.

set(rpm_name maravox-${PROJECT_VERSION}-1.${CMAKE_SYSTEM_PROCESSOR}.rpm)
set(MARAVOX_RPM ${MARAVOX_PACKAGES_DIR}/${rpm_name})
set(MARAVOX_RPMBUILD_DIR ${CMAKE_BINARY_DIR}/rpmbuild)
set(MARAVOX_SRPM ${MARAVOX_RPMBUILD_DIR}/SRPMS/maravox-${PROJECT_VERSION}-1.src.rpm)

find_program(MARAVOX_RPMBUILD rpmbuild)
if(NOT MARAVOX_RPMBUILD)
  set(MARAVOX_RPMBUILD rpmbuild)  # fails when the package is made, not when it is configured
endif()
# A make of its own: the outer one's job server does not reach a custom command. With this
# build's compiler and flags, under a umask of 022, as the packages' own files.
set(rpmbuild ${MARAVOX_REPRODUCIBLE_ENV} --unset=MAKEFLAGS --unset=MFLAGS
    CXX=${CMAKE_CXX_COMPILER} "CXXFLAGS=${CMAKE_CXX_FLAGS}" "LDFLAGS=${CMAKE_EXE_LINKER_FLAGS}"
    sh -c "umask 022 && exec \"$@\"" sh ${MARAVOX_RPMBUILD} --quiet --nodeps
    --define "_topdir ${MARAVOX_RPMBUILD_DIR}"
    --define "_buildhost reproducible"
    --define "packager ${MARAVOX_MAINTAINER}"
    --define "source_date_epoch_from_changelog 0"
    --define "use_source_date_epoch_as_buildtime 1"
    --define "clamp_mtime_to_source_date_epoch 1"
    --define "_build_id_links none"
    --define "_binary_payload w9.gzdio"
    # Debian's brp-compress, which gzips the manual page, is a bash script that names /bin/sh.
    --define "__brp_compress /bin/bash %{_rpmconfigdir}/brp-compress %{?_prefix}"
    # Its brp-strip keeps the symbols (strip -g); they go, as where find-debuginfo runs.
    --define "__brp_strip find %{buildroot}%{_bindir} -type f -exec strip --strip-all {} +")
add_custom_target(rpm_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MARAVOX_RPMBUILD_DIR}
  COMMAND ${rpmbuild} -ts ${MARAVOX_SOURCE_TARBALL}
  COMMAND ${rpmbuild} -tb ${MARAVOX_SOURCE_TARBALL}
  COMMAND ${CMAKE_COMMAND} -E copy ${MARAVOX_RPMBUILD_DIR}/RPMS/${CMAKE_SYSTEM_PROCESSOR}/${rpm_name}
          ${MARAVOX_RPM}
  BYPRODUCTS ${MARAVOX_RPM} ${MARAVOX_SRPM}
  COMMENT "Writing ${MARAVOX_RPM}" VERBATIM)
add_dependencies(rpm_package source_package)
add_dependencies(packages rpm_package)
list(APPEND MARAVOX_PACKAGE_FILES ${rpm_name})
