#pragma once
// The answers of an update run's steps (CPaperUpdater), with the numbers the
// dialog and qpm have always seen.
namespace update {

// Begin's answer.
enum class [[nodiscard]] BeginResult : int {
  kReady = 0,    // the index was read and the updater is ready
  kNoIndex = 1,  // there was none: an empty one was created and the caller must not go on
  kFailed = -1,  // already reported
};

// The answer of SetSourceSubfolders and Finish: kFailed once something was
// reported.
enum class [[nodiscard]] UpdateResult : int { kFailed = 0, kSucceeded = 1 };

}  // namespace update
