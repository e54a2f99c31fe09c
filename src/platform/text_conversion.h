#pragma once
// Converting the system's code page 932 texts for the outside world: UTF-8
// (JSON, Linux terminals and file names) and the console's code page.
#include <string>

namespace platform {

// Code page 932 -> UTF-8. Bytes that cannot be converted become U+FFFD.
std::string Cp932ToUtf8(const std::string& text);
// UTF-8 -> code page 932; characters the code page lacks become "?".
std::string Utf8ToCp932(const std::string& text);
// A code page 932 text as the console shows it: UTF-8 on Linux, the
// console's output code page on Windows.
std::string Cp932ToConsole(const std::string& text);
// A command-line argument as the system's text: from UTF-8 on Linux,
// unchanged on Windows (arguments arrive in the ANSI code page).
std::string ArgumentToCp932(const std::string& argument);

}  // namespace platform
