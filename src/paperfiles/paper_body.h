#pragma once
// The paper body: the variable-length record that defines one paper. The same
// bytes travel from a definition file into maker files unchanged; only the
// fields below are interpreted, every other byte belongs to the host
// application.
//
// Body (offsets from its first byte, little-endian):
//    0  4  S, the body's size, this field included
//    4  4  offset of the paper name (the paper's key in its maker file)
//   12  4  maker id (signed)
//   16  4  offset of the maker name
//   20  4  category id (signed)
//   60  4  attachment count (signed; 0 or less: none)
//   72  4  offset of the attachment table
//   80  4  offset of the preview file name (empty: none)
//   84  4  revision
//   88  4  tally
//  100  4  offset of the category name
// Attachment table: count x 4-byte offsets, counted from the table's start,
// each to an attachment entry. Attachment entry: at 16 and 20 the offsets
// (counted from the entry's start) of its first and second file names.
//
// A body is read defensively: a field, table or entry that lies outside the
// body reads as absent (0, an empty text, no attachment), and a text counts
// only when its terminating zero lies inside the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paperfiles {

inline constexpr size_t kBodySizeOffset = 0;
inline constexpr size_t kBodyPaperNameOffset = 4;
inline constexpr size_t kBodyMakerIdOffset = 12;
inline constexpr size_t kBodyMakerNameOffset = 16;
inline constexpr size_t kBodyCategoryIdOffset = 20;
inline constexpr size_t kBodyAttachmentCountOffset = 60;
inline constexpr size_t kBodyAttachmentTableOffset = 72;
inline constexpr size_t kBodyPreviewNameOffset = 80;
inline constexpr size_t kBodyRevisionOffset = 84;
inline constexpr size_t kBodyTallyOffset = 88;
inline constexpr size_t kBodyCategoryNameOffset = 100;
// The fixed part that holds every interpreted field.
inline constexpr size_t kBodyFixedPartSize = 104;

inline constexpr size_t kAttachmentFirstNameOffset = 16;
inline constexpr size_t kAttachmentSecondNameOffset = 20;
inline constexpr size_t kAttachmentEntrySize = 24;

// The 32-bit field at fieldOffset; 0 when it does not lie wholly in the body.
uint32_t BodyU32(std::string_view body, uint64_t fieldOffset);
int32_t BodyI32(std::string_view body, uint64_t fieldOffset);

// The zero-terminated text starting at offset; empty when the offset lies
// outside the body or the text does not end inside it.
std::string BodyTextAt(std::string_view body, uint64_t offset);
// The text whose offset the field at fieldOffset holds.
std::string BodyText(std::string_view body, uint64_t fieldOffset);

struct AttachmentNames {
  std::string first;
  std::string second;
};
// The attachment entries in table order; entries whose table slot or entry
// lies outside the body are left out.
std::vector<AttachmentNames> BodyAttachments(std::string_view body);

}  // namespace paperfiles
