#include "update/paper_updater.h"

#include <exception>
#include <new>

#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/filesystem.h"
#include "text/sjis.h"
#include "update/error_codes.h"
#include "update/history_undo.h"
#include "update/run_record.h"

namespace update {

using paperfiles::CMakerFile;
using paperfiles::CMakerFileEntry;
using paperfiles::CPaperDefinition;
using paperfiles::CPaperIndex;

bool HasDefinitionSuffix(const std::string& path) {
  if (path.size() < 3) return false;
  return text::EqualsNoCase(std::string_view(path).substr(path.size() - 3), "QPS");
}

namespace {

// An auxiliary folder name from the index: absent or empty (the paper folder
// itself), or a plain name.
bool IsAuxFolderName(const std::optional<std::string>& name) {
  return !name || name->empty() || text::IsPlainFileName(*name);
}

}  // namespace

CPaperUpdater::CPaperUpdater(ErrorReportSink* sink, HistoryLimits limits)
    : uncaughtAtStart_(std::uncaught_exceptions()), sink_(sink), history_(limits) {}

CPaperUpdater::~CPaperUpdater() {
  // What the members let go of on their own is work files only: the index
  // and a maker file are released unwritten, their temporary copies and
  // unplaced replacements deleted.
  if (std::uncaught_exceptions() > uncaughtAtStart_) return;
  (void)Finish();
}

BeginResult CPaperUpdater::Begin(const std::string& folder) {
  MemoryStage stage;
  try {
    stage = ErrorCode::kCopyFolder;
    folder_ = folder;
    stage.reset();
    // A file that an interrupted in-place rewrite left torn gets its old bytes
    // back before anything is read.
    paperfiles::RestoreInterruptedRewrites(*folder_);
    // So does an undo that a cut stopped: the folder is as before it, or after.
    FinishInterruptedUndo(*folder_);
    stage = ErrorCode::kIndexPath;
    index_ = std::make_unique<CPaperIndex>(text::JoinInFolder(*folder_, kPaperIndexName));
    stage.reset();
    index_->SetKeeper(&history_);
    const CPaperIndex::OpenResult opened = index_->Open();
    if (opened == CPaperIndex::OpenResult::kOpenFailed) {
      Report(ErrorCode::kIndexOpen);
      index_.reset();
      return BeginResult::kFailed;
    }
    if (opened == CPaperIndex::OpenResult::kCreatedEmpty)
      return BeginResult::kNoIndex;  // the empty index is deleted again by Finish

    stage = ErrorCode::kCopyAuxName1;
    auxName1_.emplace();
    index_->GetAuxNames(&*auxName1_, nullptr);
    stage = ErrorCode::kCopyAuxName2;
    auxName2_.emplace();
    index_->GetAuxNames(nullptr, &*auxName2_);
    stage.reset();
    sourceSubfolder1_.reset();
    sourceSubfolder2_.reset();
    // The index is held now, so no other run is under way in this folder.
    RemoveRunLeftovers(*folder_);
    history_.Start(*folder_);
    RecoverInterruptedRun();
    ready_ = true;
    return BeginResult::kReady;
  } catch (const std::bad_alloc&) {
    if (!stage) throw;
    Report(*stage);
    if (*stage == ErrorCode::kCopyAuxName1 || *stage == ErrorCode::kCopyAuxName2) {
      // The index was held: it is let go.
      (void)index_->Commit();  // the run has failed already, whatever the commit answers
      index_.reset();
    }
    return BeginResult::kFailed;
  }
}

void CPaperUpdater::RecoverInterruptedRun() {
  record_.ForgetRecord();
  std::optional<std::vector<std::string>> names = ReadRunRecord(*folder_);
  if (!names) return;
  // A record is never written without a name: none means it cannot be read.
  bool failed = names->empty();
  std::vector<std::string> recovered;
  for (const std::string& name : *names) {
    const std::string path = text::JoinInFolder(*folder_, name);
    if (platform::GetFileAttributes(path)) {  // else killed before it first appeared
      CMakerFile makerFile(path, 0);
      paperfiles::MakerFileCode code = makerFile.Open();
      auto entry = std::make_unique<CMakerFileEntry>();
      if (code == paperfiles::MakerFileCode::kOk) code = makerFile.FillFileEntry(*entry);
      makerFile.Close();
      if (code != paperfiles::MakerFileCode::kOk) {
        if (!failed) Report(code, path);
        failed = true;
        continue;
      }
      // A summary the index could not take in memory leaves the record for
      // the next run, which merges the file again.
      if (index_->MergeFileEntry(std::move(entry)) == paperfiles::IndexModel::MergeResult::kDropped)
        record_.KeepRecord();
    }
    recovered.push_back(name);
  }
  if (failed) {
    // Reported once: the record is set aside where a person can find it, and
    // what could be merged is recorded again until this run's index is
    // committed. A file that cannot be read must not fail every later run.
    SetRunRecordAside(*folder_);
    if (!recovered.empty() && !WriteRunRecord(*folder_, recovered)) recovered.clear();
  }
  // The record stays until this run's index is committed.
  record_.TakeOverRecord(std::move(recovered));
}

namespace {

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& listed : names)
    if (text::EqualsNoCase(listed, name)) return true;
  return false;
}

}  // namespace

bool CPaperUpdater::RecordReplace(const std::string& fileName) {
  if (record_.RecordNames(fileName)) return true;
  // The names join the list only once the record holding them is on disk: a
  // later save of one of them must not go ahead without it.
  std::vector<std::string> names = record_.RecordedFiles();
  if (record_.WroteRecord()) {
    names.push_back(fileName);
  } else {
    for (std::string& name : FirstRecordNames(fileName))
      if (!Lists(names, name)) names.push_back(std::move(name));
  }
  if (!WriteRunRecord(*folder_, names)) return false;
  record_.RecordWritten(std::move(names));
  return true;
}

std::vector<std::string> CPaperUpdater::FirstRecordNames(const std::string& fileName) const {
  // Files the run goes on to save are then named already, and the record is
  // written once a run. A record reads up to kRunRecordLimit bytes: the
  // index's names fill at most half of it, and a file left out is added when
  // it is saved, like a new one.
  std::vector<std::string> names{fileName};
  size_t bytes = fileName.size() + 2;
  for (const auto& makerEntry : index_->MakerEntries()) {
    for (const auto& fileEntry : makerEntry->fileEntries) {
      const std::string& name = fileEntry->name;
      if (!text::IsPlainFileName(name) || Lists(names, name)) continue;
      if (bytes + name.size() + 2 > kRunRecordLimit / 2) return names;
      bytes += name.size() + 2;
      names.push_back(name);
    }
  }
  return names;
}

UpdateResult CPaperUpdater::SetSourceSubfolders(const std::optional<std::string>& subfolder1,
                                       const std::optional<std::string>& subfolder2) {
  MemoryStage stage = ErrorCode::kCopySubfolder1;
  try {
    sourceSubfolder1_.reset();
    if (subfolder1) sourceSubfolder1_ = *subfolder1;
    stage = ErrorCode::kCopySubfolder2;
    sourceSubfolder2_.reset();
    if (subfolder2) sourceSubfolder2_ = *subfolder2;
    return UpdateResult::kSucceeded;
  } catch (const std::bad_alloc&) {
    Report(*stage);
    return UpdateResult::kFailed;
  }
}

CMakerFile::AddResult CPaperUpdater::Apply(const std::string& definitionPath, const std::string& target) {
  if (!ready_) return CMakerFile::AddResult::kAddFailed;
  if (!HasDefinitionSuffix(definitionPath)) return CMakerFile::AddResult::kAddFailed;
  CPaperDefinition definition(definitionPath);
  CMakerFile::AddResult result = CMakerFile::AddResult::kAddFailed;
  MemoryStage stage;
  try {
    const CPaperDefinition::OpenResult opened = definition.Open();
    // A body over the limit is logged, so that a user can see why the paper
    // was not added; any other refusal is answered without a report, as ever.
    if (opened == CPaperDefinition::OpenResult::kBodyTooLarge) Report(ErrorCode::kDefinitionTooLarge, definitionPath);
    if (opened == CPaperDefinition::OpenResult::kLoaded) {
      // A package's target must name a file in the paper folder itself; anything
      // else (a folder part, a drive, "..", a device) is refused without a report.
      // The index's answer is checked the same way: it is a file too.
      std::string fileName = target.empty() ? index_->FindMakerFile(definition.GetMakerName()) : target;
      if (!text::IsPlainFileName(fileName)) fileName.clear();
      if (!fileName.empty() && OpenMakerFile(fileName, stage) == MakerFileState::kUsable) {
        bool replacedInstalled = false;
        result = makerFile_->AddPaper(definition, &replacedInstalled);
        NotePaper(result, replacedInstalled, fileName, *definition.GetBody());
      }
    }
  } catch (const std::bad_alloc&) {
    if (!stage) throw;
    if (*stage == ErrorCode::kMakerPath) {
      Report(*stage);  // the current maker file was not touched yet
    } else {
      (void)DropNewMakerFile(*stage);
    }
  }
  definition.Close();
  return result;
}

void CPaperUpdater::NotePaper(CMakerFile::AddResult result, bool replacedInstalled, const std::string& fileName,
                              const std::string& body) {
  using Change = HistoryPaper::Change;
  if (result == CMakerFile::AddResult::kAddFailed) return;
  try {
    HistoryPaper paper{Change::kLeft, fileName, paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset)};
    if (result == CMakerFile::AddResult::kNotTaken) {
      history_.NotePaper(std::move(paper));
      return;
    }
    // Installed only once its maker file is saved.
    paper.change = replacedInstalled ? Change::kReplaced : Change::kAdded;
    unsavedPapers_.push_back(std::move(paper));
  } catch (const std::bad_alloc&) {
    // The history's list of papers is for people; the paper's answer stands.
  }
}

CPaperUpdater::MakerFileState CPaperUpdater::OpenMakerFile(const std::string& fileName, MemoryStage& stage) {
  stage = ErrorCode::kMakerPath;
  const std::string path = text::JoinInFolder(folder_.value_or(std::string()), fileName);
  stage.reset();
  if (makerFile_ && text::EqualsNoCase(makerFile_->GetPath(), path)) return makerFileFailed_ ? MakerFileState::kUnusable : MakerFileState::kUsable;
  LeaveMakerFile();

  makerFile_ = std::make_unique<CMakerFile>(path, 0);
  makerFile_->LeaveFolderFlushToCaller();  // the index commit flushes the folder
  makerFile_->SetKeeper(&history_);
  unsavedPapers_.clear();
  makerFileFailed_ = false;
  if (const paperfiles::MakerFileCode code = makerFile_->Open(); code != paperfiles::MakerFileCode::kOk) {
    // Kept current so that the next papers for this file fail at once and
    // the failure is reported once.
    Report(code, path);
    makerFileFailed_ = true;
    return MakerFileState::kUnusable;
  }
  // The auxiliary folders come from the index: a name that would lead out of
  // the paper folder (or to a device) gets no attachment files at all, and
  // the log says why, once a run.
  const bool copying = sourceSubfolder1_ && sourceSubfolder2_;
  const bool plainNames = IsAuxFolderName(auxName1_) && IsAuxFolderName(auxName2_);
  if (copying && !plainNames) {
    if (!auxNameRefusalReported_) {
      auxNameRefusalReported_ = true;
      const bool first = !IsAuxFolderName(auxName1_);
      Report(first ? ErrorCode::kAuxPath1 : ErrorCode::kAuxPath2,
             text::JoinInFolder(*folder_, *(first ? auxName1_ : auxName2_)));
    }
  } else if (copying) {
    stage = ErrorCode::kAuxPath1;
    const std::string auxPath1 = text::JoinInFolder(*folder_, auxName1_.value_or(std::string()));
    stage = ErrorCode::kAuxPath2;
    const std::string auxPath2 = text::JoinInFolder(*folder_, auxName2_.value_or(std::string()));
    stage.reset();
    makerFile_->SetAttachmentPaths(auxPath1, auxPath2, *sourceSubfolder1_, *sourceSubfolder2_, sink_);
  }
  return MakerFileState::kUsable;
}

CPaperUpdater::MakerFileState CPaperUpdater::DropNewMakerFile(ErrorCode code) {
  Report(code);
  makerFile_->Close();
  makerFile_.reset();
  return MakerFileState::kUnusable;
}

CPaperUpdater::CloseResult CPaperUpdater::CloseMakerFile() {
  CMakerFile& makerFile = *makerFile_;
  const std::string path = makerFile.GetPath();
  const std::string fileName = text::SplitPath(path).name;
  if (!RecordReplace(fileName) || makerFile.Save() != CMakerFile::SaveResult::kSaved) {
    makerFile.ReleaseAttachmentPaths();
    makerFile.Close();
    Report(ErrorCode::kMakerSave, path);
    unsavedPapers_.clear();
    return CloseResult::kFailed;
  }
  for (HistoryPaper& paper : unsavedPapers_) history_.NotePaper(std::move(paper));
  unsavedPapers_.clear();
  makerFile.ReleaseAttachmentPaths();
  makerFile.Close();

  // The index is brought up to date from what was really written. Until it
  // is, the run record keeps the file for the next run.
  if (const paperfiles::MakerFileCode code = makerFile.Open(); code != paperfiles::MakerFileCode::kOk) {
    makerFile.Close();  // like the other failure paths: no open file, no temporary copy left
    Report(code, path);
    record_.KeepRecord();
    return CloseResult::kFailed;
  }
  auto entry = std::make_unique<CMakerFileEntry>();
  if (const paperfiles::MakerFileCode code = makerFile.FillFileEntry(*entry); code != paperfiles::MakerFileCode::kOk) {
    makerFile.ReleaseAttachmentPaths();
    makerFile.Close();
    Report(code, path);
    record_.KeepRecord();
    return CloseResult::kFailed;
  }
  const paperfiles::IndexModel::MergeResult merged = index_->MergeFileEntry(std::move(entry));
  makerFile.ReleaseAttachmentPaths();
  makerFile.Close();
  if (merged == paperfiles::IndexModel::MergeResult::kDropped) {
    // Memory ran out in the merge: the index does not list what the file now
    // holds, and the run record stays so that the next run merges it.
    record_.KeepRecord();
    return CloseResult::kFailed;
  }
  return CloseResult::kMerged;
}

void CPaperUpdater::LeaveMakerFile() {
  if (!makerFile_) return;
  if (makerFileFailed_) {
    makerFile_->Close();
  } else {
    (void)CloseMakerFile();  // a failure is reported, and Finish answers it
  }
  makerFile_.reset();
  makerFileFailed_ = false;
}

UpdateResult CPaperUpdater::Finish() {
  LeaveMakerFile();
  ready_ = false;
  UpdateResult result = UpdateResult::kSucceeded;
  if (index_) {
    if (index_->Commit() == CPaperIndex::CommitResult::kCommitFailed) {
      Report(ErrorCode::kIndexWrite);
      result = UpdateResult::kFailed;
    } else {
      // The entry is sealed before the record goes: an entry left under way
      // is sealed by the next run, whether or not a record names it.
      (void)history_.Seal();
      // The committed index lists every file the record names.
      if (record_.RecordDone()) DeleteRunRecord(*folder_);
      history_.Prune();
    }
    index_.reset();
  }
  record_.ForgetRecord();
  auxNameRefusalReported_ = false;
  if (reporter_) {
    reporter_.reset();
    result = UpdateResult::kFailed;
  }
  folder_.reset();
  auxName1_.reset();
  auxName2_.reset();
  sourceSubfolder1_.reset();
  sourceSubfolder2_.reset();
  return result;
}

void CPaperUpdater::Report(ErrorCode code, const std::optional<std::string>& filePath) {
  if (!reporter_) reporter_ = std::make_unique<CErrorReporter>(folder_.value_or(std::string()), sink_);
  reporter_->Report(code, filePath);
}

void CPaperUpdater::Report(paperfiles::MakerFileCode code, const std::string& filePath) {
  Report(LoggedCode(code), filePath);
}

}  // namespace update
