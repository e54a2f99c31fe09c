#pragma once
// The maker file's result codes: what its open and its summary answer. The
// update run logs them unchanged, with the file's path.
namespace paperfiles {

enum class [[nodiscard]] MakerFileCode : int {
  kOk = 0,
  // The open (CMakerFile::Open).
  kTooShort = 1002,
  kBadTag = 1003,
  kLoadFailed = 1004,
  kTempCopyReopenFailed = 1008,
  kNoTempCopyName = 1009,
  kOpenFailed = 1010,
  kLoadBufferNotObtained = 2011,
  // The summary (ReadMakerSummary, CMakerFile::FillFileEntry).
  kSummaryFileTooShort = 1005,
  kSummaryBadTag = 1006,
  kSummaryReadFailed = 1007,
  kSummaryBufferNotObtained = 2013,
};

}  // namespace paperfiles
