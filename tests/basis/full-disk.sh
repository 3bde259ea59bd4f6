#!/bin/sh
# Runs the writer's full-disk check on a small tmpfs in a mount namespace of its own,
# so that nothing is mounted for anybody else. Exit 77 (skipped) where neither a
# mount namespace nor a user namespace may be made.
tool=$1
dir=$(mktemp -d) || exit 1
rc=77
for ns in -m -rm; do
  if unshare $ns true 2>/dev/null; then
    unshare $ns sh -c 'mount -t tmpfs -o size=256k zadu-full "$1" || exit 77; "$2" full-disk "$1"' sh "$dir" "$tool"
    rc=$?
    break
  fi
done
rmdir "$dir"
exit $rc
