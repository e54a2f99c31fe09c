#include "update/history_manifest.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "platform/bounded_reader.h"
#include "platform/byte_writer.h"
#include "text/sjis.h"

namespace update {
namespace {

constexpr char kMagic[8] = {'Q', 'P', 'L', 'H', 'I', 'S', 'T', 1};
constexpr size_t kDigestSize = 32;
// Smallest size of each record: what a count is checked against.
constexpr uint64_t kRunMinimumSize = 1 + 1 + 8 + 4 + 1 + kDigestSize;
constexpr uint64_t kPaperMinimumSize = 1 + 4 + 4;
constexpr uint64_t kFileMinimumSize = 4 + 4 + 2 * (1 + 8 + kDigestSize);

void U64(platform::ByteWriter& out, uint64_t value) {
  out.U32(static_cast<uint32_t>(value));
  out.U32(static_cast<uint32_t>(value >> 32));
}

void Byte(platform::ByteWriter& out, uint8_t value) { out.Raw(&value, 1); }

void Digest(platform::ByteWriter& out, const std::optional<platform::FileDigest>& digest) {
  Byte(out, digest ? 1 : 0);
  const platform::FileDigest written = digest.value_or(platform::FileDigest{});
  U64(out, written.size);
  out.Raw(written.sha.data(), written.sha.size());
}

// Reads the fields one by one, remembering the first failure.
class FieldReader {
 public:
  explicit FieldReader(platform::BoundedReader& in) : in_(in) {}

  bool Ok() const { return ok_; }
  const std::string& Problem() const { return problem_; }
  void Fail(std::string why) {
    if (ok_) problem_ = std::move(why);
    ok_ = false;
  }
  // A read that the bytes cannot hold: cut short, or a length past the end.
  void Check(const platform::Status& read) {
    if (!read) Fail(read.Code() == platform::kErrorHandleEof ? "cut short" : "damaged (a count that cannot be)");
  }

  uint8_t Byte() {
    uint8_t value = 0;
    if (ok_) Check(in_.Bytes(&value, 1));
    return value;
  }
  uint32_t U32() {
    uint32_t value = 0;
    if (ok_) Check(in_.U32(value));
    return value;
  }
  uint64_t U64() {
    const uint64_t low = U32();
    return low | uint64_t{U32()} << 32;
  }
  int32_t Count(uint64_t minimumSize) {
    int32_t value = 0;
    if (ok_) Check(in_.Count(value, minimumSize));
    return value;
  }
  std::string Text() {
    std::string value;
    if (ok_) Check(in_.Text(value));
    return value;
  }
  bool Flag() {
    const uint8_t value = Byte();
    if (value > 1) Fail("damaged (a flag that is neither 0 nor 1)");
    return value == 1;
  }
  platform::Sha256Digest Sha() {
    platform::Sha256Digest value{};
    if (ok_) Check(in_.Bytes(value.data(), value.size()));
    return value;
  }
  std::optional<platform::FileDigest> Digest() {
    const bool there = Flag();
    platform::FileDigest digest;
    digest.size = U64();
    digest.sha = Sha();
    if (!there) return std::nullopt;
    return digest;
  }

 private:
  platform::BoundedReader& in_;
  bool ok_ = true;
  std::string problem_;
};

struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return text::CompareNoCase(a, b) < 0; }
};

bool IsFolderName(const std::string& name) { return name.empty() || text::IsPlainFileName(name); }

}  // namespace

uint64_t HistoryManifest::KeptBytes() const {
  uint64_t bytes = 0;
  for (const HistoryFile& file : files)
    if (file.before) bytes += file.before->size;
  return bytes;
}

std::string RelativePath(const HistoryFile& file) {
  return file.folder.empty() ? file.name : file.folder + "\\" + file.name;
}

std::vector<uint8_t> WriteManifest(const HistoryManifest& manifest) {
  platform::ByteWriter out;
  out.Raw(kMagic, sizeof kMagic);
  Byte(out, manifest.sealed ? 1 : 0);
  out.U32(manifest.number);
  out.I32(static_cast<int32_t>(manifest.runs.size()));
  for (const HistoryRun& run : manifest.runs) {
    Byte(out, static_cast<uint8_t>(run.kind));
    Byte(out, run.interrupted ? 1 : 0);
    U64(out, run.time);
    out.Text(run.package);
    Byte(out, run.packageDigest ? 1 : 0);
    const platform::Sha256Digest digest = run.packageDigest.value_or(platform::Sha256Digest{});
    out.Raw(digest.data(), digest.size());
  }
  out.I32(static_cast<int32_t>(manifest.papers.size()));
  for (const HistoryPaper& paper : manifest.papers) {
    Byte(out, static_cast<uint8_t>(paper.change));
    out.Text(paper.makerFile);
    out.Text(paper.paper);
  }
  out.I32(static_cast<int32_t>(manifest.files.size()));
  for (const HistoryFile& file : manifest.files) {
    out.Text(file.folder);
    out.Text(file.name);
    Digest(out, file.before);
    Digest(out, file.after);
  }
  std::vector<uint8_t> bytes = std::move(out.Bytes());
  const platform::Sha256Digest check = platform::Sha256Of(bytes.data(), bytes.size());
  bytes.insert(bytes.end(), check.begin(), check.end());
  return bytes;
}

ManifestReading ReadManifest(std::span<const uint8_t> bytes) {
  ManifestReading reading;
  try {
    if (bytes.size() < sizeof kMagic + kDigestSize) {
      reading.problem = "cut short";
      return reading;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
      reading.problem = "damaged (not a history manifest of this version)";
      return reading;
    }
    const std::span<const uint8_t> body = bytes.first(bytes.size() - kDigestSize);
    const platform::Sha256Digest check = platform::Sha256Of(body.data(), body.size());
    if (!std::equal(check.begin(), check.end(), bytes.end() - kDigestSize)) {
      reading.problem = "damaged or cut short (its SHA-256 does not match)";
      return reading;
    }
    platform::BoundedReader in(body, sizeof kMagic);
    FieldReader field(in);
    HistoryManifest manifest;
    manifest.sealed = field.Flag();
    manifest.number = field.U32();
    const int32_t runs = field.Count(kRunMinimumSize);
    for (int32_t i = 0; field.Ok() && i < runs; ++i) {
      HistoryRun run;
      const uint8_t kind = field.Byte();
      if (kind > static_cast<uint8_t>(HistoryRun::Kind::kRepair)) field.Fail("damaged (a run of no known kind)");
      run.kind = static_cast<HistoryRun::Kind>(kind);
      run.interrupted = field.Flag();
      run.time = field.U64();
      run.package = field.Text();
      const bool hasDigest = field.Flag();
      const platform::Sha256Digest digest = field.Sha();
      if (hasDigest) run.packageDigest = digest;
      manifest.runs.push_back(std::move(run));
    }
    const int32_t papers = field.Count(kPaperMinimumSize);
    for (int32_t i = 0; field.Ok() && i < papers; ++i) {
      HistoryPaper paper;
      const uint8_t change = field.Byte();
      if (change < 1 || change > 3) field.Fail("damaged (a paper change of no known kind)");
      paper.change = static_cast<HistoryPaper::Change>(change);
      paper.makerFile = field.Text();
      paper.paper = field.Text();
      manifest.papers.push_back(std::move(paper));
    }
    const int32_t files = field.Count(kFileMinimumSize);
    std::set<std::string, NoCase> named;
    for (int32_t i = 0; field.Ok() && i < files; ++i) {
      HistoryFile file;
      file.folder = field.Text();
      file.name = field.Text();
      file.before = field.Digest();
      file.after = field.Digest();
      if (!field.Ok()) break;
      // Every file it names must lie in the paper folder or one folder of it.
      if (!IsFolderName(file.folder) || !text::IsPlainFileName(file.name))
        field.Fail("damaged (a file name that leads out of the paper folder)");
      if (!file.before && !file.after) field.Fail("damaged (a file that was neither there before nor after)");
      if (!named.insert(RelativePath(file)).second) field.Fail("damaged (a file named twice)");
      manifest.files.push_back(std::move(file));
    }
    if (field.Ok() && in.Left() != 0) field.Fail("damaged (bytes after its end)");
    if (!field.Ok()) {
      reading.problem = field.Problem();
      return reading;
    }
    reading.manifest = std::move(manifest);
  } catch (const std::bad_alloc&) {
    reading.manifest.reset();
    reading.problem = "too large to be read in memory";
  }
  return reading;
}

}  // namespace update
