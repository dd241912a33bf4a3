#include "engine/ui/core/loaded_property.h"

#include "engine/ui/core/property_definition.h"
#include "engine/ui/core/property_map.h"
#include "engine/ui/core/property_map_entry_generator.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// A running manager whose project has the chain A -> B -> ~default, a SKU whose fallback names
// nothing and two SKUs that fall back to each other.
class SkuValues : public testing::Test
{
protected:
    void SetUp() override
    {
        LatticeProjectConfiguration configuration;
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("B"), AsciiString("~default"), 1, 1));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("A"), AsciiString("B"), 1, 1));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("U"), AsciiString("nowhere"), 1, 1));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("L1"), AsciiString("L2"), 1, 1));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("L2"), AsciiString("L1"), 1, 1));
        configuration.m_primarySkuName = "A";
        m_manager.Init(configuration, AsciiString("A"));
        a = m_manager.TryGetSkuDefinition(AsciiString("A"));
        b = m_manager.TryGetSkuDefinition(AsciiString("B"));
        u = m_manager.TryGetSkuDefinition(AsciiString("U"));
        l1 = m_manager.TryGetSkuDefinition(AsciiString("L1"));
        d = m_manager.GetDefaultSkuDefinition();
    }

    UserInterfaceManager m_manager;
    const SkuDefinition* a = nullptr;
    const SkuDefinition* b = nullptr;
    const SkuDefinition* u = nullptr;
    const SkuDefinition* l1 = nullptr;
    const SkuDefinition* d = nullptr;
};

std::string Found(const LoadedProperty<int>& p, const SkuDefinition* sku)
{
    const int* v = p.GetNonDefaultValue(sku);
    return v ? std::to_string(*v) : "null";
}

TEST_F(SkuValues, TheValueComesFromTheNearestSkuOfTheChain)
{
    LoadedProperty<int> withDefault(LoadedPropertyGeneric::Name("n"));
    withDefault.SetValueAtSku(b, 2);
    withDefault.SetValueAtSku(d, 9);
    LoadedProperty<int> withoutDefault(LoadedPropertyGeneric::Name("n"));
    withoutDefault.SetValueAtSku(a, 1);
    withoutDefault.SetValueAtSku(b, 2);

    struct Case
    {
        const char* what;
        const LoadedProperty<int>* property;
        const SkuDefinition* sku;
        const char* expected;
    };
    const Case cases[] = {
        {"A falls back to B", &withDefault, a, "2"},
        {"B has its own", &withDefault, b, "2"},
        {"the default has its own", &withDefault, d, "9"},
        {"the default without a pair answers at once", &withoutDefault, d, "null"},
        {"an unresolved fallback ends the walk", &withDefault, u, "null"},
        {"a null SKU", &withDefault, nullptr, "null"},
        // L1 and L2 fall back to each other: the walk stops after as many steps as there are SKUs.
        {"a fallback loop", &withDefault, l1, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(*c.property, c.sku), c.expected) << c.what;

    EXPECT_EQ(withDefault.GetValueAtSku(a), 0) << "no fallback for the exact look-up";
    EXPECT_FALSE(withDefault.HasValueAtSku(a));
    EXPECT_TRUE(withDefault.HasNonDefaultValueForCurrentSku());
    EXPECT_EQ(withDefault.GetNonDefaultValueAsString(u), "0");
    EXPECT_EQ(withDefault.GetNonDefaultValueAsStringForCurrentSku(), "2");
}

TEST_F(SkuValues, BoolTextsAndValuesSetFromText)
{
    LoadedProperty<bool> flag(LoadedPropertyGeneric::Name("flag"));
    EXPECT_EQ(flag.GetNonDefaultValueAsStringForCurrentSku(), "False");
    flag.SetValueAtSkuFromString(a, AsciiString("True"));
    EXPECT_EQ(flag.GetNonDefaultValueAsStringForCurrentSku(), "True");
    EXPECT_EQ(flag.GetValueAtSkuAsString(a), "True");
    // A null SKU is no key.
    flag.SetValueAtSkuFromString(nullptr, AsciiString("True"));
    EXPECT_EQ(flag.GetValues().size(), 1u);
}

TEST_F(SkuValues, CollapseEraseAndClone)
{
    LoadedProperty<int> p(LoadedPropertyGeneric::Name("n"));
    p.SetValueAtSku(a, 1);
    p.SetValueAtSku(d, 9);
    p.CollapseToSku(a);
    ASSERT_EQ(p.GetValues().size(), 1u);
    EXPECT_EQ(p.GetValues()[0].first, d);
    EXPECT_EQ(p.GetValues()[0].second, 1);

    LoadedProperty<int> unreachable(LoadedPropertyGeneric::Name("n"));
    unreachable.SetValueAtSku(a, 1);
    unreachable.CollapseToSku(b);
    EXPECT_TRUE(unreachable.IsEmpty());

    LoadedProperty<int> three(LoadedPropertyGeneric::Name("n"));
    three.SetValueAtSku(a, 1);
    three.SetValueAtSku(b, 2);
    three.SetValueAtSku(d, 3);
    EXPECT_FALSE(three.EraseValueAtSku(u));
    EXPECT_EQ(three.GetValues().size(), 3u);
    EXPECT_TRUE(three.EraseValueAtSku(a));
    ASSERT_EQ(three.GetValues().size(), 2u);
    EXPECT_EQ(three.GetValues()[0].first, b);
    EXPECT_EQ(three.GetValues()[1].first, d);

    LoadedProperty<int> empty(LoadedPropertyGeneric::Name("n"));
    std::unique_ptr<LoadedPropertyGeneric> emptyClone(empty.Clone());
    EXPECT_TRUE(emptyClone->IsEmpty());
    std::unique_ptr<LoadedPropertyGeneric> clone(three.Clone());
    static_cast<LoadedProperty<int>*>(clone.get())->SetValueAtSku(b, 7);
    clone->EraseValueAtSku(d);
    EXPECT_EQ(*three.GetNonDefaultValue(b), 2);
    EXPECT_TRUE(three.HasValueAtSku(d));
    EXPECT_EQ(clone->GetType(), UIPropertyType::UIPT_int);
    EXPECT_STREQ(clone->GetName().c_str(), "n");
}

TEST_F(SkuValues, SaveToXmlWritesThePrimaryOrDefaultAsValueAndTheRestAsSkuvals)
{
    LoadedProperty<int> p(LoadedPropertyGeneric::Name("n"));
    p.SetValueAtSku(d, 9);
    p.SetValueAtSku(b, 2);
    TiXmlElement element("property");
    p.SaveToXml(&element);
    EXPECT_STREQ(element.Attribute("value"), "9");
    const TiXmlElement* child = element.FirstChildElement();
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->Value(), "skuval");
    EXPECT_STREQ(child->Attribute("sku"), "B");
    EXPECT_STREQ(child->Attribute("value"), "2");
    EXPECT_EQ(child->NextSiblingElement(), nullptr);

    // A is the primary SKU; A sorts after B (it was listed later), the default SKU's index is -1.
    LoadedProperty<int> both(LoadedPropertyGeneric::Name("n"));
    both.SetValueAtSku(a, 1);
    both.SetValueAtSku(d, 9);
    TiXmlElement second("property");
    both.SaveToXml(&second);
    EXPECT_STREQ(second.Attribute("value"), "1");
    EXPECT_EQ(second.FirstChildElement(), nullptr);
}

TEST_F(SkuValues, LoadedPropertyMapsHoldOnePerNameAndCopyIndependently)
{
    LoadedPropertyMap map;
    auto* lower = new LoadedProperty<AsciiString>(LoadedPropertyGeneric::Name("text"));
    lower->SetValueAtSku(d, AsciiString("old"));
    map.SetProperty(lower);
    auto* upper = new LoadedProperty<AsciiString>(LoadedPropertyGeneric::Name("Text"));
    upper->SetValueAtSku(d, AsciiString("new"));
    map.SetProperty(upper);
    ASSERT_EQ(map.GetSize(), 1u);
    EXPECT_EQ(map.GetProperty(AsciiString("TEXT")), upper);

    LoadedPropertyMap copy(map);
    EXPECT_NE(copy.GetProperty(AsciiString("text")), upper);
    copy.Clear();
    EXPECT_EQ(map.GetProperty(AsciiString("text")), upper);
    EXPECT_TRUE(map.EraseProperty(AsciiString("text")));
    EXPECT_FALSE(map.EraseProperty(AsciiString("text")));
    EXPECT_EQ(map.GetSize(), 0u);
}

TEST(PropertyDefinitions, ANewDefinitionHasNoDefaultAndEditorValuesAtRest)
{
    PropertyDefinition<float> definition(AsciiString("alpha"));
    EXPECT_FALSE(definition.HasDefault());
    EXPECT_TRUE(definition.m_editable);
    EXPECT_EQ(definition.m_backgroundColour.PlatformColour(), 0xFFFFFFFFu);
    EXPECT_EQ(definition.m_min, 0.0f);
    EXPECT_EQ(definition.m_max, 0.0f);
    EXPECT_EQ(definition.m_increment, 0.0f);
    EXPECT_TRUE(definition.m_category.IsEmpty());
    EXPECT_TRUE(definition.m_dropDownSource.IsEmpty());
    EXPECT_EQ(definition.GetDefaultValue(), 0.0f);
    definition.SetDefaultValueFromString(AsciiString("not a number"));
    EXPECT_TRUE(definition.HasDefault());
    std::unique_ptr<LoadedPropertyGeneric> loaded(definition.CreateLoadedProperty());
    EXPECT_EQ(loaded->GetType(), UIPropertyType::UIPT_float);
    EXPECT_STREQ(loaded->GetName().c_str(), "alpha");
    EXPECT_TRUE(loaded->IsEmpty());
}

TEST_F(SkuValues, TheGeneratorMakesEntriesOfTheRightType)
{
    std::unique_ptr<UIPropertyMapEntryGeneric> colour(
        UIPropertyMapEntryGenerator::CreateFromSerialized(8, AsciiString("tint"), AsciiString("0x80FF0000")));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->GetType(), UIPropertyType::UIPT_colour);
    auto* typed = static_cast<UIPropertyMapEntry<Colour>*>(colour.get());
    EXPECT_EQ(typed->GetValue().PlatformColour(), 0x80FF0000u);
    EXPECT_EQ(typed->GetBackupValue().PlatformColour(), 0x80FF0000u);
    EXPECT_STREQ(typed->GetName().c_str(), "tint");
    EXPECT_EQ(typed->GetParent(), nullptr);
    for (int type : {0, 11, 255})
        EXPECT_EQ(UIPropertyMapEntryGenerator::CreateFromSerialized(type, AsciiString("x"), AsciiString("1")), nullptr)
            << type;

    LoadedProperty<float> elsewhere(LoadedPropertyGeneric::Name("alpha"));
    elsewhere.SetValueAtSku(u, 0.5f);
    EXPECT_EQ(UIPropertyMapEntryGenerator::CreateFromLoadedData(elsewhere), nullptr);
    elsewhere.SetValueAtSku(b, 0.25f);
    std::unique_ptr<UIPropertyMapEntryGeneric> loaded(UIPropertyMapEntryGenerator::CreateFromLoadedData(elsewhere));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<UIPropertyMapEntry<float>*>(loaded.get())->GetValue(), 0.25f);

    PropertyDefinition<int> definition(AsciiString("count"));
    definition.SetDefaultValue(5);
    std::unique_ptr<UIPropertyMapEntryGeneric> defined(UIPropertyMapEntryGenerator::CreateFromPropertyDefinition(definition));
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(static_cast<UIPropertyMapEntry<int>*>(defined.get())->GetValue(), 5);
}

TEST_F(SkuValues, TheMapTakesLoadedValuesAndDefinitionDefaults)
{
    UIPropertyMap map;
    LoadedProperty<int> count(LoadedPropertyGeneric::Name("Count"));
    EXPECT_EQ(map.SetOrCreateProperty(count), nullptr) << "no value for the running SKU";
    count.SetValueAtSku(b, 3);
    UIPropertyMapEntryGeneric* created = map.SetOrCreateProperty(count);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->HasLoadedValueMark());
    EXPECT_EQ(created->GetParent(), &map);
    EXPECT_EQ(map.GetProperty<int>(AsciiString("count"))->GetValue(), 3);

    count.SetValueAtSku(a, 4);
    EXPECT_EQ(map.SetOrCreateProperty(count), created);
    EXPECT_EQ(map.GetProperty<int>(AsciiString("count"))->GetValue(), 4);

    LoadedProperty<float> clash(LoadedPropertyGeneric::Name("count"));
    clash.SetValueAtSku(a, 1.0f);
    EXPECT_EQ(map.SetOrCreateProperty(clash), nullptr);

    // An entry keeps its value when the loaded property has none along the chain.
    LoadedProperty<int> elsewhere(LoadedPropertyGeneric::Name("count"));
    elsewhere.SetValueAtSku(u, 8);
    EXPECT_FALSE(map.GetProperty<int>(AsciiString("count"))->TrySetValue(elsewhere));
    EXPECT_EQ(map.GetProperty<int>(AsciiString("count"))->GetValue(), 4);

    PropertyDefinition<int> definition(AsciiString("COUNT"));
    definition.SetDefaultValue(7);
    EXPECT_EQ(map.SetOrCreateProperty(definition), created);
    EXPECT_EQ(map.GetProperty<int>(AsciiString("count"))->GetValue(), 7);
    PropertyDefinition<AsciiString> label(AsciiString("label"));
    UIPropertyMapEntryGeneric* fresh = map.SetOrCreateProperty(label);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->HasLoadedValueMark());
    EXPECT_EQ(map.GetSize(), 2u);
    PropertyDefinition<bool> wrong(AsciiString("label"));
    EXPECT_EQ(map.SetOrCreateProperty(wrong), nullptr);
}
} // namespace
