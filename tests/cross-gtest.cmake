# GoogleTest for a cross build, compiled from the sources that Debian's libgtest-dev ships;
# it names its targets GTest::gtest and GTest::gtest_main itself.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
