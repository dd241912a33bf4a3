#include "engine/ui/core/id_string.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Internal;

TEST(IDString, CaseFoldingTableSharesOneEntryAndKeepsTheFirstSpelling)
{
    IDString<PropertyNameTable> first("EnabledFoldTest");
    IDString<PropertyNameTable> second("enabledfoldtest");
    IDString<PropertyNameTable> third(AsciiString("ENABLEDFOLDTEST"));
    EXPECT_EQ(first.GetEntry(), second.GetEntry());
    EXPECT_EQ(first.GetEntry(), third.GetEntry());
    EXPECT_STREQ(second.c_str(), "EnabledFoldTest");
    EXPECT_TRUE(second.ReferenceEquals(first));
}

TEST(IDString, CaseKeepingTableSeparatesSpellingsButEqualsIJoinsThem)
{
    IDString<ComponentIdTable> upper("ButtonCaseTest");
    IDString<ComponentIdTable> lower("buttoncasetest");
    EXPECT_NE(upper.GetEntry(), lower.GetEntry());
    EXPECT_FALSE(upper.ReferenceEquals(lower));
    EXPECT_TRUE(upper.EqualsI(lower));
    EXPECT_TRUE(upper.EqualsI("BUTTONCASETEST"));
    EXPECT_FALSE(upper == lower);
    EXPECT_TRUE(upper == AsciiString("ButtonCaseTest"));
    EXPECT_FALSE(upper.Equals(AsciiString("buttoncasetest")));

    IDString<ComponentIdTable> again("ButtonCaseTest");
    EXPECT_EQ(upper.GetEntry(), again.GetEntry());
}

TEST(IDString, EmptyNamesHoldNoEntry)
{
    const unsigned int before = ComponentIdTable::GetInstance().GetCount();
    IDString<ComponentIdTable> name("SomethingEmptyTest");
    name = "";
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(&name.GetValue(), &AsciiString::EmptyString);
    IDString<ComponentIdTable> fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_TRUE(name == fromNull);
    EXPECT_TRUE(name.EqualsI(""));
    EXPECT_EQ(ComponentIdTable::GetInstance().GetCount(), before + 1);
}

TEST(IDString, ResettingTheSameTextTouchesNothing)
{
    IDString<IDStringTableDefault> name("SameTextTest");
    const auto* entry = name.GetEntry();
    const unsigned int count = IDStringTableDefault::GetInstance().GetCount();
    name = "SameTextTest";
    EXPECT_EQ(name.GetEntry(), entry);
    EXPECT_EQ(IDStringTableDefault::GetInstance().GetCount(), count);
}

TEST(IDString, TablesCarryTheirNamesAndCaseRules)
{
    struct Case
    {
        IDStringTable& table;
        const char* name;
        bool caseSensitive;
    };
    const Case cases[] = {
        {ComponentIdTable::GetInstance(), "Anonymous", true},
        {ComponentTypeNameTable::GetInstance(), "ComponentTypeNameTable", false},
        {PropertyNameTable::GetInstance(), "PropertyNameTable", false},
        {EventCommandNameTable::GetInstance(), "Anonymous", true},
        {AnimationNameTable::GetInstance(), "Anonymous", true},
        {IDStringTableDefault::GetInstance(), "Anonymous", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.table.GetName()._GetPtr(), c.name);
        EXPECT_EQ(c.table.IsCaseSensitive(), c.caseSensitive) << c.name;
    }
}

TEST(IDString, OrderingFollowsTheStringMapOrder)
{
    IDString<IDStringTableDefault> a("a_order");
    IDString<IDStringTableDefault> b("b_order");
    IDString<IDStringTableDefault> longer("a_order_longer");
    const bool aFirst = a.GetValue().Compare(b.GetValue()) < 0;
    EXPECT_EQ(a < b, aFirst);
    EXPECT_EQ(b < a, !aFirst);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a < longer);
}

TEST(IDString, CaseInsensitiveValueMapFindsEitherSpelling)
{
    Plinth::Lattice::UIIDStringValueMapCaseInsensitive<int, ComponentIdTable> map;
    map[IDString<ComponentIdTable>("KeyMapTest")] = 4;
    EXPECT_EQ(map[IDString<ComponentIdTable>("keymaptest")], 4);
    EXPECT_EQ(map.size(), 1u);

    Plinth::Lattice::UIIDStringValueMap<int, ComponentIdTable> exact;
    exact[IDString<ComponentIdTable>("KeyMapTest")] = 4;
    EXPECT_EQ(exact.Find(IDString<ComponentIdTable>("keymaptest")), exact.end());
    EXPECT_TRUE(exact.Erase(IDString<ComponentIdTable>("KeyMapTest")));
    EXPECT_TRUE(exact.empty());
}
} // namespace
