#include "paperfiles/maker_saved_state.h"

#include <algorithm>
#include <new>
#include <utility>

#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_reader.h"

namespace paperfiles {

void MakerSavedState::Recording::Start(uint64_t length, size_t count) {
  try {
    summary_ = std::make_unique<CMakerFileEntry>();
  } catch (const std::bad_alloc&) {
    // Saved all the same; the summary is read from disk.
  }
  length_ = length;
  order_.reserve(count);
  if (summary_) summary_->paperEntries.reserve(count);
}

void MakerSavedState::Recording::Written(size_t index, const std::string& recordBytes) {
  if (summary_) {
    // The summary the file would give when read back.
    try {
      uint8_t head[kRecordHeadSize];
      std::copy_n(recordBytes.data(), kRecordHeadSize, head);
      AddToSummary(head, std::string_view(recordBytes).substr(kRecordHeadSize), static_cast<uint32_t>(order_.size()),
                   *summary_);
    } catch (const std::bad_alloc&) {
      summary_.reset();  // the summary is then read from disk
    }
  }
  order_.push_back(index);  // room was reserved by Start
}

void MakerSavedState::Keep(Recording recording) {
  if (!recording.placed_ || !recording.summary_) return;
  State state;
  state.order = std::move(recording.order_);
  state.summary = std::move(recording.summary_);
  state.length = recording.length_;
  state.stamp = *recording.placed_;
  state_ = std::move(state);
}

void MakerSavedState::DropUnlessStampHolds(const std::string& path) {
  if (state_ && (state_->records.empty() || ReadFileStamp(path) != state_->stamp)) state_.reset();
}

std::vector<std::unique_ptr<CPaperRecord>> MakerSavedState::TakeRecords() {
  std::vector<std::unique_ptr<CPaperRecord>> records = std::move(state_->records);
  state_->records.clear();
  state_->order.resize(records.size());  // given back by KeepRecords
  for (size_t i = 0; i < records.size(); ++i) state_->order[i] = i;
  return records;
}

void MakerSavedState::KeepRecords(std::vector<std::unique_ptr<CPaperRecord>> records) {
  if (!state_ || state_->order.empty()) return;
  try {
    state_->records.reserve(state_->order.size());
  } catch (const std::bad_alloc&) {
    state_.reset();  // the next open reads the file
    return;
  }
  for (const size_t index : state_->order) state_->records.push_back(std::move(records[index]));
  state_->order.clear();
}

bool MakerSavedState::TakeSummary(CMakerFileEntry& entry) {
  if (!state_ || !state_->summary) return false;
  CMakerFileEntry& summary = *state_->summary;
  entry.categories = std::move(summary.categories);
  entry.paperEntries = std::move(summary.paperEntries);
  entry.makerName = std::move(summary.makerName);
  entry.makerId = summary.makerId;
  state_->summary.reset();  // handed out once; a second summary reads the file
  return true;
}

}  // namespace paperfiles
