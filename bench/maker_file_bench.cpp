// One maker file's stay against the I/O floor it cannot beat.
//
// The maker file holds N papers with bodies of about 2 KiB, named P0000000,
// P0000002, ... (even numbers); N / 100 new papers with odd numbers, spread
// over the whole name range, are added. One run: Open, every AddPaper (each
// definition file opened and loaded), Save, Close, Open, FillFileEntry, Close.
//
// The floor is five sequential passes over a file of the maker file's size
// with 256 KiB blocks (read, write, read, write, read: loading into the
// temporary copy, writing back from it, and reading once more); the write
// back is flushed once, as the save's must be for the file to survive a
// crash (a floor that flushes nothing is one no crash-safe stay can reach).
// The stay moves the file four times (it is read into the temporary copy and
// written from it to its replacement, which is flushed); the open after the
// save and the summary take what the save kept in memory.
//
// Goals (release build, on a real disk, not tmpfs): the stay at most 1.5
// times the floor at 10,000 and at 100,000 papers, ten times the papers at
// most 10.5 times the time, peak resident memory under 64 MB. The ratios and
// the file system of the scratch folder are printed to stderr at the end.
// Benchmarks: BM_IoFloor/<papers>/real_time and
// BM_MakerFileStay/<papers>/real_time for 10000 and 100000 papers; the
// stay's counters hold peak_rss_MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paperfiles/definition_writer.h"
#include "paperfiles/maker_file.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/paper_definition.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/little_endian.h"
#include "bench_report.h"

namespace {

constexpr uint32_t kBodyPadding = 1900;  // bodies of about 2 KiB
constexpr size_t kBlock = 256 * 1024;

std::string PaperName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "P%07d", number);
  return name;
}

std::string Body(int number) {
  paperfiles::PaperBodyFields fields;
  fields.paperName = PaperName(number);
  fields.makerName = "maker";
  fields.makerId = 1;
  fields.categoryName = "category";
  fields.categoryId = number % 7;
  fields.tally = 1;
  fields.paddingSize = kBodyPadding;
  return paperfiles::BuildPaperBody(fields);
}

void PutU32(platform::File& file, uint32_t value) {
  uint8_t field[4];
  platform::WriteU32LE(field, value);
  benchreport::Must(file.Write(field, 4));
}

// Writes the maker file record by record, so that the set-up itself stays
// small in memory.
void WriteMakerFile(const std::string& path, int papers) {
  std::vector<uint32_t> offsets{0};
  for (int i = 0; i < papers; ++i) offsets.push_back(offsets.back() + 16 + static_cast<uint32_t>(Body(2 * i).size()));
  const auto total = static_cast<uint32_t>(paperfiles::MakerFilePrefixSize(static_cast<uint64_t>(papers)) + offsets.back());
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 1, 1, paperfiles::kMakerFileTag);
  platform::WriteU32LE(header.data() + paperfiles::kHeaderSizeFieldOffset, total);
  paperfiles::VersionStamp stamp;
  paperfiles::MakeVersionStamp(stamp);

  platform::File file;
  benchreport::Must(file.Open(path, platform::OpenMode::kCreate));
  benchreport::Must(file.Write(header.data(), header.size()));
  PutU32(file, total);
  benchreport::Must(file.Write(stamp.data(), stamp.size()));
  PutU32(file, static_cast<uint32_t>(papers));
  std::string block;
  for (const uint32_t offset : offsets) {
    uint8_t field[4];
    platform::WriteU32LE(field, offset);
    block.append(reinterpret_cast<const char*>(field), 4);
  }
  const paperfiles::VersionStamp version = paperfiles::MakePaperVersion(1, 0);
  for (int i = 0; i < papers; ++i) {
    const std::string body = Body(2 * i);
    block.append(version.begin(), version.end());
    uint8_t field[8];
    platform::WriteU32LE(field, 0);
    platform::WriteU32LE(field + 4, static_cast<uint32_t>(body.size()));
    block.append(reinterpret_cast<const char*>(field), 8);
    block += body;
    if (block.size() >= kBlock) {
      benchreport::Must(file.Write(block.data(), block.size()));
      block.clear();
    }
  }
  benchreport::Must(file.Write(block.data(), block.size()));
  benchreport::Must(file.Close());
}

struct Setup {
  std::string folder;
  std::string pristine;
  std::string makerPath;
  std::vector<std::string> definitions;
  uint64_t makerSize = 0;
};

Setup& Prepare(int papers) {
  static int preparedFor = -1;
  static Setup setup;
  if (preparedFor == papers) return setup;
  setup = Setup{};
  setup.folder = platform::GetTempPath() + "maker_bench_" + std::to_string(papers);
  (void)platform::CreateDirectory(setup.folder);  // there already from an earlier run
  setup.pristine = setup.folder + "\\pristine.qpl";
  setup.makerPath = setup.folder + "\\QMPLA1.QPL";
  WriteMakerFile(setup.pristine, papers);
  const int added = papers / 100;
  for (int k = 0; k < added; ++k) {
    // Odd numbers spread evenly over the loaded names.
    const int number = 2 * (k * (papers / added)) + 1;
    const std::string path = setup.folder + "\\" + PaperName(number) + ".qps";
    const std::string bytes = paperfiles::BuildDefinitionFile(Body(number), paperfiles::MakePaperVersion(1, 0));
    platform::File file;
    benchreport::Must(file.Open(path, platform::OpenMode::kCreate));
    benchreport::Must(file.Write(bytes.data(), bytes.size()));
    benchreport::Must(file.Close());
    setup.definitions.push_back(path);
  }
  platform::File probe;
  benchreport::Must(probe.Open(setup.pristine, platform::OpenMode::kRead));
  setup.makerSize = benchreport::Must(probe.Length());
  benchreport::Must(probe.Close());
  preparedFor = papers;
  return setup;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_MakerFileStay(benchmark::State& state) {
  Setup& setup = Prepare(static_cast<int>(state.range(0)));
  int64_t papersWritten = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!platform::CopyFile(setup.pristine, setup.makerPath)) state.SkipWithError("copy failed");
    benchreport::SettleDisk();
    state.ResumeTiming();

    paperfiles::CMakerFile maker(setup.makerPath, 0);
    if (maker.Open() != paperfiles::MakerFileCode::kOk) state.SkipWithError("open failed");
    for (const std::string& path : setup.definitions) {
      paperfiles::CPaperDefinition definition(path);
      if (definition.Open() != paperfiles::CPaperDefinition::OpenResult::kLoaded)
        state.SkipWithError("definition not loaded");
      if (maker.AddPaper(definition) != paperfiles::CMakerFile::AddResult::kAdded) state.SkipWithError("paper not added");
      definition.Close();
    }
    if (maker.Save() != paperfiles::CMakerFile::SaveResult::kSaved) state.SkipWithError("save failed");
    maker.Close();
    if (maker.Open() != paperfiles::MakerFileCode::kOk) state.SkipWithError("re-open failed");
    paperfiles::CMakerFileEntry entry;
    if (maker.FillFileEntry(entry) != paperfiles::MakerFileCode::kOk) state.SkipWithError("summary failed");
    papersWritten = static_cast<int64_t>(entry.paperEntries.size());
    maker.Close();
  }
  state.counters["papers_written"] = static_cast<double>(papersWritten);
  state.counters["file_MB"] = static_cast<double>(setup.makerSize) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = PeakMegabytes();
}

void ReadWhole(const std::string& path, std::vector<char>& block) {
  platform::File file;
  benchreport::Must(file.Open(path, platform::OpenMode::kRead));
  while (benchreport::Must(file.Read(block.data(), block.size())) > 0) {
  }
  benchreport::Must(file.Close());
}

enum class Flush { kNo, kYes };

void Copy(const std::string& from, const std::string& to, std::vector<char>& block, Flush flush = Flush::kNo) {
  platform::File source;
  benchreport::Must(source.Open(from, platform::OpenMode::kRead));
  platform::File target;
  benchreport::Must(target.Open(to, platform::OpenMode::kCreate));
  for (size_t n; (n = benchreport::Must(source.Read(block.data(), block.size()))) > 0;)
    benchreport::Must(target.Write(block.data(), n));
  if (flush == Flush::kYes) benchreport::Must(target.Flush());
  benchreport::Must(target.Close());
  benchreport::Must(source.Close());
}

// Five passes: read + write (a copy), read + write (back, flushed once, as a
// save that survives a crash must be), read.
void BM_IoFloor(benchmark::State& state) {
  Setup& setup = Prepare(static_cast<int>(state.range(0)));
  std::vector<char> block(kBlock);
  const std::string scratch = setup.folder + "\\scratch";
  for (auto _ : state) {
    state.PauseTiming();
    if (!platform::CopyFile(setup.pristine, setup.makerPath)) state.SkipWithError("copy failed");
    benchreport::SettleDisk();
    state.ResumeTiming();
    Copy(setup.makerPath, scratch, block);
    Copy(scratch, setup.makerPath, block, Flush::kYes);
    ReadWhole(setup.makerPath, block);
  }
  (void)platform::DeleteFile(scratch);  // a leftover is overwritten next time
  state.counters["file_MB"] = static_cast<double>(setup.makerSize) / (1024.0 * 1024.0);
}

BENCHMARK(BM_IoFloor)->ArgsProduct({{10000, 100000}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakerFileStay)->ArgsProduct({{10000, 100000}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchreport::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fprintf(stderr, "scratch folder file system: %s\n", benchreport::ScratchFileSystem().c_str());
  const double small = reporter.Time("BM_MakerFileStay/10000/real_time");
  const double large = reporter.Time("BM_MakerFileStay/100000/real_time");
  benchreport::PrintRatio("stay / I/O floor at 10,000 papers", small, reporter.Time("BM_IoFloor/10000/real_time"), 1.5);
  benchreport::PrintRatio("stay / I/O floor at 100,000 papers", large, reporter.Time("BM_IoFloor/100000/real_time"),
                          1.5);
  benchreport::PrintRatio("stay at 100,000 / stay at 10,000 papers", large, small, 10.5);
  const double peak = reporter.Counter("BM_MakerFileStay/100000/real_time", "peak_rss_MB");
  if (peak > 0) std::fprintf(stderr, "peak RSS = %.1f MB (goal: under 64 MB)%s\n", peak, peak < 64 ? "" : "  MISSED");
  benchmark::Shutdown();
  return 0;
}
