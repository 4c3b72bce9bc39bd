# The DOS package, maravox.zip, in the FreeDOS layout: upper-case 8.3 names, the package
# description in APPINFO, the program in BIN, its documents in DOC\MARAVOX, all DOS text with
# CR LF line ends, and the sample library beside them. FreeDOS names a package file after the
# package, in at most 8 characters.

set(MARAVOX_DOS_ZIP ${MARAVOX_PACKAGES_DIR}/maravox.zip)
set(stage ${CMAKE_BINARY_DIR}/dos-package)
if(NOT MARAVOX_DOS)
  return()  # no DOS program, no package: its tests fail
endif()

configure_file(packaging/dos/MARAVOX.LSM.in ${stage}/APPINFO/MARAVOX.LSM @ONLY NEWLINE_STYLE DOS)
configure_file(packaging/dos/README.TXT ${stage}/DOC/MARAVOX/README.TXT @ONLY NEWLINE_STYLE DOS)
configure_file(LICENSE ${stage}/DOC/MARAVOX/LICENSE.TXT @ONLY NEWLINE_STYLE DOS)
configure_file(examples/patchlib.dat ${stage}/DOC/MARAVOX/PATCHLIB.DAT COPYONLY)

# FreeDOS's own recipe: `zip -9 -r -k`; -X leaves out Unix owners and times of access.
add_custom_command(OUTPUT ${MARAVOX_DOS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/MARAVOX.COM ${stage}/BIN/MARAVOX.COM
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARAVOX_PACKAGES_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MARAVOX_DOS_ZIP}
  COMMAND chmod ${MARAVOX_NORMAL_MODES} ${stage}
  COMMAND ${MARAVOX_ZIP} -9 -r -k -X -q ${MARAVOX_DOS_ZIP} APPINFO BIN DOC
  COMMAND ${MARAVOX_ZIP_NORMALISE} ${MARAVOX_DOS_ZIP}
  DEPENDS ${CMAKE_BINARY_DIR}/MARAVOX.COM ${stage}/APPINFO/MARAVOX.LSM
          ${stage}/DOC/MARAVOX/README.TXT ${stage}/DOC/MARAVOX/LICENSE.TXT
          ${stage}/DOC/MARAVOX/PATCHLIB.DAT
  WORKING_DIRECTORY ${stage}
  COMMENT "Writing ${MARAVOX_DOS_ZIP}" VERBATIM)
add_custom_target(dos_package DEPENDS ${MARAVOX_DOS_ZIP})
add_dependencies(dos_package dos)
add_dependencies(packages dos_package)
list(APPEND MARAVOX_PACKAGE_FILES maravox.zip)
