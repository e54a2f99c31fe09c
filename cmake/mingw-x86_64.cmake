# Cross toolchain of the x86_64 test build: 64-bit mingw-w64. Never shipped
# (the program is 32-bit, see mingw-i686.cmake): it runs the Windows suite
# under wine64 on machines whose kernel cannot run 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
