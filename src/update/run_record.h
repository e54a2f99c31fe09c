#pragma once
// The record of a run's intent. The index lists what the maker files hold
// only once a run commits it, and a run replaces its maker files before that.
// So before a maker file is replaced, its name goes into this small record in
// the paper folder (written whole and flushed), and the record is deleted once
// an index that lists the file has been committed. A record found at the
// start of a run means that an earlier run stopped in between: the next run
// first merges the files it names into the index. A record may name files
// the run never replaced (it is written once, naming what the run may
// replace): merging an unchanged file into the index changes nothing, as
// the index already lists it as it is. A paper folder that
// refuses new files keeps no record of its own: the record then lies in the
// user's private journal folder (paperfiles/rewrite_journal.h), named after
// the paper folder.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace update {

inline constexpr char kRunRecordName[] = "QPLRUN.DAT";
// The most of a record that is read: far more than every maker file's name.
inline constexpr size_t kRunRecordLimit = 64 * 1024;
// Where a record that could not be recovered is kept for a person to look at.
inline constexpr char kSetAsideRunRecordName[] = "QPLRUN.BAD";

std::string RunRecordPath(const std::string& paperFolder);
// What names a paper folder's own things in the user's private journal
// folder (its run record, its history, when the folder refuses new files):
// 16 hexadecimal digits made from its path, compared without regard to case.
std::string PaperFolderTag(const std::string& paperFolder);

// The maker file names of an interrupted run, in the order they were
// recorded; nullopt when no run was interrupted. Names that are not plain
// file names are left out.
std::optional<std::vector<std::string>> ReadRunRecord(const std::string& paperFolder);
// Writes the record whole and flushed: true when it is on disk.
bool WriteRunRecord(const std::string& paperFolder, const std::vector<std::string>& makerFiles);
void DeleteRunRecord(const std::string& paperFolder);
// Moves the record to QPLRUN.BAD in one step, replacing an older one: true
// when it is there.
bool SetRunRecordAside(const std::string& paperFolder);

// Removes what a killed run (or undo) can leave behind: replacements that
// were never put in place, in the paper folder and its folders (attachment
// and preview files, the history's), and temporary copies ("qplTemp" +
// number) in the temporary folder that no running program holds.
void RemoveRunLeftovers(const std::string& paperFolder);

}  // namespace update
