// The interface's lists as the guide fills them: which list a
// by-reference argument names, what emptying releases, and growth.

#include "plugins/plugin_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zlt {
namespace {

std::vector<std::string> Texts(const zltList* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list->Count; ++i) out.push_back(static_cast<const char*>(list->Items[i]));
  return out;
}

TEST(PluginListsTest, ListToFillMakesOneOnlyWhenTheCallerHasNone) {
  EXPECT_EQ(ListToFill(nullptr), nullptr);

  zltList* list = nullptr;
  zltList* made = ListToFill(&list);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(list, made);
  EXPECT_EQ(made->Count, 0);

  zltList* again = list;
  EXPECT_EQ(ListToFill(&again), made);  // the caller's list is the one filled
  zltFreeTexts(made);
}

TEST(PluginListsTest, ATextListIsReplacedAndOwnsItsTexts) {
  zltList* list = zltNewList();
  ASSERT_TRUE(AppendItem(list, NewTextValue("old")));
  FillTexts(list, {"a", "", "b"});
  // The old text was released (the sanitizer build would see a leak or a
  // double free); the list holds fresh copies.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "", "b"}));
  zltFreeTexts(list);
}

TEST(PluginListsTest, ARecordListForgetsTheCallersRecordsWithoutReleasing) {
  zltList* list = zltNewList();
  auto* mine = static_cast<zltChannel*>(std::calloc(1, sizeof(zltChannel)));
  mine->Id = 99;
  ASSERT_TRUE(AppendItem(list, mine));
  FillChannels(list, {ChannelItem{5, "n", "s", 6, 0}});
  ASSERT_EQ(list->Count, 1);
  const uint32_t filled = static_cast<zltChannel*>(list->Items[0])->Id;
  const uint32_t kept = mine->Id;
  EXPECT_EQ(filled, 5u);
  EXPECT_EQ(kept, 99u);  // still the caller's, still readable
  std::free(mine);
  zltFreeChannels(list);
}

TEST(PluginListsTest, ChannelTextsAreSharedAndStay) {
  zltList* first = nullptr;
  zltList* second = nullptr;
  FillChannels(ListToFill(&first), {ChannelItem{1, "Канал", "Мой", 6, 0}});
  FillChannels(ListToFill(&second), {ChannelItem{1, "Канал", "Канал", 6, 0}});
  // The pointers copied out of the packed records before they are compared.
  const char* a_name = static_cast<const zltChannel*>(first->Items[0])->Name;
  const char* b_name = static_cast<const zltChannel*>(second->Items[0])->Name;
  const char* b_shown = static_cast<const zltChannel*>(second->Items[0])->ShownName;
  EXPECT_STREQ(a_name, "Канал");
  EXPECT_EQ(a_name, b_name);
  EXPECT_EQ(b_name, b_shown);
  zltFreeChannels(first);
  zltFreeChannels(second);
}

TEST(PluginListsTest, GrowsPastItsCapacityInOrder) {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) texts.push_back(std::to_string(i));
  zltList* list = zltNewList();
  FillTexts(list, texts);
  EXPECT_EQ(Texts(list), texts);
  EXPECT_GE(list->Capacity, list->Count);
  zltFreeTexts(list);
}

}  // namespace
}  // namespace zlt
