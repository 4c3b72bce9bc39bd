# The browser page as a package, maravox-<version>-web.zip: the folder that `make web` writes,
# as maravox-<version>-web/, ready for any static host.

set(MARAVOX_WEB_ZIP ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-web.zip)
set(stage ${CMAKE_BINARY_DIR}/web-package)
set(folder maravox-${PROJECT_VERSION}-web)
if(NOT MARAVOX_DOS)
  return()  # no DOS program, no page: its tests fail
endif()

file(MAKE_DIRECTORY ${stage})
add_custom_target(web_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/${folder}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MARAVOX_WEB_DIR} ${stage}/${folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARAVOX_PACKAGES_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MARAVOX_WEB_ZIP}
  COMMAND chmod ${MARAVOX_NORMAL_MODES} ${stage}
  COMMAND ${MARAVOX_ZIP} -9 -r -X -q ${MARAVOX_WEB_ZIP} ${folder}
  COMMAND ${MARAVOX_ZIP_NORMALISE} ${MARAVOX_WEB_ZIP}
  WORKING_DIRECTORY ${stage}
  BYPRODUCTS ${MARAVOX_WEB_ZIP}
  COMMENT "Writing ${MARAVOX_WEB_ZIP}" VERBATIM)
add_dependencies(web_package web)
add_dependencies(packages web_package)
list(APPEND MARAVOX_PACKAGE_FILES maravox-${PROJECT_VERSION}-web.zip)
