# The source tarball, maravox-<version>.tar.gz (`make dist`): the tree of the commit checked
# out, with the commit's time for a build from it and the list of its files; the tarball's
# own tree writes the same tarball again (cmake/scripts/source-tarball.cmake).

set(MARAVOX_SOURCE_TARBALL ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}.tar.gz)
add_custom_target(source_package
  COMMAND ${MARAVOX_REPRODUCIBLE_ENV} ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
          -DPREFIX=maravox-${PROJECT_VERSION} -DWORK=${CMAKE_BINARY_DIR}/source-package
          -DOUTPUT=${MARAVOX_SOURCE_TARBALL}
          -P ${PROJECT_SOURCE_DIR}/cmake/scripts/source-tarball.cmake
  BYPRODUCTS ${MARAVOX_SOURCE_TARBALL}
  COMMENT "Writing ${MARAVOX_SOURCE_TARBALL}" VERBATIM)
add_dependencies(packages source_package)
list(APPEND MARAVOX_PACKAGE_FILES maravox-${PROJECT_VERSION}.tar.gz)
