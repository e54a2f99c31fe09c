#pragma once
// The built-in table from the maker names that paper definitions carry to the
// maker file names in the paper folder.
#include <string>
#include <string_view>

namespace paperfiles {

inline constexpr int kMakerTableRows = 21;

struct MakerTableRow {
  const char* makerName;  // Shift-JIS
  const char* fileName;   // plain file name, no folder
};

// The rows in search order.
const MakerTableRow* MakerTable();

// The file name of the first row whose maker name equals the given name
// without regard to letter case (single-byte and full-width Latin letters
// only); the empty text when no row matches.
std::string MakerFileFromTable(std::string_view makerName);

// The first row whose file name equals the given one without regard to
// letter case; nullptr when no row names it.
const MakerTableRow* MakerTableRowForFile(std::string_view fileName);

}  // namespace paperfiles
