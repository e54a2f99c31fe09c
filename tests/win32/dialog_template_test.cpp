// The two dialog templates as the program carries them: the dialog's own
// settings and every control in template (and tab) order, read from the
// resource itself.
#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include <commctrl.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

struct Control {
  int id;
  std::string className;  // upper case: the system compares class names so
  std::string text;       // "#131" for a resource ordinal
  short x, y, cx, cy;
  DWORD type;  // the control-kind bits (button or static type; 0 for others)
  DWORD style;
  bool operator==(const Control&) const = default;
};

void PrintTo(const Control& c, std::ostream* out) {
  *out << "{" << c.id << ", " << c.className << ", \"" << c.text << "\", " << c.x << "," << c.y << " " << c.cx << "x"
       << c.cy << ", type " << c.type << ", style 0x" << std::hex << c.style << std::dec << "}";
}

struct Template {
  int id;
  std::string caption;
  short cx, cy;
  DWORD style, exStyle;
  int fontPoints;
  std::string font;
  std::vector<Control> controls;
};

// Reads a template resource of this module (the tests link the program's
// resources).
class TemplateReader {
 public:
  explicit TemplateReader(int id) {
    HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found) return;
    at_ = static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
    end_ = at_ + ::SizeofResource(nullptr, found);
    begin_ = at_;
  }
  bool Found() const { return at_ != nullptr; }

  uint16_t Word() { return Take<uint16_t>(); }
  uint32_t Dword() { return Take<uint32_t>(); }
  short Short() { return Take<int16_t>(); }
  uint8_t Byte() { return Take<uint8_t>(); }

  // A string in code page 932, or "#n" for an ordinal, "" for none.
  std::string StringOrOrdinal() {
    if (Peek() == 0xFFFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    std::wstring wide;
    while (uint16_t c = Word()) wide.push_back(static_cast<wchar_t>(c));
    return ToCp932(wide);
  }
  void AlignDword() {
    while ((at_ - begin_) % 4 != 0) ++at_;
  }
  void Skip(size_t bytes) { at_ += bytes; }

 private:
  template <typename T>
  T Take() {
    T value{};
    if (at_ + sizeof(T) <= end_) std::memcpy(&value, at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  uint16_t Peek() const {
    uint16_t value = 0;
    if (at_ + 2 <= end_) std::memcpy(&value, at_, 2);
    return value;
  }
  static std::string ToCp932(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
  }

  const uint8_t* begin_ = nullptr;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// The class name of a control, in upper case; the system's predefined
// classes may be written as atoms.
std::string ClassName(std::string name) {
  if (name == "#128") return "BUTTON";
  if (name == "#130") return "STATIC";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

DWORD ControlType(const std::string& className, DWORD style) {
  if (className == "BUTTON") return style & BS_TYPEMASK;
  if (className == "STATIC") return style & SS_TYPEMASK;
  return 0;
}

// The dialog and its controls from the extended template of that id.
Template ReadTemplate(int id) {
  TemplateReader in(id);
  Template t{};
  t.id = id;
  if (!in.Found()) return t;
  EXPECT_EQ(in.Word(), 1) << "extended template version";
  EXPECT_EQ(in.Word(), 0xFFFF) << "extended template signature";
  in.Dword();  // help id
  t.exStyle = in.Dword();
  t.style = in.Dword();
  const int count = in.Word();
  in.Short();
  in.Short();
  t.cx = in.Short();
  t.cy = in.Short();
  EXPECT_EQ(in.StringOrOrdinal(), "") << "menu";
  EXPECT_EQ(in.StringOrOrdinal(), "") << "window class";
  t.caption = in.StringOrOrdinal();
  if (t.style & DS_SETFONT) {
    t.fontPoints = in.Word();
    in.Word();  // weight
    in.Byte();  // italic
    in.Byte();  // character set
    t.font = in.StringOrOrdinal();
  }
  for (int i = 0; i < count; ++i) {
    in.AlignDword();
    Control c{};
    in.Dword();  // help id
    in.Dword();  // extended style
    c.style = in.Dword();
    c.x = in.Short();
    c.y = in.Short();
    c.cx = in.Short();
    c.cy = in.Short();
    c.id = static_cast<int>(in.Dword());
    c.className = ClassName(in.StringOrOrdinal());
    c.text = in.StringOrOrdinal();
    in.Skip(in.Word());  // creation data
    c.type = ControlType(c.className, c.style);
    t.controls.push_back(c);
  }
  return t;
}

const std::string kButton = "BUTTON";
const std::string kStatic = "STATIC";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

const Template kExpected[] = {
    {IDD_PAPERHELPER_DIALOG,
     "QM用紙情報追加ツール",
     252,
     204,
     kDialogStyle | WS_VISIBLE,
     WS_EX_APPWINDOW,
     9,
     "ＭＳ Ｐゴシック",
     {
         {-1, kStatic, "用紙情報追加リスト(&P)", 8, 34, 76, 8, SS_LEFT, kChild | WS_GROUP | SS_LEFT},
         {IDC_LIST_PAPERS, "SYSLISTVIEW32", "List1", 8, 44, 176, 132, 0,
          kChild | LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDC_BUTTON_DELETE, kButton, "削除(&D)", 192, 140, 52, 16, BS_PUSHBUTTON, kChild | WS_TABSTOP},
         {IDC_BUTTON_RESTORE, kButton, "最初に戻す(&A)", 192, 160, 52, 16, BS_PUSHBUTTON, kChild | WS_TABSTOP},
         {IDC_STATIC_INTRO, kStatic, " 以下の用紙が追加され、ご利用できるようになります。", 23, 8, 222, 17, SS_LEFT,
          kChild | WS_GROUP | SS_LEFT},
         {IDC_PROGRESS_UPDATE, "MSCTLS_PROGRESS32", "Progress1", 8, 184, 236, 12, 0, kChild | WS_BORDER},
         {IDOK, kButton, "実行(&E)", 192, 44, 52, 16, BS_DEFPUSHBUTTON, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
         {IDCANCEL, kButton, "キャンセル", 192, 64, 52, 16, BS_PUSHBUTTON, kChild | WS_TABSTOP},
         {IDC_STATIC_PICTURE, kStatic, "#131", 8, 8, 15, 17, SS_BITMAP,
          kChild | SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZEIMAGE},
     }},
    {IDD_ABOUTBOX,
     "ﾊﾞｰｼﾞｮﾝ情報 VuriDede",
     217,
     55,
     kDialogStyle,
     0,
     9,
     "ＭＳ Ｐゴシック",
     {
         {-1, kStatic, "#128", 11, 17, 0, 0, SS_ICON, kChild | SS_ICON},  // sized by its icon
         {-1, kStatic, "用紙情報追加ﾂｰﾙ Version 1.0", 40, 10, 119, 8, SS_LEFT,
          kChild | SS_LEFT | SS_NOPREFIX},
         {-1, kStatic, "Stikora 用紙情報の追加", 40, 25, 119, 8, SS_LEFT, kChild | WS_GROUP | SS_LEFT},
         {IDOK, kButton, "OK", 178, 7, 32, 14, BS_DEFPUSHBUTTON, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
     }},
};

class DialogTemplate : public testing::TestWithParam<Template> {};

TEST_P(DialogTemplate, CarriesItsControlsInTabOrder) {
  const Template& expected = GetParam();
  const Template actual = ReadTemplate(expected.id);

  EXPECT_EQ(actual.caption, expected.caption);
  EXPECT_EQ(actual.cx, expected.cx);
  EXPECT_EQ(actual.cy, expected.cy);
  EXPECT_EQ(actual.style & ~static_cast<DWORD>(DS_3DLOOK), expected.style) << std::hex << actual.style;
  EXPECT_EQ(actual.exStyle, expected.exStyle);
  EXPECT_EQ(actual.fontPoints, expected.fontPoints);
  EXPECT_EQ(actual.font, expected.font);
  ASSERT_EQ(actual.controls.size(), expected.controls.size());
  for (size_t i = 0; i < expected.controls.size(); ++i) {
    Control got = actual.controls[i];
    // Only the style bits the template sets on purpose are compared.
    got.style &= expected.controls[i].style | WS_TABSTOP | WS_GROUP | WS_BORDER | LVS_TYPEMASK;
    EXPECT_EQ(got, expected.controls[i]) << "control " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogTemplate, testing::ValuesIn(kExpected),
                         [](const testing::TestParamInfo<Template>& p) {
                           return std::string(p.param.id == IDD_ABOUTBOX ? "Version" : "Main");
                         });

}  // namespace
