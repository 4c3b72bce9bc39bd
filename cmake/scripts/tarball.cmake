# cmake -DOUTPUT=name.tar.gz -DFOLDER=parent -DNAME=top -P tarball.cmake
# Writes the folder FOLDER/NAME into OUTPUT as a reproducible tarball: its files sorted, owned
# by root, with the modes of a umask of 022 and the time SOURCE_DATE_EPOCH, gzipped with no
# name and no time.

execute_process(
  COMMAND tar --create --file=- --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
          --mtime=@$ENV{SOURCE_DATE_EPOCH} --mode=u+rwX,go=rX --directory=${FOLDER} ${NAME}
  COMMAND gzip -9n
  OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
