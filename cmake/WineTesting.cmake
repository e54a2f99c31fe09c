# ctest fixture that prepares the Wine prefix and keeps one Wine session up
# for the whole run (started outside ctest's pipes, see scripts/wine-session.sh).
add_test(NAME wine_session_start
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-session.sh start ${PAPERHELPER_WINEPREFIX})
add_test(NAME wine_session_stop
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-session.sh stop ${PAPERHELPER_WINEPREFIX})
# Bounded like every Wine test: a new prefix takes about 30 s, also when
# 32-bit Wine runs through user-mode emulation.
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
  ENVIRONMENT "PAPERHELPER_WINE=${PAPERHELPER_WINE}")
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120
  ENVIRONMENT "PAPERHELPER_WINE=${PAPERHELPER_WINE}")

# add_wine_script_test(name timeout command...): a script that runs the
# tree's programs under Wine (scripts/wine-env.sh gives it the loader).
function(add_wine_script_test name timeout)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${timeout}
    ENVIRONMENT "PAPERHELPER_WINE=${PAPERHELPER_WINE}")
endfunction()

# add_wine_test(target [args...]): runs a Windows test executable under Wine as
# one ctest entry; its GoogleTest output lists every case.
function(add_wine_test target)
  add_test(NAME ${target} COMMAND ${target} ${ARGN})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
    ENVIRONMENT "PAPERHELPER_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
endfunction()
