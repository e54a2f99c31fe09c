#!/bin/sh
# Compiles through ccache where it is installed, so that a tree built again,
# or a fresh clone of the same sources in another folder, takes its objects
# from the cache: paths below the clone's own folder are hashed relative to
# it (base_dir), and the build folder is left out of the hash (a debug
# object's folder is only where its debugger looks for sources).
CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd)
CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR CCACHE_NOHASHDIR
if command -v ccache >/dev/null 2>&1; then
  exec ccache "$@"
fi
exec "$@"
