#pragma once
// Folders, file search, deletion, attributes, time stamps and temporary names.
// Every operation that can fail answers a Status or an Expected
// (platform/expected.h): the Win32 error code and the path concerned.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/file_time.h"
#include "platform/win_constants.h"

namespace platform {

struct FindEntry {
  std::string name;  // the entry's name only, no folder
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTime lastWriteTime = 0;
};

// FindFirstFile/FindNextFile over a pattern whose last component may hold "*"
// and "?" ("*.*" is every entry). Names match without regard to ASCII case.
// "." and ".." are not listed. A missing folder gives an empty list.
std::vector<FindEntry> FindFiles(const std::string& pattern);

// Whether the folder's names can be read (FindFiles answers an empty list
// for a folder it cannot read): success, or why not.
Status CanListFolder(const std::string& folder);

Status DeleteFile(const std::string& path);
// Deletes every plain file of the folder (which must end in a backslash);
// sub-folders and links are left. Stops at the first failed deletion.
Status DeleteFilesInFolder(const std::string& folder);
Status CreateDirectory(const std::string& path);  // kErrorAlreadyExists if it exists
Status RemoveDirectory(const std::string& path);  // the folder must be empty

// Copies a file's bytes, replacing the destination (CopyFile with
// bFailIfExists FALSE). Goes through the file class, so faults can be injected.
// With kFlush the copy's bytes are on stable storage when this succeeds
// (its name is not: see FlushFolder).
enum class CopyFlush { kNone, kFlush };
Status CopyFile(const std::string& from, const std::string& to, CopyFlush flush = CopyFlush::kNone);

// Brings a folder's names (files made, replaced or deleted in it, folders
// made in it) to stable storage, so that a power cut keeps them. On Linux
// the folder is flushed (fsync). On Windows there is nothing to do: NTFS
// journals names with the rest of its metadata, and the flush of a file in
// the folder (FlushFileBuffers) or a write-through move writes that journal.
Status FlushFolder(const std::string& folder);

// Puts a closed, flushed replacement file in the place of target in one
// step, in the same folder: target, when it exists, is replaced whole, and its
// hidden, system and archive attributes carry over to the replacement; on
// Windows so do its security descriptor, short name, creation time and
// streams (ReplaceFileA), on POSIX its permissions, and its owner and group
// where the process may set them. With kNow the change is flushed too, so
// that the new name is on stable storage when this succeeds; with kLater the
// folder is left for a later flush of it (a later ReplaceFile in the same
// folder with kNow), so that a run replacing several files of one folder
// flushes it once. Either way the name shows the old file or the new one,
// whole. (Windows keeps the name on disk at once either way.)
enum class FolderFlush { kNow, kLater };
Status ReplaceFile(const std::string& replacement, const std::string& target, FolderFlush flush = FolderFlush::kNow);

// Gives the existing file a second name, link, in the same volume (a hard
// link: both names show one file, and replacing one name by another file
// leaves the other showing the old one). Fails when link exists, and where
// the file system has no hard links (kErrorInvalidFunction and the like): a
// caller copies then. Like any new name, link reaches stable storage with
// its folder's flush.
Status CreateHardLink(const std::string& existing, const std::string& link);

// Attributes (kAttr*); nullopt when the path does not exist.
std::optional<uint32_t> GetFileAttributes(const std::string& path);
Status SetFileAttributes(const std::string& path, uint32_t attributes);

Expected<FileTimes> GetFileTimes(const std::string& path);
// Sets all three (a creation time the file system cannot keep is ignored).
Status SetFileTimes(const std::string& path, const FileTimes& times);

// The temporary folder, ending with a backslash (GetTempPath), or "" when
// there is none fit for work files. On Linux TMPDIR (or /tmp) is shared with
// every user, so the folder is the user's own "paperhelper-<uid>" in it,
// made private on first use and refused when it is not private (see
// PreparePrivateFolder); TempPathProblem() then says why.
std::string GetTempPath();
// The same folder, but only when it is there already: never made, for what
// only looks (a read-only tool leaves the disk as it found it).
std::string GetTempPathIfPresent();
// Why the last GetTempPath answered "" (a text for the user), else "".
std::string TempPathProblem();

// A folder that is to hold work files. With create, a missing folder is made
// (mode 0700 on Linux). kNone when the folder is fit: a real folder, not a
// link (no reparse point on Windows), and on Linux owned by the user and not
// writable by group or others; kUnavailable when it is missing (and could
// not be made).
enum class FolderProblem { kNone, kUnavailable, kNotFolder, kLink, kOtherOwner, kWritableByOthers };
FolderProblem PreparePrivateFolder(const std::string& folder, bool create);
// The refusal as a text for the user, naming the folder.
std::string FolderProblemText(FolderProblem problem, const std::string& folder);

// A path as the user's system writes it: on Linux with "/" separators, on
// Windows unchanged. For messages only.
std::string DisplayPath(const std::string& path);

// GetTempFileName: folder + first three bytes of prefix + hex number + ".TMP".
// unique 0 picks a free number and creates the empty file; another value only
// forms the name. Answers the name.
Expected<std::string> GetTempFileName(const std::string& folder, const std::string& prefix, unsigned unique);

}  // namespace platform
