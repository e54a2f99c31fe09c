// A library named ZIZIDUR.DLL that lacks the version export, for the test of
// a paper-manager library this program cannot use.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
