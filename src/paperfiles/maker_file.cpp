#include "paperfiles/maker_file.h"

#include "paperfiles/close_quietly.h"
#include "paperfiles/maker_file_reader.h"
#include "platform/filesystem.h"
#include "text/sjis.h"

namespace paperfiles {

namespace {

using platform::FileError;
using platform::OpenMode;
using platform::ShareMode;

}  // namespace

CMakerFile::CMakerFile(std::string path, int replaceEqual)
    : path_(std::move(path)), store_(replaceEqual), writer_(path_) {}

CMakerFile::~CMakerFile() {
  // Callers close first; closing here too keeps a forgotten temporary copy
  // from staying behind.
  if (makerFile_ || store_.InUse()) Close();
}

MakerFileCode CMakerFile::Open() {
  makerFile_ = std::make_unique<platform::File>();
  writer_.Discard();
  if (const MakerFileCode code = store_.Open(); code != MakerFileCode::kOk) return code;

  saved_.DropUnlessStampHolds(path_);
  try {
    makerFile_->Open(path_, OpenMode::kReadWrite, ShareMode::kExclusive);
  } catch (const FileError&) {
    try {
      if (platform::GetFileAttributes(path_)) {
        // It exists: a second try, for a failure that passed. A file found
        // now is loaded, so that a save cannot drop its papers.
        makerFile_->Open(path_, OpenMode::kReadWrite, ShareMode::kExclusive);
      } else {
        // A new maker file is not created empty: its replacement is made now
        // and held, and the file appears, whole, when it is saved.
        makerFile_.reset();
        writer_.HoldNewFile();
        return MakerFileCode::kOk;
      }
    } catch (const FileError&) {
      makerFile_.reset();
      Close();
      return MakerFileCode::kOpenFailed;
    }
  }
  try {
    if (saved_.LengthStillHolds(*makerFile_)) {
      store_.TakeLoaded(saved_.TakeRecords(), *makerFile_);
      return MakerFileCode::kOk;
    }
  } catch (const FileError&) {
    // Read from disk, then.
  }
  saved_.Forget();
  return store_.Load(*makerFile_);
}

bool CMakerFile::HoldsFile() const {
  const bool held = (makerFile_ && makerFile_->IsOpen()) || writer_.HoldsNewFile();
  return held && store_.TempCopyIsOpen();
}

CMakerFile::AddResult CMakerFile::AddPaper(const CPaperDefinition& definition) {
  if (!HoldsFile()) return AddResult::kAddFailed;
  return store_.Add(definition);
}

void CMakerFile::SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                                    const std::string& sourceSubfolder1, const std::string& sourceSubfolder2,
                                    UncopiedFileSink* uncopied) {
  writer_.SetAttachmentCopier(nullptr);
  writer_.SetAttachmentCopier(
      std::make_unique<CAttachmentCopier>(auxFolder1, auxFolder2, sourceSubfolder1, sourceSubfolder2, uncopied));
}

void CMakerFile::ReleaseAttachmentPaths() { writer_.SetAttachmentCopier(nullptr); }

CMakerFile::SaveResult CMakerFile::Save() {
  if (!HoldsFile()) return SaveResult::kSaveFailed;
  saved_.Forget();  // the file may change now; a successful save keeps it again
  MakerSavedState::Recording recording;
  const SaveResult result = writer_.Save(store_, makerFile_, recording);
  if (result == SaveResult::kSaved && makerFile_) saved_.Keep(std::move(recording));
  return result;
}

void CMakerFile::Close() {
  CloseQuietly(makerFile_);
  // The records the last save wrote stay, in file order, for the next open.
  saved_.KeepRecords(store_.ReleaseRecords());
  writer_.Discard();  // a new file that was never saved does not appear
  store_.Close();
}

MakerFileCode CMakerFile::FillFileEntry(CMakerFileEntry& entry) {
  entry.name = text::SplitPath(path_).name;
  if (!makerFile_ || !makerFile_->IsOpen()) return MakerFileCode::kSummaryReadFailed;
  // While the object is open, a saved state describes the file it holds.
  if (saved_.TakeSummary(entry)) return MakerFileCode::kOk;
  return ReadMakerSummary(*makerFile_, entry);
}

}  // namespace paperfiles
