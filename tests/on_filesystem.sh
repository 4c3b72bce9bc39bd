#!/bin/sh
# Runs a command with TMPDIR on a filesystem of its own, as distribution builders and
# containers keep files: tmpfs, or overlayfs with its layers on the disk. The filesystem is
# mounted in a mount namespace of this script's own, which goes when it ends, so nothing stays
# mounted. Mounting takes root.
#
# usage: on_filesystem.sh tmpfs|overlayfs COMMAND [ARGUMENT...]
set -eu
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: mounting a filesystem for the tests takes root" >&2
  exit 1
fi
if [ -z "${MARAVOX_OWN_MOUNTS:-}" ]; then
  MARAVOX_OWN_MOUNTS=1 exec unshare --mount --propagation private "$0" "$@"
fi
kind=$1
shift
base=$(mktemp -d)
mkdir "$base/mounted"
case $kind in
  tmpfs) mount -t tmpfs -o size=16g,mode=1777 tmpfs "$base/mounted" ;;
  overlayfs)
    mkdir "$base/lower" "$base/upper" "$base/work"
    mount -t overlay overlay \
      -o "lowerdir=$base/lower,upperdir=$base/upper,workdir=$base/work" "$base/mounted" ;;
  *) echo "$0: no filesystem $kind" >&2; exit 1 ;;
esac
echo "TMPDIR on $(findmnt -n -o FSTYPE --target "$base/mounted")"
status=0
TMPDIR=$base/mounted "$@" || status=$?
umount "$base/mounted"
rm -rf "$base"
exit $status
