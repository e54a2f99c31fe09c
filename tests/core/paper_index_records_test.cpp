// The id/name list's insertion rule.
#include <gtest/gtest.h>

#include <climits>

#include "paperfiles/index_records.h"

namespace {

using paperfiles::CIdNameList;
using paperfiles::CIdNamePair;

struct InsertCase {
  const char* name;
  std::vector<std::pair<int32_t, std::string>> inserted;
  std::vector<std::pair<int32_t, std::string>> expected;
};

class IdNameListInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(IdNameListInsert, KeepsAscendingIdsAndTheFirstPairOfEachId) {
  const InsertCase& c = GetParam();
  CIdNameList list;
  for (const auto& [id, name] : c.inserted) list.Insert(std::make_unique<CIdNamePair>(id, name));
  std::vector<std::pair<int32_t, std::string>> actual;
  for (const auto& pair : list.pairs) actual.emplace_back(pair->id, pair->name);
  EXPECT_EQ(actual, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdNameListInsert,
    testing::Values(
        InsertCase{"MixedOrderWithARepeatedId",
                   {{5, "e"}, {2, "b"}, {9, "i"}, {2, "other"}, {7, "g"}},
                   {{2, "b"}, {5, "e"}, {7, "g"}, {9, "i"}}},
        InsertCase{"SameIdSameName", {{4, "x"}, {4, "x"}}, {{4, "x"}}},
        InsertCase{"SignedOrder",
                   {{1, "one"}, {0x7FFFFFFF, "max"}, {0, "zero"}, {-1, "minus"}, {INT32_MIN, "min"}},
                   {{INT32_MIN, "min"}, {-1, "minus"}, {0, "zero"}, {1, "one"}, {0x7FFFFFFF, "max"}}},
        InsertCase{"Descending", {{3, "c"}, {2, "b"}, {1, "a"}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
        InsertCase{"AppendAtEnd", {{1, "a"}, {2, "b"}, {3, "c"}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
        InsertCase{"RepeatOfTheLastId", {{1, "a"}, {3, "c"}, {3, "d"}}, {{1, "a"}, {3, "c"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(IdNameList, ClearEmptiesList) {
  CIdNameList list;
  list.Insert(std::make_unique<CIdNamePair>(1, "a"));
  list.Insert(std::make_unique<CIdNamePair>(2, "b"));
  list.Clear();
  EXPECT_TRUE(list.pairs.empty());
  list.Insert(std::make_unique<CIdNamePair>(2, "c"));
  ASSERT_EQ(list.pairs.size(), 1u);
  EXPECT_EQ(list.pairs[0]->name, "c");
}

}  // namespace
