# Run by CPack once it has installed a package's files into its staging folder: every file
# and folder there gets the modes of a umask of 022 and the time SOURCE_DATE_EPOCH, so that
# the package does not depend on the umask or on when its files were built.

execute_process(COMMAND chmod -R u+rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
                        ${CPACK_TEMPORARY_DIRECTORY} ${entries} COMMAND_ERROR_IS_FATAL ANY)
