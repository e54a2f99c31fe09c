// What the built VURIDEDE.EXE declares about itself: the run level of its
// manifest, as Wine's activation contexts read it, and the version resource,
// which comes from the project's one version number.
#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include <string>
#include <vector>

#include "support/win32/build_machine_path.h"

namespace {

using testsupport::WindowsPath;

const std::string kProgram = WindowsPath(VURIDEDE_EXE);

// No requested run level: like the older 32-bit host, the program runs with
// file and registry virtualisation, so both see the same paper files.
TEST(ProgramResources, TheManifestRequestsNoRunLevel) {
  ACTCTXA context{};
  context.cbSize = sizeof(context);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = kProgram.c_str();
  context.lpResourceName = MAKEINTRESOURCEA(1);  // the process's own manifest
  HANDLE handle = ::CreateActCtxA(&context);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "the manifest does not load: " << ::GetLastError();

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  level.RunLevel = ACTCTX_RUN_LEVEL_NUMBERS;
  ASSERT_TRUE(::QueryActCtxW(0, handle, nullptr, RunlevelInformationInActivationContext, &level, sizeof(level),
                             nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_UNSPECIFIED);
  ::ReleaseActCtx(handle);
}

TEST(ProgramResources, TheVersionResourceCarriesTheProjectsVersion) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(kProgram.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoA(kProgram.c_str(), 0, size, info.data()));

  char* text = nullptr;
  UINT length = 0;
  for (const char* value : {"FileVersion", "ProductVersion"}) {
    const std::string query = std::string("\\StringFileInfo\\041104b0\\") + value;
    ASSERT_TRUE(::VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << value;
    EXPECT_STREQ(text, PAPERHELPER_VERSION) << value;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, PAPERHELPER_VERSION);
}

}  // namespace
