#include "paperfiles/maker_record_list.h"

#include <algorithm>

#include "text/sjis.h"

namespace paperfiles {
namespace {

// The taking rule's comparison: version major, then minor, then revision,
// unsigned; the first that differs decides.
int CompareVersions(const VersionStamp& a, uint32_t revisionA, const VersionStamp& b, uint32_t revisionB) {
  const StampFields x = ReadStamp(a.data());
  const StampFields y = ReadStamp(b.data());
  if (x.major != y.major) return x.major < y.major ? -1 : 1;
  if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
  if (revisionA != revisionB) return revisionA < revisionB ? -1 : 1;
  return 0;
}

}  // namespace

MakerRecordList::MakerRecordList(const MakerRecordList& other)
    : replaceEqual_(other.replaceEqual_), loadedCount_(other.loadedCount_), liveCount_(other.liveCount_) {
  records_.reserve(other.records_.size());
  for (const auto& record : other.records_) records_.push_back(std::make_unique<CPaperRecord>(*record));
}

MakerRecordList& MakerRecordList::operator=(const MakerRecordList& other) {
  if (this != &other) *this = MakerRecordList(other);
  return *this;
}

void MakerRecordList::AppendLoaded(std::unique_ptr<CPaperRecord> record) {
  Add(std::move(record), Taking{.taken = true});
  SetLoadedSortKey(records_.size() - 1);
  ++loadedCount_;
}

void MakerRecordList::TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records) {
  index_ = NameIndex{};
  records_ = std::move(records);
  for (size_t i = 0; i < records_.size(); ++i) {
    CPaperRecord& record = *records_[i];
    record.sourcePath.clear();
    record.live = 1;
    SetLoadedSortKey(i);
  }
  loadedCount_ = records_.size();
  liveCount_ = static_cast<int32_t>(records_.size());
}

void MakerRecordList::SetLoadedSortKey(size_t index) {
  CPaperRecord& record = *records_[index];
  record.sortKeyRecord = index;
  if (index == 0) return;
  const size_t previousKey = records_[index - 1]->sortKeyRecord;
  if (text::CompareCodeOrder(record.name, records_[previousKey]->name) <= 0) record.sortKeyRecord = previousKey;
}

MakerRecordList::Taking MakerRecordList::Consider(std::string_view name, const VersionStamp& version,
                                                  uint32_t revision) {
  const size_t replaced = FirstLiveNamed(name);
  if (replaced == kNoRecord) return {.taken = true};
  const CPaperRecord& old = *records_[replaced];
  const int order = CompareVersions(version, revision, old.version, old.revision);
  const bool taken = order > 0 || (order == 0 && replaceEqual_ != 0);
  return {.taken = taken, .replaced = taken ? replaced : kNoRecord};
}

void MakerRecordList::Add(std::unique_ptr<CPaperRecord> record, const Taking& taking) {
  // Every allocation comes first, so that a failed one changes nothing.
  const size_t index = records_.size();
  if (records_.size() == records_.capacity()) records_.reserve(std::max<size_t>(64, 2 * records_.capacity()));
  if (index_.built) {
    index_.sameName.reserve(records_.capacity());
    Link(*record, index);
  }
  record->sortKeyRecord = index;
  records_.push_back(std::move(record));  // room was reserved: cannot fail
  if (taking.replaced != kNoRecord) {
    records_[taking.replaced]->live = 0;
    --liveCount_;
  }
  ++liveCount_;
}

void MakerRecordList::Link(const CPaperRecord& record, size_t index) {
  auto [chain, inserted] = index_.byName.try_emplace(record.name, NameIndex::Chain{index, index});
  if (!inserted) index_.sameName[chain->second.last] = index;
  chain->second.last = index;
  index_.sameName.push_back(kNoRecord);
}

size_t MakerRecordList::FirstLiveNamed(std::string_view name) {
  if (!index_.built) {
    NameIndex index;
    index.byName.reserve(records_.size());
    index.sameName.reserve(records_.capacity());
    index_ = std::move(index);
    for (size_t i = 0; i < records_.size(); ++i) Link(*records_[i], i);
    index_.built = true;
  }
  const auto found = index_.byName.find(name);
  if (found == index_.byName.end()) return kNoRecord;
  NameIndex::Chain& chain = found->second;
  size_t at = chain.first;
  while (at != kNoRecord && records_[at]->live == 0) at = index_.sameName[at];
  if (at == kNoRecord) return kNoRecord;
  chain.first = at;
  return at;
}

std::vector<size_t> MakerRecordList::OutputOrder() const {
  // Loaded records already stand in ascending key order; added records are
  // sorted by name (stable, so equal names keep the order they came in) and
  // merged in, each after every loaded record of an equal key.
  std::vector<size_t> added;
  added.reserve(records_.size() - loadedCount_);
  for (size_t i = loadedCount_; i < records_.size(); ++i) added.push_back(i);
  std::stable_sort(added.begin(), added.end(), [this](size_t a, size_t b) {
    return text::CompareCodeOrder(records_[a]->name, records_[b]->name) < 0;
  });

  std::vector<size_t> order;
  order.reserve(records_.size());
  size_t loaded = 0;
  size_t next = 0;
  while (loaded < loadedCount_ && next < added.size()) {
    const std::string& key = records_[records_[loaded]->sortKeyRecord]->name;
    if (text::CompareCodeOrder(records_[added[next]]->name, key) < 0)
      order.push_back(added[next++]);
    else
      order.push_back(loaded++);
  }
  while (loaded < loadedCount_) order.push_back(loaded++);
  while (next < added.size()) order.push_back(added[next++]);
  return order;
}

std::vector<std::unique_ptr<CPaperRecord>> MakerRecordList::Release() {
  index_ = NameIndex{};
  std::vector<std::unique_ptr<CPaperRecord>> released = std::move(records_);
  records_.clear();
  loadedCount_ = 0;
  liveCount_ = 0;
  return released;
}

}  // namespace paperfiles
