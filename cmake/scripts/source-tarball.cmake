# cmake -DSOURCE=folder -DPREFIX=name -DWORK=folder -DOUTPUT=name.tar.gz -P source-tarball.cmake
# Writes the sources in SOURCE into OUTPUT, in the folder PREFIX: from a git checkout, the tree
# of the commit checked out, with two files added, `source-date-epoch`, which gives a build from
# it SOURCE_DATE_EPOCH, and `source-files`, the list of the tarball's files; from the tree of
# such a tarball, the files that its `source-files` lists, so that it writes the same tarball
# again. Every file has the time SOURCE_DATE_EPOCH, the modes of a umask of 022 and root for
# its owner, in the order of the list.

file(REMOVE_RECURSE ${WORK})
if(EXISTS ${SOURCE}/.git)
  set(tree ${WORK}/tree)
  file(MAKE_DIRECTORY ${tree})
  # The settings keep a user's git configuration out of it.
  execute_process(COMMAND git -C ${SOURCE} -c core.autocrlf=false archive --format=tar HEAD
                  COMMAND tar -xf - -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git -C ${SOURCE} ls-tree -r --name-only HEAD
                  OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
  list(APPEND files source-date-epoch source-files)
  list(SORT files)
  list(JOIN files "\n" listing)
  file(WRITE ${tree}/source-date-epoch "$ENV{SOURCE_DATE_EPOCH}\n")
  file(WRITE ${tree}/source-files "${listing}\n")
elseif(EXISTS ${SOURCE}/source-files AND EXISTS ${SOURCE}/source-date-epoch)
  set(tree ${SOURCE})
else()
  message(FATAL_ERROR "${SOURCE} is neither a git checkout nor the tree of a source tarball")
endif()
file(STRINGS ${tree}/source-date-epoch epoch LIMIT_COUNT 1)

get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
execute_process(
  COMMAND tar --create --file=- --format=gnu --owner=0 --group=0 --numeric-owner
          --mtime=@${epoch} --mode=u+rwX,go=rX --directory=${tree} --verbatim-files-from
          --files-from=${tree}/source-files --transform=s,^,${PREFIX}/,
  COMMAND gzip -9n
  OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${WORK})
