// The texts that name why a folder is refused for work files, the same in
// both backends.
#include <cstdio>

#include "platform/filesystem.h"

namespace platform {

std::string FolderProblemText(FolderProblem problem, const std::string& folder) {
  const char* format = nullptr;
  switch (problem) {
    case FolderProblem::kNone: return std::string();
    case FolderProblem::kUnavailable: format = "作業フォルダ %s が見つからず、作成もできません。"; break;
    case FolderProblem::kNotFolder: format = "作業フォルダ %s はフォルダではありません。"; break;
    case FolderProblem::kLink: format = "作業フォルダ %s はリンクなので使えません。"; break;
    case FolderProblem::kOtherOwner: format = "作業フォルダ %s は他のユーザーのものなので使えません。"; break;
    case FolderProblem::kWritableByOthers:
      format = "作業フォルダ %s は他のユーザーも書き込めるので使えません。";
      break;
  }
  const std::string shown = DisplayPath(folder);
  std::string text(shown.size() + 128, '\0');
  text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), format, shown.c_str())));
  return text;
}

}  // namespace platform
