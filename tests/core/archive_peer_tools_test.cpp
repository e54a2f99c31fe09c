// Our encoder's archives must expand byte for byte with other LHA readers:
// lhasa and 7-Zip (skipped when a tool is not installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/lha_encoder.h"
#include "platform/posix/native_path.h"
#include "support/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes Mixed() {
  Bytes out;
  uint32_t state = 1;
  while (out.size() < 120000) {
    state = state * 1103515245u + 12345u;
    const size_t run = 1 + (state >> 20) % 400;
    if ((state >> 8) % 3 == 0) {
      for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>(state >> (i % 24)));
    } else if (out.size() > 9000) {
      const size_t from = out.size() - 1 - (state >> 4) % 8191;
      for (size_t i = 0; i < run; ++i) out.push_back(out[from + i]);
    } else {
      for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>("paper label 宛名 "[i % 16]));
    }
  }
  return out;
}

struct ToolCase {
  const char* tool;
  const char* command;  // {dir} is the folder, the archive is {dir}/a.lzh
  archive::LhaMethod method;
};

class PeerTool : public testing::TestWithParam<ToolCase> {};

std::string CaseName(const testing::TestParamInfo<ToolCase>& info) {
  const char* method = info.param.method == archive::LhaMethod::kLh0   ? "lh0"
                       : info.param.method == archive::LhaMethod::kLh4 ? "lh4"
                                                                       : "lh5";
  return std::string(info.param.tool) + "_" + method;
}

TEST_P(PeerTool, ExpandsOurArchiveExactly) {
  if (!HaveTool(GetParam().tool)) GTEST_SKIP() << GetParam().tool << " is not installed";
  testsupport::TestFolder folder;
  const Bytes data = Mixed();
  testsupport::WriteFileBytes(folder / "a.lzh", archive::EncodeLhaArchive(data, {"data.bin", 0x5A210000, GetParam().method}));
  std::string command = GetParam().command;
  const std::string dir = platform::posix::ToNativePath(folder.Path());
  for (size_t at = command.find("{dir}"); at != std::string::npos; at = command.find("{dir}")) command.replace(at, 5, dir);
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  EXPECT_TRUE(testsupport::ReadFileBytes(folder / "out\\data.bin") == data);
}

INSTANTIATE_TEST_SUITE_P(Archive, PeerTool,
                         testing::Values(ToolCase{"lhasa", "mkdir {dir}/out && lhasa xqfw={dir}/out {dir}/a.lzh", archive::LhaMethod::kLh5},
                                         ToolCase{"lhasa", "mkdir {dir}/out && lhasa xqfw={dir}/out {dir}/a.lzh", archive::LhaMethod::kLh4},
                                         ToolCase{"lhasa", "mkdir {dir}/out && lhasa xqfw={dir}/out {dir}/a.lzh", archive::LhaMethod::kLh0},
                                         ToolCase{"7z", "7z x -y -o{dir}/out {dir}/a.lzh", archive::LhaMethod::kLh5},
                                         ToolCase{"7z", "7z x -y -o{dir}/out {dir}/a.lzh", archive::LhaMethod::kLh4},
                                         ToolCase{"7z", "7z x -y -o{dir}/out {dir}/a.lzh", archive::LhaMethod::kLh0}),
                         CaseName);

}  // namespace
