# Cross toolchain of the shipped Windows program: 32-bit mingw-w64.
# 32-bit because the host application and its ZIZIDUR.DLL are 32-bit: only a
# 32-bit process can load that library, and only it reads the registry view
# the host's installer wrote to.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
