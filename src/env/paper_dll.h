#pragma once
// The one export of the paper-manager library ZIZIDUR.DLL that this program
// calls: it reports the version of the installed paper data.
//
// Calling convention: __stdcall (WINAPI), the convention of the Windows API and
// of the host's other libraries, with the undecorated name given by the
// library's .def file. On x86_64 there is one convention and the keyword is
// ignored; on i686 it keeps caller and library in agreement. Both sides (the
// checks here and the stand-in library) use this one declaration.

#if defined(_WIN32)
#define QMPL_CALL __stdcall
#else
#define QMPL_CALL
#endif

namespace env {

inline constexpr const char* kPaperDllName = "ZIZIDUR.DLL";
inline constexpr const char* kGetQplVersionExport = "QMPL_GetQPLVersion";

// Writes the major and minor version of the installed paper data. The return
// value carries nothing this program uses.
using GetQplVersionFunction = int(QMPL_CALL*)(unsigned short* major, unsigned char* minor);

}  // namespace env
