# The Windows package, maravox-<version>-win64.zip: maravox.exe with a README.TXT and the
# licence, both as Windows text with CR LF line ends, and the sample library beside them, in
# one folder named after the package, which unpacking it makes.

set(MARAVOX_WIN64_ZIP ${MARAVOX_PACKAGES_DIR}/maravox-${PROJECT_VERSION}-win64.zip)
set(MARAVOX_WIN64_FOLDER maravox-${PROJECT_VERSION}-win64)
set(stage ${CMAKE_BINARY_DIR}/win64-package)
set(folder ${stage}/${MARAVOX_WIN64_FOLDER})
if(NOT MARAVOX_WINDOWS)
  return()  # no Windows program, no package: its tests fail
endif()

configure_file(packaging/windows/README.TXT ${folder}/README.TXT @ONLY NEWLINE_STYLE WIN32)
configure_file(LICENSE ${folder}/LICENSE.TXT @ONLY NEWLINE_STYLE WIN32)
configure_file(examples/patchlib.dat ${folder}/patchlib.dat COPYONLY)

# Hangs on the target `windows`, not on the file: CMake would take a dependency on
# "maravox.exe" for one on the Linux target `maravox`.
maravox_zip_package(win64_package ${MARAVOX_WIN64_ZIP} ${stage} ${MARAVOX_WIN64_FOLDER} FIRST
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/maravox.exe ${folder}/maravox.exe)
add_dependencies(win64_package windows)
list(APPEND MARAVOX_PACKAGE_FILES maravox-${PROJECT_VERSION}-win64.zip)
