/*
 * Two rounds of static data are run through a scripted client's object set system, checking how
 * entries are filed, replaced and skipped. The first round mixes repeated categories, wrong types
 * and an entry that is no object; the second empties one set. Sets fetched in the first round are
 * held into the second, which shows that they are refreshed rather than replaced.
 */
#include "online/client/social/object_sets.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/json_value.h"
#include "online/client/scripted_client.h"

namespace
{

using Aerie::IObjectSet;
using Aerie::JsonValue;
using Aerie::StrongPtr;

class ChangeCounter : public Aerie::IObjectSetListener
{
public:
    void OnObjectSetsChanged(Aerie::ObjectSetSystem*) override { ++m_count; }
    int m_count = 0;
};

// Copies the names, because GetInstance points into the set's own strings, which a later read of
// static data may drop.
std::vector<std::string> Names(const IObjectSet& set)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < set.GetInstanceCount(); ++i)
        names.push_back(set.GetInstance(i));
    return names;
}

TEST(ObjectSetSystemTest, SetsAreFiledByCategoryInFirstSeenOrder)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "gr");
    Aerie::ObjectSetSystem* system = client->GetObjectSetSystem();
    ASSERT_NE(system, nullptr);
    StrongPtr<ChangeCounter> counter(new ChangeCounter());
    system->AddListener(counter.Get());

    JsonValue data;
    ASSERT_TRUE(data.Parse(R"({
      "a":{"category":"hats","instances":["red",3,"blue"]},
      "b":{"category":"boots","instances":["tall"]},
      "c":{"category":"hats","instances":["green"]},
      "d":{"category":"boots","instances":"none"},
      "e":{"instances":["x"]},
      "f":{"category":7},
      "g":[1]})"));
    system->ApplyStaticData(data);
    // One call for the whole document, although it has seven entries.
    EXPECT_EQ(counter->m_count, 1);
    // hats, boots, and one set for everything without a category text.
    ASSERT_EQ(system->GetObjectSetCount(), 3u);
    StrongPtr<IObjectSet> hats = StrongPtr<IObjectSet>::Adopt(system->GetObjectSet("hats"));
    ASSERT_TRUE(hats);
    // The second entry of a category read the set again: its array replaced the names.
    EXPECT_EQ(Names(*hats), (std::vector<std::string>{"green"}));
    // The u suffix matters: a plain 0 would fit the index and the text overload equally well and
    // not compile.
    StrongPtr<IObjectSet> boots = StrongPtr<IObjectSet>::Adopt(system->GetObjectSet(1u));
    ASSERT_TRUE(boots);
    EXPECT_STREQ(boots->GetCategoryName(), "boots");
    // Not an array: the list stays.
    EXPECT_EQ(Names(*boots), (std::vector<std::string>{"tall"}));
    StrongPtr<IObjectSet> none = StrongPtr<IObjectSet>::Adopt(system->GetObjectSet(""));
    ASSERT_TRUE(none);
    // "e" and "f" both land here, as neither has a category text. "f" brings no instances, so the
    // "x" of "e" stays.
    EXPECT_EQ(Names(*none), (std::vector<std::string>{"x"}));
    EXPECT_EQ(none->GetInstance(1), nullptr);
    // Three sets have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(system->GetObjectSet(3u), nullptr);
    EXPECT_EQ(system->GetObjectSet(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(system->GetObjectSet("gloves"), nullptr);

    // A later set reads the same objects again and never removes one.
    JsonValue later;
    ASSERT_TRUE(later.Parse(R"({"z":{"category":"hats","instances":[]}})"));
    system->ApplyStaticData(later);
    EXPECT_EQ(counter->m_count, 2);
    EXPECT_EQ(system->GetObjectSetCount(), 3u);
    StrongPtr<IObjectSet> same = StrongPtr<IObjectSet>::Adopt(system->GetObjectSet(0u));
    EXPECT_EQ(same.Get(), hats.Get());
    // An empty array is still an array, so it clears the list, unlike the text "none" given for
    // boots.
    EXPECT_EQ(hats->GetInstanceCount(), 0u);
}

} // namespace
