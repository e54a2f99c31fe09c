// A whole update run against the I/O floor it cannot beat.
//
// The paper folder holds the 21 maker files of the maker table, 5,000 papers
// each, and an index that lists them all. One run applies 1,000 definitions
// grouped by maker file (about 48 per file, each a new paper that sorts into
// the middle of its file), with empty targets so that every paper is placed
// through the index.
//
// The floor does, with plain 256 KiB block copies, the least file traffic of
// a run that cannot lose a file: the index read once, each definition read
// once, per maker file one stay (read it into a temporary copy, write the
// same bytes from that copy to a replacement beside it, flush the
// replacement and put it in the file's place), and the index written the
// same way; the folder is flushed once, by the index's replace. So it writes
// the bytes the run writes, flushes each replaced file once and the folder
// once.
//
// The same run again with the paper folder's history kept (each replaced
// maker file and the index kept under a second name in the run's entry, and
// the SHA-256 of every file before and after in its manifest), as every run
// keeps it: the history goes with each iteration's fresh files, as a user's
// does, within its default limits.
//
// Goals (release build, on a real disk, not tmpfs): the run at most 1.5 times
// the floor, with its history too; and the run with its history at most 1.15
// times the run without. All are measured in the same process; the ratios
// and the file system of the scratch folder are printed to stderr at the
// end. Benchmarks: BM_IoFloor/iterations:5 (the floor), BM_UpdateRun/
// iterations:5 (the run without a history) and BM_UpdateRunWithHistory/
// iterations:5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paperfiles/definition_writer.h"
#include "paperfiles/index_records.h"
#include "paperfiles/maker_table.h"
#include "paperfiles/paper_index.h"
#include "platform/process_slots.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "update/history_store.h"
#include "update/paper_updater.h"
#include "bench_report.h"

namespace {

constexpr int kPapersPerMakerFile = 5000;
constexpr int kPapersApplied = 1000;
constexpr uint32_t kBodyPadding = 900;  // bodies of about 1 KiB
constexpr size_t kCopyBlock = 256 * 1024;

std::string PaperName(int file, int number, const char* suffix = "") {
  char name[32];
  std::snprintf(name, sizeof name, "P%02d-%05d%s", file, number, suffix);
  return name;
}

std::string Body(const std::string& paperName, const paperfiles::MakerTableRow& row, int32_t makerId) {
  paperfiles::PaperBodyFields fields;
  fields.paperName = paperName;
  fields.makerName = row.makerName;
  fields.makerId = makerId;
  fields.categoryName = "category";
  fields.categoryId = 1;
  fields.tally = 1;
  fields.paddingSize = kBodyPadding;
  return paperfiles::BuildPaperBody(fields);
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  platform::File file;
  benchreport::Must(file.Open(path, platform::OpenMode::kCreate));
  benchreport::Must(file.Write(bytes.data(), bytes.size()));
  benchreport::Must(file.Close());
}

// The scratch folders and the bytes that every iteration starts from.
struct Workload {
  std::string root;
  std::string paper;
  std::string work;
  std::vector<std::string> makerFileNames;
  std::map<std::string, std::string> startFiles;  // paper-folder file name -> bytes
  std::vector<std::string> definitions;           // grouped by maker file

  Workload() {
    const std::string temp = platform::GetTempPath();
    root = benchreport::Must(platform::GetTempFileName(temp, "upb", 0));
    (void)platform::DeleteFile(root);
    (void)platform::CreateDirectory(root);
    paper = root + "\\Paper";
    work = root + "\\work";
    (void)platform::CreateDirectory(paper);
    (void)platform::CreateDirectory(work);
    (void)platform::CreateDirectory(root + "\\temp");
    platform::CurrentProcessSlots().tempFolder = root + "\\temp\\";

    paperfiles::IndexModel index;
    (void)index.SetAuxNames(std::string("emf"), std::string("jpg"));
    index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(1, "category"));
    const paperfiles::MakerTableRow* table = paperfiles::MakerTable();
    for (int f = 0; f < paperfiles::kMakerTableRows; ++f) {
      const paperfiles::MakerTableRow& row = table[f];
      makerFileNames.push_back(row.fileName);
      std::vector<paperfiles::MakerFileRecord> records;
      auto fileEntry = std::make_unique<paperfiles::CMakerFileEntry>();
      fileEntry->name = row.fileName;
      for (int p = 0; p < kPapersPerMakerFile; ++p) {
        const std::string name = PaperName(f, p * 2);
        records.push_back({paperfiles::MakePaperVersion(1, 4), 0, Body(name, row, f + 1)});
        auto paperEntry = std::make_unique<paperfiles::CPaperEntry>();
        paperEntry->name = name;
        paperEntry->bodySize = static_cast<uint32_t>(records.back().body.size());
        paperEntry->recordNumber = p;
        fileEntry->paperEntries.push_back(std::move(paperEntry));
      }
      startFiles[row.fileName] = paperfiles::BuildMakerFile(records);
      auto makerEntry = std::make_unique<paperfiles::CMakerEntry>();
      makerEntry->name = row.makerName;
      makerEntry->makerId = f + 1;
      makerEntry->fileEntries.push_back(std::move(fileEntry));
      index.AddMakerEntry(std::move(makerEntry));
    }
    const auto image = paperfiles::BuildIndexImage(index);
    startFiles[update::kPaperIndexName] = std::string(image->begin(), image->end());

    // New papers, grouped by maker file, each sorting between two old ones.
    for (int n = 0; n < kPapersApplied; ++n) {
      const int f = n * paperfiles::kMakerTableRows / kPapersApplied;
      const std::string name = PaperName(f, 2 * (n * 97 % kPapersPerMakerFile) + 1);
      const std::string path = work + "\\d" + std::to_string(n) + ".qps";
      WriteWhole(path, paperfiles::BuildDefinitionFile(Body(name, table[f], f + 1),
                                                       paperfiles::MakePaperVersion(1, 4)));
      definitions.push_back(path);
    }
  }

  ~Workload() {
    platform::CurrentProcessSlots().tempFolder.clear();
    for (const std::string& folder : {paper, work, root + "\\temp"}) RemoveFolder(folder);
    (void)platform::RemoveDirectory(root);
  }

  // A folder with everything in it (the paper folder holds its history's).
  static void RemoveFolder(const std::string& folder) {
    for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*.*")) {
      if (entry.attributes & platform::kAttrDirectory)
        RemoveFolder(folder + "\\" + entry.name);
      else
        (void)platform::DeleteFile(folder + "\\" + entry.name);
    }
    (void)platform::RemoveDirectory(folder);
  }

  void Reset() const {
    for (const auto& [name, bytes] : startFiles) WriteWhole(paper + "\\" + name, bytes);
  }
};

const Workload& TheWorkload() {
  static const Workload workload;
  return workload;
}

// Whether the newest entry of the history is sealed and covers every maker
// file and the index (untimed).
bool KeptTheRun(const Workload& workload) {
  const std::optional<std::string> history = update::FindHistoryFolder(workload.paper);
  if (!history) return false;
  const std::vector<update::HistoryEntry> entries = update::ReadHistoryEntries(*history);
  return !entries.empty() && entries.front().state == update::HistoryEntry::State::kSealed &&
         entries.front().manifest->files.size() == workload.startFiles.size();
}

void UpdateRuns(benchmark::State& state, update::HistoryLimits limits) {
  const Workload& workload = TheWorkload();
  for (auto _ : state) {
    state.PauseTiming();
    workload.Reset();
    benchreport::SettleDisk();
    state.ResumeTiming();
    update::CPaperUpdater updater(nullptr, limits);
    if (updater.Begin(workload.paper) != update::BeginResult::kReady) {
      state.SkipWithError("Begin failed");
      break;
    }
    (void)updater.SetSourceSubfolders(std::string(), std::string());
    int added = 0;
    for (const std::string& definition : workload.definitions)
      added += updater.Apply(definition, "") == paperfiles::CMakerFile::AddResult::kAdded ? 1 : 0;
    if (updater.Finish() != update::UpdateResult::kSucceeded || added != kPapersApplied) {
      state.SkipWithError("the run did not add every paper");
      break;
    }
    if (!limits.KeepsNothing() && !KeptTheRun(workload)) {
      state.SkipWithError("the run's history entry is not sealed with every file it replaced");
      break;
    }
  }
}

void BM_UpdateRun(benchmark::State& state) { UpdateRuns(state, update::HistoryLimits{.runs = 0}); }
void BM_UpdateRunWithHistory(benchmark::State& state) { UpdateRuns(state, update::HistoryLimits{}); }

// Block copy through the platform layer; the destination is written in place.
uint64_t CopyFile(const std::string& from, const std::string& to, platform::OpenMode toMode, std::vector<char>& block) {
  platform::File in;
  benchreport::Must(in.Open(from, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  platform::File out;
  benchreport::Must(out.Open(to, toMode, platform::ShareMode::kExclusive));
  uint64_t total = 0;
  for (size_t n; (n = benchreport::Must(in.Read(block.data(), block.size()))) > 0; total += n)
    benchreport::Must(out.Write(block.data(), n));
  benchreport::Must(out.Close());
  benchreport::Must(in.Close());
  return total;
}

uint64_t ReadFile(const std::string& path, std::vector<char>& block) {
  platform::File in;
  benchreport::Must(in.Open(path, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  uint64_t total = 0;
  for (size_t n; (n = benchreport::Must(in.Read(block.data(), block.size()))) > 0;) total += n;
  benchreport::Must(in.Close());
  return total;
}

// Writes from's bytes to a replacement beside target, flushes it and puts it
// in target's place; the folder is flushed only with kNow.
uint64_t ReplaceWithCopy(const std::string& from, const std::string& target, platform::FolderFlush folderFlush,
                         std::vector<char>& block) {
  const std::string replacement = target + ".floor";
  platform::File in;
  benchreport::Must(in.Open(from, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  platform::File out;
  benchreport::Must(out.Open(replacement, platform::OpenMode::kCreate, platform::ShareMode::kExclusive));
  uint64_t total = 0;
  for (size_t n; (n = benchreport::Must(in.Read(block.data(), block.size()))) > 0; total += n)
    benchreport::Must(out.Write(block.data(), n));
  benchreport::Must(out.Flush());
  benchreport::Must(out.Close());
  benchreport::Must(in.Close());
  benchreport::Must(platform::ReplaceFile(replacement, target, folderFlush));
  return total;
}

void BM_IoFloor(benchmark::State& state) {
  const Workload& workload = TheWorkload();
  std::vector<char> block(kCopyBlock);
  const std::string indexPath = workload.paper + "\\" + update::kPaperIndexName;
  const std::string tempCopy = workload.root + "\\temp\\floorTemp";
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    workload.Reset();
    benchreport::SettleDisk();
    state.ResumeTiming();
    bytes += ReadFile(indexPath, block);
    for (const std::string& definition : workload.definitions) bytes += ReadFile(definition, block);
    for (const std::string& name : workload.makerFileNames) {
      const std::string path = workload.paper + "\\" + name;
      bytes += CopyFile(path, tempCopy, platform::OpenMode::kCreate, block);                 // open: into the copy
      bytes += ReplaceWithCopy(tempCopy, path, platform::FolderFlush::kLater, block);        // save
      (void)platform::DeleteFile(tempCopy);  // made afresh for the next file
    }
    bytes += ReplaceWithCopy(indexPath, indexPath, platform::FolderFlush::kNow, block);  // the index, and the folder
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(BM_IoFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateRunWithHistory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchreport::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fprintf(stderr, "scratch folder file system: %s\n", benchreport::ScratchFileSystem().c_str());
  const double run = reporter.Time("BM_UpdateRun/iterations:5");
  const double withHistory = reporter.Time("BM_UpdateRunWithHistory/iterations:5");
  const double floor = reporter.Time("BM_IoFloor/iterations:5");
  benchreport::PrintRatio("update run / I/O floor", run, floor, 1.5);
  benchreport::PrintRatio("update run with its history / I/O floor", withHistory, floor, 1.5);
  benchreport::PrintRatio("update run with its history / without", withHistory, run, 1.15);
  benchmark::Shutdown();
  return 0;
}
