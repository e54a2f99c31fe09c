#include "paperfiles/maker_table.h"

#include "text/sjis.h"

namespace paperfiles {
namespace {

// "ＮＥＣ" is in full-width letters, as the maker names of the definitions are.
constexpr MakerTableRow kRows[kMakerTableRows] = {
    {"エイブリィマクセル", "QMPLAM.QPL"},
    {"エーワン", "QMPLA1.QPL"},
    {"エレコム", "QMPLEC.QPL"},
    {"コクヨ", "QMPLKO.QPL"},
    {"サンワサプライ", "QMPLSS.QPL"},
    {"ナナクリエイト", "QMPLNC.QPL"},
    {"ヒサゴ", "QMPLHS.QPL"},
    {"ニチバン", "QMPLNB.QPL"},
    {"ライオン事務器", "QMPLLJ.QPL"},
    {"ロアス", "QMPLLO.QPL"},
    {"ナカバヤシ", "QMPLNK.QPL"},
    {"エプソン", "QMPLEP.QPL"},
    {"キャノン", "QMPLCA.QPL"},
    {"アルプス電気", "QMPLAL.QPL"},
    {"ソニー", "QMPLSO.QPL"},
    {"富士通", "QMPLFU.QPL"},
    {"シャープ", "QMPLSH.QPL"},
    {"ＮＥＣ", "QMPLNE.QPL"},
    {"東芝", "QMPLTO.QPL"},
    {"プリピタ", "QMPLPP.QPL"},
    {"定型", "QMPLFM.QPL"},
};

}  // namespace

const MakerTableRow* MakerTable() { return kRows; }

std::string MakerFileFromTable(std::string_view makerName) {
  for (const MakerTableRow& row : kRows) {
    if (text::EqualsNoCase(makerName, row.makerName)) return row.fileName;
  }
  return {};
}

const MakerTableRow* MakerTableRowForFile(std::string_view fileName) {
  for (const MakerTableRow& row : kRows) {
    if (text::EqualsNoCase(fileName, row.fileName)) return &row;
  }
  return nullptr;
}

}  // namespace paperfiles
