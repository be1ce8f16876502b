// The one slot table behind every handle: a removed value's handle stays dead for good, even
// when its slot is reused, and in any other table.
#include "engine/core/slot_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ink {
namespace {

TEST(SlotTableTest, ARemovedValuesHandleNeverComesBack) {
  SlotTable<std::string> table;
  Id a = table.Insert("a");
  Id b = table.Insert("b");
  ASSERT_EQ(*table.Get(a), "a");
  EXPECT_EQ(table.Remove(a), "a");
  EXPECT_EQ(table.Get(a), nullptr);
  EXPECT_FALSE(table.Contains(a));
  Id c = table.Insert("c");
  EXPECT_EQ(c.index, a.index) << "the freed slot is reused";
  EXPECT_NE(c.generation, a.generation);
  EXPECT_EQ(table.Get(a), nullptr) << "the old handle does not name the newcomer";
  EXPECT_EQ(*table.Get(c), "c");
  EXPECT_EQ(*table.Get(b), "b");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Get(Id{}), nullptr);
  EXPECT_EQ(table.HandleAt(a.index), c);

  // Generations are the process's, not the table's: a handle of one table is dead in another.
  SlotTable<std::string> other;
  Id d = other.Insert("d");
  EXPECT_EQ(d.index, a.index);
  EXPECT_FALSE(table.Contains(d));
  EXPECT_FALSE(other.Contains(c));
}

TEST(SlotTableTest, WalkingInSlotOrderMayRemove) {
  SlotTable<int> table;
  std::vector<Id> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(table.Insert(i));
  table.Remove(ids[1]);
  std::vector<int> seen;
  table.ForEach([&](Id id, int& v) {
    seen.push_back(v);
    if (v == 2) table.Remove(ids[3]);  // later in the walk: not visited
    if (v == 4) table.Remove(id);      // itself
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(table.size(), 2u);
}

}  // namespace
}  // namespace ink
