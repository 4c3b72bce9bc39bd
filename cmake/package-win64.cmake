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
add_custom_target(win64_package
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/maravox.exe ${folder}/maravox.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARAVOX_PACKAGES_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MARAVOX_WIN64_ZIP}
  COMMAND chmod ${MARAVOX_NORMAL_MODES} ${stage}
  COMMAND ${MARAVOX_ZIP} -9 -r -X -q ${MARAVOX_WIN64_ZIP} ${MARAVOX_WIN64_FOLDER}
  COMMAND ${MARAVOX_ZIP_NORMALISE} ${MARAVOX_WIN64_ZIP}
  WORKING_DIRECTORY ${stage}
  BYPRODUCTS ${MARAVOX_WIN64_ZIP}
  COMMENT "Writing ${MARAVOX_WIN64_ZIP}" VERBATIM)
add_dependencies(win64_package windows)
add_dependencies(packages win64_package)
list(APPEND MARAVOX_PACKAGE_FILES maravox-${PROJECT_VERSION}-win64.zip)
