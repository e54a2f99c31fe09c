#pragma once
// The message boxes of the pre-flight checks as the user sees them, for the
// native checks on doubles and the Windows checks on the real registry,
// library and processes alike.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/win_constants.h"
#include "support/scripted_message_boxes.h"

namespace testsupport {

struct PreflightBox {
  std::string text;
  std::string caption;
  unsigned type;
};

inline const PreflightBox kHostRunningBox{
    "スティコラが起動中の時は，用紙情報を更新できません。\n"
    "そのまま継続する場合は，スティコラを終了させて，再試行を押してください。",
    "警告", platform::kMbRetryCancel};
inline const PreflightBox kDllInUseBox{
    "用紙情報を使用しているアプリケーションが起動していますので用紙情報を更新できません。\n"
    "そのまま継続する場合は，起動中のアプリケーションを終了させて，再試行を押してください。",
    "警告", platform::kMbRetryCancel};
inline const PreflightBox kNoDllBox{"この環境では使用できません。", "エラー", platform::kMbOk};
inline const PreflightBox kVersionBox{
    "この用紙情報は，現在インストールされている用紙情報追加ツールでは扱えないバージョンです。\n"
    "新しい用紙情報追加ツールを取得してください。",
    "エラー", platform::kMbOk};

// The index-th box shown was this one: text, caption and buttons.
inline testing::AssertionResult ShowedBox(const testsupport::ScriptedMessageBoxes& boxes, size_t index,
                                          const PreflightBox& box) {
  if (index >= boxes.Calls().size())
    return testing::AssertionFailure() << "only " << boxes.Calls().size() << " boxes were shown";
  const testsupport::MessageBoxCall& call = boxes.Calls()[index];
  if (call.text != box.text || call.caption != box.caption || call.type != box.type)
    return testing::AssertionFailure() << "box " << index << " was \"" << call.text << "\" / \"" << call.caption
                                       << "\" / type " << call.type;
  return testing::AssertionSuccess();
}

}  // namespace testsupport
