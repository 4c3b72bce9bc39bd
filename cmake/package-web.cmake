# The browser page as a package, maravox-<version>-web.zip: the folder that `make web` writes,
# as maravox-<version>-web/, ready for any static host.

set(MARAVOX_WEB_ZIP ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-web.zip)
set(stage ${CMAKE_BINARY_DIR}/web-package)
set(folder maravox-${PROJECT_VERSION}-web)
if(NOT MARAVOX_DOS)
  return()  # no DOS program, no page: its tests fail
endif()

file(MAKE_DIRECTORY ${stage})
maravox_zip_package(web_package ${MARAVOX_WEB_ZIP} ${stage} ${folder} FIRST
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/${folder}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MARAVOX_WEB_DIR} ${stage}/${folder})
add_dependencies(web_package web)
list(APPEND MARAVOX_PACKAGE_FILES maravox-${PROJECT_VERSION}-web.zip)
