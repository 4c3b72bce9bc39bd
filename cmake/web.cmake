# The browser page, ${CMAKE_BINARY_DIR}/web (`make web`): the page and its script, the emulator's
# browser files copied unchanged from the npm package `emulators` (plain DOSBox in a worker;
# scripts/npm-packages puts it in node_modules from the lock file where it is missing), MARAVOX.COM with the sample library, and the licences.

set(MARAVOX_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(emulators_dir ${PROJECT_SOURCE_DIR}/node_modules/emulators)
file(READ ${PROJECT_SOURCE_DIR}/package.json package_json)
string(JSON MARAVOX_EMULATORS_VERSION GET "${package_json}" dependencies emulators)
set(notice ${CMAKE_BINARY_DIR}/web-notice/NOTICE)
configure_file(web/NOTICE.in ${notice} @ONLY)

set(emulator_files ${emulators_dir}/dist/emulators.js ${emulators_dir}/dist/wdosbox.js
    ${emulators_dir}/dist/wdosbox.wasm)
set(page_files ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/page.css
    ${PROJECT_SOURCE_DIR}/web/maravox.js)
# Written afresh each time, so that the folder holds nothing that an older build left.
add_custom_target(web
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/npm-packages
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MARAVOX_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARAVOX_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${emulator_files} ${notice} ${MARAVOX_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${emulators_dir}/LICENSE ${MARAVOX_WEB_DIR}/GPL-2.0.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${MARAVOX_WEB_DIR}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/MARAVOX.COM ${MARAVOX_WEB_DIR}/MARAVOX.COM
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/patchlib.dat
          ${MARAVOX_WEB_DIR}/PATCHLIB.DAT
  COMMENT "Writing the page into ${MARAVOX_WEB_DIR}" VERBATIM)
add_dependencies(web dos)
