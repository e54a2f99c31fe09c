#pragma once
// Splitting a Windows command line into arguments by the rules of the C
// run-time library the program was built with (the multi-byte start-up code of
// the classic Microsoft C run-time), so the same text gives the same arguments
// on every platform.
#include <string>
#include <string_view>
#include <vector>

namespace env {

// The whole command line (as GetCommandLineA gives it) split into arguments;
// the first is the program name.
//
// Program name: a leading double quote runs to the next double quote, taken
// literally; otherwise up to the first space or tab.
// Other arguments are separated by spaces and tabs outside double quotes.
// Double quotes group and are removed. 2n backslashes followed by a quote give
// n backslashes and the quote groups; 2n+1 give n backslashes and a literal
// quote; backslashes not before a quote are literal. Inside a quoted part,
// two quotes give one literal quote and end the quoted part. A double-byte
// character is copied whole, so a trail byte 0x5C is never a backslash.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace env
