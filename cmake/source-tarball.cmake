# cmake -DSOURCE=folder -DPREFIX=name -DWORK=folder -DOUTPUT=name.tar.gz -P source-tarball.cmake
# Writes the tree of the commit checked out in SOURCE into OUTPUT, in the folder PREFIX, with
# the file `source-date-epoch`, which gives a build from it SOURCE_DATE_EPOCH. git archive
# gives every file the commit's time and sorts them; the settings below keep a user's git
# configuration out of it.

get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${WORK} ${output_folder})
file(WRITE ${WORK}/source-date-epoch "$ENV{SOURCE_DATE_EPOCH}\n")
file(CHMOD ${WORK}/source-date-epoch PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(
  COMMAND git -C ${SOURCE} -c tar.umask=022 -c core.autocrlf=false archive --format=tar
          --prefix=${PREFIX}/ --add-file=${WORK}/source-date-epoch HEAD
  COMMAND gzip -9n
  OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
