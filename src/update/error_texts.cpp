#include "update/error_texts.h"

namespace update {
namespace {

struct Row {
  int first;  // the row covers the codes first ... last
  int last;
  int alsoCode;  // a second code sharing the row, or 0
  ErrorTexts texts;
};

// Note the remedies of 1011 ("されてないか") and 1014 ("されていないか"): they
// differ by one character on purpose. Commas are the full-width "，".
constexpr Row kRows[] = {
    {1001, 1001, 0,
     {"QMPLHEAD.QPL作成時に失敗しました。", "QMPLHEAD.QPLが壊れている可能性があります。削除してやり直してください。"}},
    {1002, 1002, 1005, {"ファイル形式が異なります。", "ファイルが壊れている可能性があります。"}},
    {1003, 1003, 1006, {"使用できない用紙情報です。", "環境から削除しておいてください。"}},
    {1004, 1004, 1007, {"読込に失敗しました。", "ファイルが壊れている可能性があります。"}},
    {1008, 1009, 0,
     {"テンポラリファイルがオープンできません。",
      "WindowsのTempフォルダ内のQPLTEMP*に該当するファイルを削除してください。"}},
    {1010, 1010, 0,
     {"QPL情報ファイルがオープンできません。",
      "ファイルが読込専用に設定，または不正にアクセスされてないか確認してください。"}},
    {1011, 1011, 0,
     {"QPL情報ファイル作成に失敗しました。", "QPL情報ファイルが不正にアクセスされてないか確認してください。"}},
    {1012, 1012, 0,
     {"QPLファイルじゃないファイルがアップデートに選択されています。", "QPLファイルを選択するようにしてください。"}},
    {1013, 1013, 0, {"QPLヘッダファイルがアップデートに選択されています。", "アップデートの対象になりません。"}},
    {1014, 1014, 0,
     {"QPL情報ファイル作成に失敗しました。",
      "QPL情報ファイル，QPLTEMP*ファイルが不正にアクセスされていないか確認してください。"}},
    {1015, 1015, 0,
     {"QMPLHEAD.QPLがオープンできません。",
      "QMPLHEAD.QPLが読込専用に設定，または不正にアクセスされてないか確認してください。"}},
    {1016, 1016, 0,
     {"用紙情報が大きすぎます。", "パッケージが壊れている可能性があります。入手し直してください。"}},
    {2001, 2016, 0, {"メモリ確保に失敗しました。", "他のアプリケーションを終了し，再度実行してください。"}},
};

}  // namespace

std::optional<ErrorTexts> ErrorTextTable::Find(int code) {
  for (const Row& row : kRows) {
    if ((code >= row.first && code <= row.last) || (row.alsoCode != 0 && code == row.alsoCode)) return row.texts;
  }
  return std::nullopt;
}

}  // namespace update
