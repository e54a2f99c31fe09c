#include "file_summary.h"

#include <cstdio>

#include "console.h"
#include "input_checks.h"
#include "package_access.h"
#include "package/package_layout.h"
#include "package/paper_package.h"
#include "paperfiles/file_header.h"
#include "paperfiles/file_kind.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "paperfiles/paper_index.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/little_endian.h"

namespace qpm {
namespace {

using nlohmann::json;

// The first bytes of the file (fewer when it is shorter).
platform::Expected<std::vector<uint8_t>> ReadPrefix(platform::File& file, size_t count) {
  std::vector<uint8_t> bytes(count);
  const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
  if (!read) return read.Error();
  bytes.resize(*read);
  return bytes;
}

std::string Hex2(uint8_t v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", v);
  return text;
}

json HeaderJson(const std::vector<uint8_t>& b) {
  const auto* tag = reinterpret_cast<const char*>(b.data());
  return {{"tag", JsonText(std::string(tag, strnlen(tag, paperfiles::kHeaderTagSize)))},
          {"first_number", platform::ReadU16LE(&b[paperfiles::kHeaderFirstNumberOffset])},
          {"second_number", b[paperfiles::kHeaderSecondNumberOffset]},
          {"date_yymmdd", Hex2(b[paperfiles::kHeaderYearOffset]) + "-" + Hex2(b[paperfiles::kHeaderMonthOffset]) + "-" +
                              Hex2(b[paperfiles::kHeaderDayOffset])},
          {"size_field", platform::ReadU32LE(&b[paperfiles::kHeaderSizeFieldOffset])}};
}

json StampJson(const uint8_t* stamp) {
  const paperfiles::StampFields f = paperfiles::ReadStamp(stamp);
  return {{"major", f.major}, {"minor", f.minor}, {"second_major", f.secondMajor}, {"second_minor", f.secondMinor}};
}

json MemberJson(const package::CPackageMember& member) {
  return {{"name", JsonText(member.name)}, {"stored_size", member.storedSize}, {"data_offset", member.dataOffset}};
}

std::optional<json> SummarisePackage(const std::string& path, const std::vector<uint8_t>& prefix,
                                     std::optional<CommandError>& error) {
  json out = {{"kind", "package"}, {"header", HeaderJson(prefix)}};
  if (prefix.size() >= package::kStampOffset + paperfiles::kVersionStampSize)
    out["stamp"] = StampJson(&prefix[package::kStampOffset]);
  OpenedPackage opened = OpenPackage(path, error);
  if (error) return std::nullopt;
  json items = json::array();
  for (const auto& item : opened.package->Items()) {
    json attached = json::array();
    for (const package::CPackageMember& member : item->attachedMembers) attached.push_back(MemberJson(member));
    items.push_back({{"product", JsonText(item->productNumber)},
                     {"target", JsonText(item->targetFileName)},
                     {"main_member", MemberJson(item->mainMember)},
                     {"attached", attached},
                     {"extra", item->extraFlag ? MemberJson(item->extraMember) : json()}});
  }
  out["item_count"] = opened.package->ItemCount();
  out["items"] = items;
  // Nothing is extracted here, so Close has no work folder to clean up.
  (void)opened.package->Close();
  if (opened.cut) error = CutError(path, *opened.cut);
  return out;
}

json BodyJson(const std::string& body) {
  using namespace paperfiles;
  json attachments = json::array();
  for (const AttachmentNames& names : BodyAttachments(body))
    attachments.push_back({{"first", JsonText(names.first)}, {"second", JsonText(names.second)}});
  return {{"size", body.size()},
          {"paper_name", JsonText(BodyText(body, kBodyPaperNameOffset))},
          {"maker_id", BodyI32(body, kBodyMakerIdOffset)},
          {"maker_name", JsonText(BodyText(body, kBodyMakerNameOffset))},
          {"category_id", BodyI32(body, kBodyCategoryIdOffset)},
          {"category_name", JsonText(BodyText(body, kBodyCategoryNameOffset))},
          {"revision", BodyU32(body, kBodyRevisionOffset)},
          {"tally", BodyU32(body, kBodyTallyOffset)},
          {"attachments", attachments},
          {"preview", JsonText(BodyText(body, kBodyPreviewNameOffset))}};
}

std::optional<json> SummariseDefinition(const std::string& path, const std::vector<uint8_t>& prefix,
                                        std::optional<CommandError>& error) {
  json out = {{"kind", "definition"}, {"header", HeaderJson(prefix)}};
  paperfiles::CPaperDefinition definition(path);
  const bool loaded = definition.Open() == paperfiles::CPaperDefinition::OpenResult::kLoaded;
  if (!loaded || !definition.GetBody()) {
    definition.Close();
    error = CommandError{
        "damaged", "not a usable paper definition (a refused version, or damaged): " + platform::DisplayPath(path)};
    return std::nullopt;
  }
  out["version"] = VersionText(definition.GetVersion());
  out["body"] = BodyJson(*definition.GetBody());
  definition.Close();
  return out;
}

std::optional<json> SummariseMakerFile(platform::File& file, const std::vector<uint8_t>& prefix,
                                       std::optional<CommandError>& error) {
  json out = {{"kind", "maker file"}, {"header", HeaderJson(prefix)}};
  if (prefix.size() >= paperfiles::kMakerOffsetTableOffset) {
    out["total_size"] = platform::ReadU32LE(&prefix[paperfiles::kMakerTotalSizeOffset]);
    out["stamp"] = StampJson(&prefix[paperfiles::kMakerStampOffset]);
    out["record_count"] = platform::ReadI32LE(&prefix[paperfiles::kMakerCountOffset]);
  }
  paperfiles::CMakerFileEntry entry;
  if (const paperfiles::MakerFileCode code = paperfiles::ReadMakerSummary(file, entry);
      code != paperfiles::MakerFileCode::kOk) {
    error = CommandError{"damaged", "cannot read the maker file " + platform::DisplayPath(file.Path()) + " (code " +
                                        std::to_string(static_cast<int>(code)) + ")"};
    return std::nullopt;
  }
  out["maker_name"] = JsonText(entry.makerName);
  out["maker_id"] = entry.makerId;
  out["papers"] = PaperEntriesJson(entry.paperEntries);
  return out;
}

json IdNameListJson(const paperfiles::CIdNameList* list) {
  if (!list) return json();
  json pairs = json::array();
  for (const auto& pair : list->pairs) pairs.push_back({{"id", pair->id}, {"name", JsonText(pair->name)}});
  return pairs;
}

std::optional<json> SummariseIndex(platform::File& indexFile, const std::vector<uint8_t>& prefix,
                                   std::optional<CommandError>& error) {
  json out = {{"kind", "index"}, {"header", HeaderJson(prefix)}, {"stamp", StampJson(&prefix[paperfiles::kIndexStampOffset])}};
  paperfiles::IndexModel index;
  if (!paperfiles::ReadIndex(indexFile, index)) {
    error = CommandError{"damaged", "cannot read the index " + platform::DisplayPath(indexFile.Path())};
    return std::nullopt;
  }
  out["aux_folder_1"] = JsonText(index.AuxName1().value_or(""));
  out["aux_folder_2"] = JsonText(index.AuxName2().value_or(""));
  out["makers"] = IdNameListJson(index.Makers());
  out["categories"] = IdNameListJson(index.Categories());
  json makerEntries = json::array();
  for (const auto& maker : index.MakerEntries()) {
    json files = json::array();
    for (const auto& file : maker->fileEntries)
      files.push_back({{"file", JsonText(file->name)}, {"papers", PaperEntriesJson(file->paperEntries)}});
    makerEntries.push_back({{"maker", JsonText(maker->name)}, {"maker_id", maker->makerId}, {"files", files}});
  }
  out["maker_entries"] = makerEntries;
  return out;
}

}  // namespace

std::string VersionText(const paperfiles::VersionStamp& stamp) {
  const paperfiles::StampFields f = paperfiles::ReadStamp(stamp.data());
  return std::to_string(f.major) + "." + std::to_string(f.minor);
}

nlohmann::json PaperEntriesJson(const std::vector<std::unique_ptr<paperfiles::CPaperEntry>>& papers) {
  json out = json::array();
  for (const auto& paper : papers)
    out.push_back({{"name", JsonText(paper->name)},
                   {"record", paper->recordNumber},
                   {"version", VersionText(paper->version)},
                   {"revision", paper->revision},
                   {"body_size", paper->bodySize},
                   {"tally", paper->tally}});
  return out;
}

std::optional<json> SummariseFile(const std::string& path, std::optional<CommandError>& error) {
  if ((error = CheckInputFile(path))) return std::nullopt;
  // Maker files and the index are summarised from this one read-only open:
  // a paper folder that may not be written can still be inspected.
  platform::File file;
  const platform::Status opened = file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
  const platform::Expected<std::vector<uint8_t>> read =
      opened ? ReadPrefix(file, 4096) : platform::Expected<std::vector<uint8_t>>(opened.Error());
  if (!read) {
    error = ReadError(path, read.Code());
    return std::nullopt;
  }
  const std::vector<uint8_t>& prefix = *read;
  using paperfiles::FileKind;
  switch (paperfiles::DetectFileKind(prefix)) {
    case FileKind::kTooShort:
      error = CommandError{"damaged", "too short for any of the paper files: " + platform::DisplayPath(path)};
      return std::nullopt;
    case FileKind::kIndex: return SummariseIndex(file, prefix, error);
    case FileKind::kMakerFile: return SummariseMakerFile(file, prefix, error);
    // The package and definition readers open the file themselves.
    case FileKind::kPackage: file.Abort(); return SummarisePackage(path, prefix, error);
    case FileKind::kDefinition: file.Abort(); return SummariseDefinition(path, prefix, error);
    case FileKind::kUnknown: break;
  }
  file.Abort();
  error = CommandError{"unknown_kind", "not a package, maker file, index or paper definition (unknown tag): " +
                                           platform::DisplayPath(path)};
  return std::nullopt;
}

}  // namespace qpm
