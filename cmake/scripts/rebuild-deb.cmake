# cmake -DDEB=package.deb -DWORK=folder -P rebuild-deb.cmake
# Builds the Debian package DEB again with dpkg-deb, in WORK: its files sorted, owned by
# root, with the modes of a umask of 022, every time clamped to SOURCE_DATE_EPOCH and an
# Installed-Size that does not depend on the file system.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND dpkg-deb --raw-extract ${DEB} ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY)

# CPack's Installed-Size adds up the sizes that the file system gives the folders (4 KiB each
# on ext4, less on tmpfs): it is counted again as dpkg-gencontrol counts it, each file in
# started KiB and each folder as 1.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${WORK}/tree/*)
set(kib 1)  # the top folder
foreach(entry ${entries})
  if(entry MATCHES "^${WORK}/tree/DEBIAN(/|$)")
    continue()
  elseif(IS_DIRECTORY ${entry})
    math(EXPR kib "${kib} + 1")
  else()
    file(SIZE ${entry} bytes)
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endif()
endforeach()
file(READ ${WORK}/tree/DEBIAN/control control)
string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control
       "${control}")
file(WRITE ${WORK}/tree/DEBIAN/control "${control}")
execute_process(COMMAND chmod -R u+rwX,go=rX ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${WORK}/tree ${DEB}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${WORK})
