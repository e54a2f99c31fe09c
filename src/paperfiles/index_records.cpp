#include "paperfiles/index_records.h"

namespace paperfiles {

void CIdNameList::Insert(std::unique_ptr<CIdNamePair> pair) {
  if (!pair) return;
  auto place = pairs.begin();
  for (; place != pairs.end(); ++place) {
    if (pair->id == (*place)->id) return;  // one pair per id: the first one stays
    if (pair->id < (*place)->id) break;
  }
  pairs.insert(place, std::move(pair));
}

void CIdNameList::Clear() { pairs.clear(); }

}  // namespace paperfiles
