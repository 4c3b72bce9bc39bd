# SHA256SUMS, in the form `sha256sum -c` reads, over every package that the package-*.cmake
# files before this one hang on the `packages` target.

set(MARAVOX_SHA256SUMS ${MARAVOX_PACKAGES_DIR}/SHA256SUMS)
get_property(package_targets TARGET packages PROPERTY MANUALLY_ADDED_DEPENDENCIES)
list(SORT MARAVOX_PACKAGE_FILES)
add_custom_target(checksums
  COMMAND sha256sum ${MARAVOX_PACKAGE_FILES} > SHA256SUMS
  WORKING_DIRECTORY ${MARAVOX_PACKAGES_DIR}
  BYPRODUCTS ${MARAVOX_SHA256SUMS}
  COMMENT "Writing ${MARAVOX_SHA256SUMS}" VERBATIM)
if(package_targets)
  add_dependencies(checksums ${package_targets})
endif()
add_dependencies(packages checksums)
