// Windows-only checks of the backend against the system itself: the calendar
// arithmetic, the message pump, libraries, local time and what a replaced
// file keeps.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/file_time.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/message_pump.h"
#include "platform/win_constants.h"
#include "platform/win32/windows_api.h"
#include "support/test_folder.h"

namespace {

// A replaced maker file stays the same file to the system: the new content
// keeps the old one's attributes and, where the file system keeps a creation
// time (NTFS does; Wine on Linux files does not), its creation time
// (ReplaceFileA), as a move would not.
TEST(Win32ReplaceFile, NewContentKeepsTheReplacedFilesAttributesAndCreationTime) {
  testsupport::TestFolder folder;
  const std::string target = folder / "QMPLA1.QPL";
  testsupport::WriteFileText(target, "old");
  platform::FileTimes set = platform::GetFileTimes(target).ValueOr({});
  ASSERT_NE(set.lastWrite, 0u);
  set.creation -= 10'000'000ull * 86'400 * 400;  // some 400 days earlier
  ASSERT_TRUE(platform::SetFileTimes(target, set));
  ASSERT_TRUE(platform::SetFileAttributes(target, platform::kAttrHidden | platform::kAttrSystem));
  const platform::FileTimes before = platform::GetFileTimes(target).ValueOr({});
  ASSERT_NE(before.lastWrite, 0u);
  const bool keepsCreationTimes = before.creation == set.creation;
  ::Sleep(20);
  testsupport::WriteFileText(folder / "QMPLA1.QPL.new", "new content");

  ASSERT_TRUE(platform::ReplaceFile(folder / "QMPLA1.QPL.new", target));
  const uint32_t hiddenSystem = platform::kAttrHidden | platform::kAttrSystem;
  EXPECT_EQ(*platform::GetFileAttributes(target) & hiddenSystem, hiddenSystem);
  if (keepsCreationTimes) {
    const platform::Expected<platform::FileTimes> after = platform::GetFileTimes(target);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->creation, before.creation);
  }
  const testsupport::Bytes bytes = testsupport::ReadFileBytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new content");
  EXPECT_FALSE(testsupport::FileExists(folder / "QMPLA1.QPL.new"));
}

TEST(Win32Calendar, MatchesTheSystemsConversion) {
  const platform::SystemTime samples[] = {
      {1601, 1, 0, 1, 0, 0, 0, 0},      {1970, 1, 0, 1, 0, 0, 0, 0},     {1999, 12, 0, 31, 23, 59, 59, 999},
      {2000, 2, 0, 29, 12, 34, 56, 789}, {2024, 3, 0, 31, 1, 2, 3, 4},   {2100, 2, 0, 28, 0, 0, 0, 1},
      {9999, 12, 0, 31, 23, 59, 59, 999},
  };
  for (const platform::SystemTime& s : samples) {
    const SYSTEMTIME native = {s.year, s.month, 0, s.day, s.hour, s.minute, s.second, s.milliseconds};
    FILETIME expected;
    ASSERT_TRUE(::SystemTimeToFileTime(&native, &expected));
    platform::FileTime ours = 0;
    ASSERT_TRUE(platform::SystemTimeToFileTime(s, ours));
    EXPECT_EQ(ours, (static_cast<uint64_t>(expected.dwHighDateTime) << 32) | expected.dwLowDateTime) << s.year;

    SYSTEMTIME back;
    ASSERT_TRUE(::FileTimeToSystemTime(&expected, &back));
    platform::SystemTime oursBack;
    ASSERT_TRUE(platform::FileTimeToSystemTime(ours, oursBack));
    EXPECT_EQ(oursBack.dayOfWeek, back.wDayOfWeek) << s.year;
  }
}

TEST(Win32LocalTime, MatchesTheSystem) {
  const platform::FileTime utc = 133222222222220000ull;
  FILETIME in = {static_cast<DWORD>(utc & 0xFFFFFFFF), static_cast<DWORD>(utc >> 32)};
  FILETIME expected;
  ASSERT_TRUE(::FileTimeToLocalFileTime(&in, &expected));
  platform::FileTime local = 0;
  ASSERT_TRUE(platform::FileTimeToLocalFileTime(utc, local));
  EXPECT_EQ(local, (static_cast<uint64_t>(expected.dwHighDateTime) << 32) | expected.dwLowDateTime);
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) {
    ++*reinterpret_cast<int*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

TEST(Win32MessagePump, DispatchesEveryPendingMessage) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "PaperHelperPumpTest";
  ASSERT_NE(::RegisterClassA(&windowClass), 0);
  HWND window = ::CreateWindowExA(0, "PaperHelperPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  int received = 0;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(::PostMessageA(window, WM_APP + 7, 0, 0));

  platform::PumpPendingMessages();
  EXPECT_EQ(received, 3);
  MSG left;
  EXPECT_FALSE(::PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
  ::DestroyWindow(window);
  ::UnregisterClassA("PaperHelperPumpTest", windowClass.hInstance);
}

TEST(Win32Libraries, LoadLookUpAndFree) {
  platform::LibraryService& libraries = platform::Libraries();
  platform::LibraryHandle kernel = libraries.Load("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(reinterpret_cast<FARPROC>(libraries.GetProc(kernel, "GetTickCount")),
            ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetTickCount"));
  EXPECT_EQ(libraries.GetProc(kernel, "QMPL_GetQPLVersion"), nullptr);
  libraries.Free(kernel);
  EXPECT_EQ(libraries.GetProc(nullptr, "GetTickCount"), nullptr);
}

}  // namespace
