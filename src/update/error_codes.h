#pragma once
// The codes an update run logs. The engine's own codes are named here; the
// maker file's codes (paperfiles/maker_file_code.h) keep their numbers and
// are logged unchanged with the file's path.
#include "paperfiles/maker_file_code.h"

namespace update {

enum class ErrorCode : int {
  kIndexWrite = 1001,      // the index cannot be written at the end
  kMakerSave = 1014,       // a maker file cannot be saved
  kIndexOpen = 1015,       // the index cannot be opened, created or read
  kDefinitionTooLarge = 1016,  // a definition's body claims more than the most a run takes

  kCopyFolder = 2001,      // the paper folder cannot be copied
  kCopySubfolder1 = 2005,  // source subfolder names
  kCopySubfolder2 = 2006,
  kIndexPath = 2007,       // the index path cannot be formed
  kCopyAuxName1 = 2008,    // the index's auxiliary folder names
  kCopyAuxName2 = 2009,
  kMakerPath = 2014,       // a maker file path cannot be formed
  kAuxPath1 = 2015,        // auxiliary folder paths
  kAuxPath2 = 2016,
};

// A maker file's code as the run logs it: the same number.
constexpr ErrorCode LoggedCode(paperfiles::MakerFileCode code) { return static_cast<ErrorCode>(static_cast<int>(code)); }

// The number the log and qpm show.
constexpr int CodeNumber(ErrorCode code) { return static_cast<int>(code); }

}  // namespace update
