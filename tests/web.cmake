# The browser page, which `make web` (and the packages, made first) writes, in
# Debian's chromium, driven by node and puppeteer-core from node_modules. A missing browser,
# node or npm package fails the test.
find_program(NODE_PROGRAM node)
if(NOT NODE_PROGRAM)
  set(NODE_PROGRAM node)
endif()
add_test(NAME web.page
         COMMAND ${NODE_PROGRAM} --test --test-reporter=spec
                 ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.js)
set(environment MARAVOX_WEB_DIR=${MARAVOX_WEB_DIR}
    MARAVOX_SAMPLE_LIBRARY=${PROJECT_SOURCE_DIR}/examples/patchlib.dat
    MARAVOX_DOS_PROGRAM=${CMAKE_BINARY_DIR}/MARAVOX.COM DOSBOX_PROGRAM=${DOSBOX_PROGRAM}
    DOSBOX_CONFIG=${CMAKE_CURRENT_SOURCE_DIR}/dos/dosbox.conf)
set_tests_properties(web.page PROPERTIES TIMEOUT 180 ENVIRONMENT "${environment}"
                     FIXTURES_REQUIRED packages)
