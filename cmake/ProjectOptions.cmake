# Interface targets that every target of ours links: warnings, the code page of
# narrow literals, and (in the debug preset) the sanitizers.

add_library(project_options INTERFACE)
# Narrow string literals are Shift-JIS at run time; sources stay UTF-8.
# Clang knows no execution character set but UTF-8, so in the clang (fuzz)
# build the literals stay UTF-8: texts differ there, memory safety does not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(project_options INTERFACE -finput-charset=UTF-8)
else()
  target_compile_options(project_options INTERFACE -finput-charset=UTF-8 -fexec-charset=CP932)
endif()
if(WIN32)
  target_compile_definitions(project_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# A reproducible build: no folder of this machine in the objects (debug
# information, __FILE__) and no link time in a Windows program's header; the
# release script stamps the commit's time when it strips the programs. The
# build tree lies inside the source tree, so it is mapped last (GCC takes the
# last map that matches).
if(PAPERHELPER_REPRODUCIBLE)
  target_compile_options(project_options INTERFACE
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  if(WIN32)
    target_link_options(project_options INTERFACE LINKER:--no-insert-timestamp)
  endif()
endif()

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wconversion -Wsign-conversion)
if(PAPERHELPER_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()

add_library(project_sanitizers INTERFACE)
if(PAPERHELPER_SANITIZE)
  target_compile_options(project_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(PAPERHELPER_FUZZ)
  # Coverage for libFuzzer in everything the fuzz targets link.
  target_compile_options(project_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Adds one of our own libraries or executables with the common settings.
function(paperhelper_target_defaults target)
  target_link_libraries(${target} PUBLIC project_options project_sanitizers PRIVATE project_warnings)
endfunction()

# Windows executables run under Wine, in a prefix of this build tree's own, with
# code page 932 and no prompts. The prefix is made by the "wine" test fixture.
# The loader matches the tree's bitness, chosen here only: the scripts get it as
# PAPERHELPER_WINE and run "reg" through it too, so that a 32-bit program and
# the 32-bit reg.exe read and write the same (WOW64) registry view.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(PAPERHELPER_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PAPERHELPER_WINE /usr/lib/wine/wine)
  else()
    set(PAPERHELPER_WINE /usr/lib/wine/wine64)
  endif()
  # For the scripts that run this tree's programs outside ctest (the demo).
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-loader CONTENT "${PAPERHELPER_WINE}\n")
  # The rest of the Wine environment comes from scripts/wine-env.sh.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env PAPERHELPER_WINE=${PAPERHELPER_WINE} WINEPREFIX=${PAPERHELPER_WINEPREFIX}
      ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
endif()
