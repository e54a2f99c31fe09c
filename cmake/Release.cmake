# The release's README.txt, in the tree that makes the release zip. The zip
# itself is made by scripts/release.sh (fixed entry order, times and modes, so
# that the same commit gives the same bytes); only the 32-bit build ships. The
# version is the project's, as in the version resource and "qpm --version".
configure_file(${CMAKE_SOURCE_DIR}/docs/release-readme.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
