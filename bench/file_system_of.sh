#!/bin/sh
# Prints the type of the file system that holds a folder (ext4, xfs, tmpfs...),
# so that every benchmark says where it ran.
#
#   bench/file_system_of.sh FOLDER
type=$(findmnt -n -o FSTYPE --target "$1" 2>/dev/null | head -n 1)
[ -n "$type" ] || type=$(stat -f -c %T "$1")
echo "$type"
