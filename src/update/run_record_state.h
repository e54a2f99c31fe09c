#pragma once
// What an update run knows of its run record on disk (QPLRUN.DAT, read and
// written by run_record.h): which maker files the record names, whether this
// run wrote it, and whether a replaced maker file still waits to be listed in
// the index as it is, so that the record must outlive the run. Held while
// the run runs and gone when it ends.
#include <string>
#include <vector>

namespace update {

class RunRecordState {
 public:
  // Forgets the record: a run starts, and has yet to read what an
  // interrupted one left, or it has ended.
  void ForgetRecord();

  // Whether the record on disk names the file (names compare in any case).
  bool RecordNames(const std::string& fileName) const;
  const std::vector<std::string>& RecordedFiles() const { return recordedFiles_; }
  // The record of an interrupted run, as this run keeps it on disk.
  void TakeOverRecord(std::vector<std::string> names) { recordedFiles_ = std::move(names); }
  // This run has written the record, naming these files.
  void RecordWritten(std::vector<std::string> names);
  bool WroteRecord() const { return wroteRecord_; }

  // A file was replaced but the index could not be told what it now holds:
  // the record must outlive the run so that the next run merges the file.
  void KeepRecord() { keepRecord_ = true; }
  // Whether a committed index makes the record needless: it names files,
  // and each of them reached the index.
  bool RecordDone() const { return !recordedFiles_.empty() && !keepRecord_; }

 private:
  std::vector<std::string> recordedFiles_;  // the names of the run record on disk
  bool wroteRecord_ = false;
  bool keepRecord_ = false;
};

}  // namespace update
