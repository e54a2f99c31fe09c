#include "paperfiles/maker_file.h"

#include "paperfiles/maker_file_reader.h"
#include "platform/filesystem.h"
#include "text/sjis.h"

namespace paperfiles {

CMakerFile::CMakerFile(std::string path, int replaceEqual) : file_(std::move(path)), store_(replaceEqual) {}

CMakerFile::~CMakerFile() {
  // Callers close first; closing here too keeps a forgotten temporary copy
  // from staying behind.
  if (file_.Holds() || store_.InUse()) Close();
}

MakerFileCode CMakerFile::Open() {
  file_.Release();  // a new file that was never saved does not appear
  if (const MakerFileCode code = store_.Open(); code != MakerFileCode::kOk) return code;

  saved_.DropUnlessStampHolds(file_.Path());
  HeldUserFile::HoldResult held = file_.Hold();
  // A file that is there but could not be opened is tried once more, for a
  // failure that passed: a file found now is loaded, so that a save cannot
  // drop its papers.
  if (held == HeldUserFile::HoldResult::kFailed && platform::GetFileAttributes(file_.Path())) held = file_.Hold();
  switch (held) {
    case HeldUserFile::HoldResult::kFailed:
      Close();
      return MakerFileCode::kOpenFailed;
    case HeldUserFile::HoldResult::kMissing:
      // A new maker file is not created empty: its name is held, and the
      // file appears, whole, when it is saved.
      return MakerFileCode::kOk;
    case HeldUserFile::HoldResult::kHeld:
      break;
  }
  platform::File& makerFile = *file_.File();
  if (saved_.LengthStillHolds(makerFile)) {
    store_.TakeLoaded(saved_.TakeRecords());
    return MakerFileCode::kOk;
  }
  saved_.Forget();  // read from disk, then
  return store_.Load(makerFile);
}

bool CMakerFile::HoldsFile() const { return file_.Holds() && store_.TempCopyIsOpen(); }

CMakerFile::AddResult CMakerFile::AddPaper(const CPaperDefinition& definition, bool* replacedInstalled) {
  if (!HoldsFile()) return AddResult::kAddFailed;
  return store_.Add(definition, file_.File(), replacedInstalled);
}

void CMakerFile::SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                                    const std::string& sourceSubfolder1, const std::string& sourceSubfolder2,
                                    UncopiedFileSink* uncopied) {
  writer_.SetAttachmentCopier(nullptr);
  writer_.SetAttachmentCopier(std::make_unique<CAttachmentCopier>(auxFolder1, auxFolder2, sourceSubfolder1,
                                                                  sourceSubfolder2, uncopied, keeper_));
}

void CMakerFile::ReleaseAttachmentPaths() { writer_.SetAttachmentCopier(nullptr); }

CMakerFile::SaveResult CMakerFile::Save() {
  if (!HoldsFile()) return SaveResult::kSaveFailed;
  saved_.Forget();  // the file may change now; a successful save keeps it again
  MakerSavedState::Recording recording;
  const SaveResult result = writer_.Save(store_, file_, recording);
  if (result == SaveResult::kSaved && file_.File()) saved_.Keep(std::move(recording));
  return result;
}

void CMakerFile::Close() {
  // The records the last save wrote stay, in file order, for the next open.
  saved_.KeepRecords(store_.ReleaseRecords());
  file_.Release();  // a new file that was never saved does not appear
  store_.Close();
}

MakerFileCode CMakerFile::FillFileEntry(CMakerFileEntry& entry) {
  entry.name = text::SplitPath(file_.Path()).name;
  platform::File* makerFile = file_.File();
  if (!makerFile) return MakerFileCode::kSummaryReadFailed;
  // While the object is open, a saved state describes the file it holds.
  if (saved_.TakeSummary(entry)) return MakerFileCode::kOk;
  return ReadMakerSummary(*makerFile, entry);
}

}  // namespace paperfiles
