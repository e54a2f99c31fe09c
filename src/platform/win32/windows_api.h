#pragma once
// <windows.h> for code that also uses the platform layer. The ANSI/Unicode
// macros of the Win32 headers would otherwise rename platform::DeleteFile to
// platform::DeleteFileA and so on; every Win32 call is spelled with its "A"
// name instead.
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateHardLink
#undef DeleteFile
#undef GetEnvironmentVariable
#undef GetFileAttributes
#undef GetTempFileName
#undef GetTempPath
#undef RemoveDirectory
#undef ReplaceFile
#undef SetFileAttributes
