/*
 * Checks the editor header and the small types around it: annotation order and defaults, the
 * shared placeholder, entity header cloning and string table ownership. Each test builds its own
 * objects, though the placeholder and the editor id sequence are shared by the whole process, so
 * ids are compared relative to each other.
 */
#include "engine/ui/core/property_editor_header.h"

#include "engine/core/string_table.h"
#include "engine/ui/core/entity_header.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/core/ui_string_table_reference.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using namespace Plinth::GameCore::PropertyAnnotations;

TEST(PropertyEditorHeader, AnnotationsApplyInOrderOverTheDefaults)
{
    // Unlike a null argument, Empty is really called, and its Apply changes nothing, so every
    // field checked below must still hold its default.
    const Empty empty;
    const UIPropertyEditorHeader defaults(&empty, &empty, &empty, &empty, &empty, &empty, &empty, &empty, &empty,
                                          &empty);
    EXPECT_STREQ(defaults.m_category.c_str(), "Miscellaneous");
    EXPECT_TRUE(defaults.m_description.IsEmpty());
    EXPECT_EQ(defaults.m_editable, 1);
    EXPECT_EQ(defaults.m_increment, 0.0f);
    EXPECT_EQ(defaults.m_backgroundColour, 0xFFFFFFFFu);

    // Both increments go in, 0.5 first and 2.0 second, so reading back 2.0 proves that the later
    // annotation wins.
    const Increment half(0.5f);
    const Increment two(2.0f);
    // The default is 1, so only a zero can show that the annotation was applied.
    const Editable locked(0);
    const Category category("Layout");
    const Description description("Where it sits");
    const EditorParam param("slider");
    const DropDownSource source("fonts");
    const Min min(-1.0f);
    const Max max(4.0f);
    const DropDowns items{"Left", "Right"};
    const UIPropertyEditorHeader header(&half, &two, &locked, &category, &description, &param, &source, &min, &max,
                                        &items);
    EXPECT_EQ(header.m_increment, 2.0f);
    EXPECT_EQ(header.m_editable, 0);
    EXPECT_STREQ(header.m_category.c_str(), "Layout");
    EXPECT_STREQ(header.m_description.c_str(), "Where it sits");
    EXPECT_STREQ(header.m_editorParam.c_str(), "slider");
    EXPECT_STREQ(header.m_dropDownSource.c_str(), "fonts");
    EXPECT_EQ(header.m_min, -1.0f);
    EXPECT_EQ(header.m_max, 4.0f);
    ASSERT_EQ(header.m_dropDowns.size(), 2u);
    EXPECT_STREQ(header.m_dropDowns[1].c_str(), "Right");
}

TEST(PropertyEditorHeader, EveryEntrySharesThePlaceholder)
{
    // Two different value types are used on purpose: the header must be the same object whatever
    // the entry holds.
    UIPropertyMapEntry<int> a;
    UIPropertyMapEntry<AsciiString> b;
    EXPECT_EQ(a.GetEditorHeader(), b.GetEditorHeader());
    EXPECT_EQ(a.GetEditorHeader(), UIPropertyEditorHeader::Create());
    EXPECT_EQ(a.GetType(), UIPropertyType::UIPT_int);

    UIPropertyEditorHeaderWrapper empty;
    // The constructor ignores its argument, so even a null pointer yields the placeholder.
    UIPropertyEditorHeaderWrapper given(nullptr);
    EXPECT_EQ(given.Get(), UIPropertyEditorHeader::Create());
    UIPropertyEditorHeaderWrapper copy(given);
    EXPECT_EQ(copy.Get(), UIPropertyEditorHeader::Create());
    // Assigning from an empty holder must clear the pointer and not fall back to the placeholder.
    copy = empty;
    EXPECT_EQ(copy.Get(), nullptr);
}

TEST(EntityHeader, OneSharedRecordAndCloning)
{
    // Neither wrapper has a header of its own, yet Get gives both the same record.
    EntityHeaderWrapper first;
    EntityHeaderWrapper second;
    EXPECT_FALSE(first.HasHeader());
    EXPECT_EQ(first.Get(), second.Get());
    EntityHeader a;
    EntityHeader b;
    EXPECT_GE(a.m_editorId.load(), 9u);
    // Ids are handed out in sequence, so this holds only while no other EntityHeader is created
    // between a and b.
    EXPECT_EQ(b.m_editorId.load(), a.m_editorId.load() + 1);
    a.m_unsaved = 1;
    a.m_selected = 1;
    // Zeroed first so that the 1 expected below can only come from CloneFrom.
    b.m_dirty = 0;
    b.CloneFrom(a);
    EXPECT_EQ(b.m_dirty.load(), 1);
    EXPECT_EQ(b.m_unsaved.load(), 1);
    // The source was selected, but selection does not travel with a clone.
    EXPECT_EQ(b.m_selected.load(), 0);
    EXPECT_EQ(b.m_clonedEditorId.load(), a.m_editorId.load());
}

TEST(UIStringTableReference, DestroyDeletesOnlyOwnedTables)
{
    // The unique_ptr still deletes this table at the end of the test, so a Destroy that deleted a
    // borrowed table would cause a double delete.
    std::unique_ptr<StringTable> kept(new StringTable());
    Lattice::UIStringTableReference borrowed(kept.get(), false);
    borrowed.Destroy();
    EXPECT_EQ(static_cast<StringTable*>(borrowed), nullptr);
    Lattice::UIStringTableReference owned(new StringTable(), true);
    owned.Destroy();
    EXPECT_EQ(static_cast<StringTable*>(owned), nullptr);
    EXPECT_NE(kept.get(), nullptr);
}
} // namespace
