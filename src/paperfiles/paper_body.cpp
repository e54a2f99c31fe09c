#include "paperfiles/paper_body.h"

#include "platform/little_endian.h"

namespace paperfiles {

namespace {

const uint8_t* Bytes(std::string_view body) { return reinterpret_cast<const uint8_t*>(body.data()); }

bool FieldFits(std::string_view body, uint64_t offset, uint64_t size) {
  return offset <= body.size() && size <= body.size() - offset;
}

}  // namespace

uint32_t BodyU32(std::string_view body, uint64_t fieldOffset) {
  if (!FieldFits(body, fieldOffset, 4)) return 0;
  return platform::ReadU32LE(Bytes(body) + fieldOffset);
}

int32_t BodyI32(std::string_view body, uint64_t fieldOffset) {
  return static_cast<int32_t>(BodyU32(body, fieldOffset));
}

std::string BodyTextAt(std::string_view body, uint64_t offset) {
  if (offset >= body.size()) return {};
  const std::string_view rest = body.substr(static_cast<size_t>(offset));
  const size_t end = rest.find('\0');
  if (end == std::string_view::npos) return {};
  return std::string(rest.substr(0, end));
}

std::string BodyText(std::string_view body, uint64_t fieldOffset) {
  if (!FieldFits(body, fieldOffset, 4)) return {};
  return BodyTextAt(body, BodyU32(body, fieldOffset));
}

std::vector<AttachmentNames> BodyAttachments(std::string_view body) {
  std::vector<AttachmentNames> result;
  const int32_t count = BodyI32(body, kBodyAttachmentCountOffset);
  if (count <= 0 || !FieldFits(body, kBodyAttachmentTableOffset, 4)) return result;
  const uint64_t table = BodyU32(body, kBodyAttachmentTableOffset);
  for (uint64_t k = 0; k < static_cast<uint64_t>(count); ++k) {
    const uint64_t slot = table + 4 * k;
    // Slots lie one after the other: once one is outside, all later ones are.
    if (!FieldFits(body, slot, 4)) break;
    const uint64_t entry = table + BodyU32(body, slot);
    if (!FieldFits(body, entry + kAttachmentFirstNameOffset, 8)) continue;
    AttachmentNames names;
    names.first = BodyTextAt(body, entry + BodyU32(body, entry + kAttachmentFirstNameOffset));
    names.second = BodyTextAt(body, entry + BodyU32(body, entry + kAttachmentSecondNameOffset));
    result.push_back(std::move(names));
  }
  return result;
}

}  // namespace paperfiles
