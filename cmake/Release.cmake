# The release: what a Windows user installs, packed by CPack's ZIP generator
# as paper-helper-<version>-win32.zip (scripts/release.sh). Only the 32-bit
# build ships. The version is the project's, as in the version resource and
# "qpm --version".
configure_file(${CMAKE_SOURCE_DIR}/docs/release-readme.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
install(TARGETS vuridede qpm RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME paper-helper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME paper-helper-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES ON)
include(CPack)
