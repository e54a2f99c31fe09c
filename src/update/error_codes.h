#pragma once
// The update engine's own error codes. The maker file's codes (1002-1010,
// 2011, 2013; paperfiles/maker_file.h) are reported unchanged with the
// file's path.
namespace update {

inline constexpr int kErrIndexWrite = 1001;            // the index cannot be written at the end
inline constexpr int kErrMakerSave = 1014;             // a maker file cannot be saved
inline constexpr int kErrIndexOpen = 1015;             // the index cannot be opened, created or read

inline constexpr int kErrCopyFolder = 2001;            // the paper folder cannot be copied
inline constexpr int kErrCopySubfolder1 = 2005;        // source subfolder names
inline constexpr int kErrCopySubfolder2 = 2006;
inline constexpr int kErrIndexPath = 2007;             // the index path cannot be formed
inline constexpr int kErrCopyAuxName1 = 2008;          // the index's auxiliary folder names
inline constexpr int kErrCopyAuxName2 = 2009;
inline constexpr int kErrMakerPath = 2014;             // a maker file path cannot be formed
inline constexpr int kErrAuxPath1 = 2015;              // auxiliary folder paths
inline constexpr int kErrAuxPath2 = 2016;

}  // namespace update
