#pragma once
// The update engine's error codes. The maker file answers some of them from
// its own operations; the updater reports those unchanged with the file's path.
namespace update {

inline constexpr int kErrIndexWrite = 1001;            // the index cannot be written at the end
inline constexpr int kErrMakerTooShort = 1002;         // maker file open: no room for the header
inline constexpr int kErrMakerBadTag = 1003;           // maker file open: tag is not "qpl"
inline constexpr int kErrMakerRead = 1004;             // maker file open: reading failed
inline constexpr int kErrEntryTooShort = 1005;         // summary: no room for the header
inline constexpr int kErrEntryBadTag = 1006;           // summary: tag is not "qpl"
inline constexpr int kErrEntryRead = 1007;             // summary: reading failed
inline constexpr int kErrTempReopen = 1008;            // the remembered temporary copy cannot be opened
inline constexpr int kErrTempNoName = 1009;            // no free temporary name
inline constexpr int kErrMakerOpen = 1010;             // the maker file can be neither opened nor created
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
