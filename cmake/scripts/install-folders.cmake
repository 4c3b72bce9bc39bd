# Run by the install before any file goes in, with MARAVOX_INSTALL_FOLDERS the folders it
# installs into (relative to the prefix): makes each folder on their way that does not exist
# yet, with mode 755. CMake's own mkdir would let the umask trim it (077 gives 700); folders
# that exist already are left as they are.
foreach(folder ${MARAVOX_INSTALL_FOLDERS})
  if(NOT IS_ABSOLUTE ${folder})
    set(folder ${CMAKE_INSTALL_PREFIX}/${folder})
  endif()
  get_filename_component(folder "$ENV{DESTDIR}${folder}" ABSOLUTE)
  string(REPLACE "/" ";" parts ${folder})
  set(path "")
  foreach(part ${parts})
    string(APPEND path /${part})
    if(NOT EXISTS ${path})
      file(MAKE_DIRECTORY ${path})
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endforeach()
