# cmake -DDEB=package.deb -DWORK=folder -P rebuild-deb.cmake
# Builds the Debian package DEB again with dpkg-deb, in WORK: its files sorted, owned by
# root, with the modes of a umask of 022 and every time clamped to SOURCE_DATE_EPOCH.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND dpkg-deb --raw-extract ${DEB} ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod -R u+rwX,go=rX ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${WORK}/tree ${DEB}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${WORK})
