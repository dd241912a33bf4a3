// The page array over data: which elements become pages (paths, filters, sorters, keys of any
// type), what a page serves as "^" and its outer levels, documents replaced while shown, the
// editor's lists, the culling table and old screens' source ids.
#include "engine/ui/widgets/component_generic_page.h"

#include "engine/core/timing.h"
#include "engine/ui/widgets/page_array_test_support.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using PageArrayTest::PlainPageArray;
using WidgetTest::WidgetFixture;

Json::Value ParseJson(const char* text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    const std::string s(text);
    EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &value, nullptr)) << text;
    return value;
}

// Eight elements: scores of mixed kinds (5 and 5.0 differ, one missing, one a string) and three
// equal "tie" keys at 2, 5 and 7.
const char* const c_items = R"({
  "items": [
    {"score": 5, "name": "zero"},
    {"score": 20},
    {"score": 3, "tie": 1},
    {"name": "no score"},
    {"score": 5.0},
    {"score": 9, "tie": 1, "stats": {"hp": 4}},
    {"score": "abc"},
    {"score": 1, "tie": 1}
  ],
  "object": {"a": 1},
  "count": 3
})";

class PageArray : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        PageArrayTest::RegisterTypes();
        screen = LoadScreen("ComponentScreen", "pages");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
        source = SmartPtr<Lattice::DataSource>(new Lattice::DataSource());
        source->SetData(ParseJson(c_items));
        ASSERT_NE(PageArrayTest::Publish(manager, screen, "Items", source), nullptr);
    }

    PlainPageArray* MakeArray(Component* parent, const char* id, const char* path, const char* binding = "")
    {
        Component* made = manager.CreateComponent(parent, AsciiString("PageArrayTestPlain"), AsciiString(id));
        auto* array = Component::TryCast<PlainPageArray>(made);
        EXPECT_NE(array, nullptr) << id;
        if (array == nullptr)
            return nullptr;
        array->labelBinding = AsciiString(binding);
        SetText(*array, "pageDataSourcePath", path);
        return array;
    }

    static void SetText(Component& component, const char* name, const char* value)
    {
        Set<AsciiString>(component, name, AsciiString(value));
    }

    static std::vector<uint32_t> Indices(const PlainPageArray& array) { return array.GetFilteredIndices(); }

    static float LabelWidth(const PlainPageArray& array, int page)
    {
        ComponentGenericPage* p = array.GetGenericPage(page);
        if (p == nullptr)
            return -1.0f;
        auto* label = Component::TryCast<ComponentVisual>(p->GetComponent(AsciiString("label")));
        return label ? label->GetWidth() : -1.0f;
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }

    void Replace(const char* json)
    {
        source->SetData(ParseJson(json));
        source->TriggerModified();
    }

    ComponentScreenWidget* screen = nullptr;
    SmartPtr<Lattice::DataSource> source;
};

// Each case sets the array's properties after loading and reads which elements became pages.
TEST_F(PageArray, TheFilterAndSorterChooseAndOrderThePages)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* filterKey;
        const char* filterOperator;
        const char* filterValue;
        const char* sorter;
        const char* sortKey;
        bool descending;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"every element", "@(Items).items", "", "", "", "", "", false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"fragments without a source name", "items", "", "", "", "", "", false, {}},
        {"a path to nothing", "@(Items).missing.deeper", "", "", "", "", "", false, {}},
        {"a path to an object", "@(Items).object", "", "", "", "", "", false, {}},
        {"a path to a number", "@(Items).count", "", "", "", "", "", false, {}},
        {"a source nobody publishes", "@(Nobody).items", "", "", "", "", "", false, {}},
        {"an index outside the array", "@(Items).items.99", "", "", "", "", "", false, {}},
        // null orders before numbers, a string after them, and a real after every integer.
        {"below 10 takes the element without a score", "@(Items).items", "score", "<", "10", "", "", false,
         {0, 2, 3, 5, 7}},
        {"5 is not 5.0", "@(Items).items", "score", "==", "5", "", "", false, {0}},
        {"5.0 is not 5", "@(Items).items", "score", "==", "5.0", "", "", false, {4}},
        {"a string against numbers", "@(Items).items", "score", ">=", "\"a\"", "", "", false, {6}},
        {"an operator nobody knows", "@(Items).items", "score", "~=", "5", "", "", false, {}},
        {"a value without a key takes all", "@(Items).items", "", "==", "5", "", "", false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a key without a value takes all", "@(Items).items", "score", "==", "", "", "", false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"equal keys keep their order", "@(Items).items", "tie", "==", "1", "By JSON Value", "tie", false,
         {2, 5, 7}},
        {"equal keys reversed when descending", "@(Items).items", "tie", "==", "1", "By JSON Value", "tie", true,
         {7, 5, 2}},
        // null, then the integers, then the real, then the string.
        {"scores of every kind", "@(Items).items", "", "", "", "By JSON Value", "score", false,
         {3, 7, 2, 0, 5, 1, 4, 6}},
        {"a sorter nobody knows ignores descending", "@(Items).items", "tie", "==", "1", "Shuffle", "tie", true,
         {2, 5, 7}},
        {"a sorter without a key ignores descending", "@(Items).items", "", "", "", "By JSON Value", "", true,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a key of the wrong kind", "@(Items).items", "score.hp", "<", "10", "By JSON Value", "name.x", true,
         {7, 6, 5, 4, 3, 2, 1, 0}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string id = "array" + std::to_string(n++);
        PlainPageArray* array = MakeArray(screen, id.c_str(), c.path);
        ASSERT_NE(array, nullptr);
        SetText(*array, "pageDataSourceFilterKey", c.filterKey);
        SetText(*array, "pageDataSourceFilterOperator", c.filterOperator);
        SetText(*array, "pageDataSourceFilterValue", c.filterValue);
        SetText(*array, "pageDataSourceSorter", c.sorter);
        SetText(*array, "pageDataSourceSortKey", c.sortKey);
        Set<bool>(*array, "pageDataSourceSortDescending", c.descending);
        Frame();
        EXPECT_EQ(Indices(*array), c.expected) << c.name;
        EXPECT_EQ(array->GetNumPages(), static_cast<int>(c.expected.size())) << c.name;
    }
}

// Text that is not JSON is stored back as the JSON string of itself and filters as that string.
TEST_F(PageArray, AFilterValueThatIsNotJsonIsStoredAsAString)
{
    PlainPageArray* array = MakeArray(screen, "strings", "@(Items).items");
    ASSERT_NE(array, nullptr);
    SetText(*array, "pageDataSourceFilterKey", "score");
    SetText(*array, "pageDataSourceFilterOperator", "==");
    SetText(*array, "pageDataSourceFilterValue", "abc");
    EXPECT_STREQ(
        array->GetPropertyMap().GetProperty<AsciiString>(AsciiString("pageDataSourceFilterValue"))->GetValue()._GetPtr(),
        "\"abc\"");
    Frame();
    EXPECT_EQ(Indices(*array), (std::vector<uint32_t>{6}));
    // A quote or backslash in the text is escaped, so the stored text parses back to the same string.
    SetText(*array, "pageDataSourceFilterValue", "a\"b\\");
    EXPECT_STREQ(
        array->GetPropertyMap().GetProperty<AsciiString>(AsciiString("pageDataSourceFilterValue"))->GetValue()._GetPtr(),
        "\"a\\\"b\\\\\"");
}

// Every page has its own "^": a holder of one page's reference keeps reading that page's element
// whichever page asked last, and components inside the pages show their own elements.
TEST_F(PageArray, EachPageServesItsOwnElement)
{
    PlainPageArray* array = MakeArray(screen, "own", "@(Items).items", "@(^).score");
    ASSERT_NE(array, nullptr);
    SetText(*array, "pageDataSourceFilterKey", "score");
    SetText(*array, "pageDataSourceFilterOperator", "<");
    SetText(*array, "pageDataSourceFilterValue", "100");
    SetText(*array, "pageDataSourceSorter", "By JSON Value");
    SetText(*array, "pageDataSourceSortKey", "score");
    Frame();
    ASSERT_EQ(array->GetNumPages(), 6);
    // Sorted: missing (the label's width back to its default), 1, 3, 5, 9, 20.
    const float expected[] = {100.0f, 1.0f, 3.0f, 5.0f, 9.0f, 20.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(LabelWidth(*array, i), expected[i]) << i;

    const SmartPtr<const Lattice::IDataSourceReference> first(
        array->GetGenericPage(1)->GetDataSource(AsciiString("^")));
    const SmartPtr<const Lattice::IDataSourceReference> second(
        array->GetGenericPage(2)->GetDataSource(AsciiString("^")));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(first->GetData()["score"].asInt(), 1);
    EXPECT_EQ(second->GetData()["score"].asInt(), 3);
    EXPECT_EQ(first->GetDataSource(), source.GetPtr());
    // Asking again gives the same reference.
    EXPECT_EQ(array->GetGenericPage(1)->GetDataSource(AsciiString("^")), first.GetPtr());
}

// The document replaced while pages show it: pages follow at the next update, and a reference held
// meanwhile reads the new document or nothing, never freed memory.
TEST_F(PageArray, PagesFollowADocumentReplacedWhileTheyShow)
{
    PlainPageArray* array = MakeArray(screen, "replaced", "@(Items).items", "@(^).score");
    ASSERT_NE(array, nullptr);
    Frame();
    ASSERT_EQ(array->GetNumPages(), 8);
    const SmartPtr<const Lattice::IDataSourceReference> last(
        array->GetGenericPage(7)->GetDataSource(AsciiString("^")));
    ASSERT_TRUE(last);
    const unsigned int countBefore = last->GetModifyCount();

    source->SetData(ParseJson(R"({"items": [{"score": 40}, {"score": 50}]})"));
    EXPECT_TRUE(last->GetData().isNull());
    source->TriggerModified();
    Frame();
    EXPECT_EQ(array->GetNumPages(), 2);
    EXPECT_FLOAT_EQ(LabelWidth(*array, 0), 40.0f);
    EXPECT_FLOAT_EQ(LabelWidth(*array, 1), 50.0f);
    EXPECT_NE(last->GetModifyCount(), countBefore);

    // Not an array any more: no pages.
    Replace(R"({"items": {"score": 1}})");
    Frame();
    EXPECT_EQ(array->GetNumPages(), 0);
    Replace(c_items);
    Frame();
    EXPECT_EQ(array->GetNumPages(), 8);
    EXPECT_EQ(last->GetData()["score"].asInt(), 1);

    // The array goes; the held reference reads nothing from then on.
    manager.MarkComponentForDelete(array);
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_TRUE(last->GetData().isNull());
    EXPECT_EQ(last->GetDataSource(), nullptr);
}

// "^" is the page's element; one more caret per enclosing page; "^x" and an index outside the
// pages reach nothing; a page without an array answers as any component.
TEST_F(PageArray, CaretsReachTheEnclosingPagesElements)
{
    source->SetData(ParseJson(R"({"items": [
        {"score": 10, "children": [{"score": 1}, {"score": 2}]},
        {"score": 20, "children": [{"score": 3}]}]})"));
    source->TriggerModified();
    PlainPageArray* outer = MakeArray(screen, "outer", "@(Items).items", "@(^).score");
    ASSERT_NE(outer, nullptr);
    Frame();
    ASSERT_EQ(outer->GetNumPages(), 2);
    ComponentGenericPage* outerPage = outer->GetGenericPage(0);
    PlainPageArray* inner = MakeArray(outerPage, "inner", "@(^).children", "@(^^).score");
    ASSERT_NE(inner, nullptr);
    Frame();
    Frame();
    ASSERT_EQ(inner->GetNumPages(), 2);
    EXPECT_FLOAT_EQ(LabelWidth(*inner, 0), 10.0f);
    EXPECT_FLOAT_EQ(LabelWidth(*inner, 1), 10.0f);
    ComponentGenericPage* innerPage = inner->GetGenericPage(1);
    const Lattice::IDataSourceReference* own = innerPage->GetDataSource(AsciiString("^"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetData()["score"].asInt(), 2);
    const Lattice::IDataSourceReference* outerElement = innerPage->GetDataSource(AsciiString("^^"));
    ASSERT_NE(outerElement, nullptr);
    EXPECT_EQ(outerElement->GetData()["score"].asInt(), 10);
    EXPECT_EQ(innerPage->GetDataSource(AsciiString("^^^")), nullptr);
    EXPECT_EQ(innerPage->GetDataSource(AsciiString("^x")), nullptr);
    EXPECT_EQ(innerPage->GetDataSource(AsciiString("Items")), screen->GetDataSource(AsciiString("Items")));
    EXPECT_EQ(inner->GetPageDataSource(AsciiString("^"), 2), nullptr);
    EXPECT_EQ(inner->GetPageDataSource(AsciiString("^"), -1), nullptr);

    // The names listed inside a page: the outer levels one caret further out, and "^" itself.
    const Lattice::DataSourceReferenceMap names = innerPage->GetDataSources();
    EXPECT_EQ(names.count(AsciiString("Items")), 1u);
    EXPECT_EQ(names.count(AsciiString("^")), 1u);
    EXPECT_EQ(names.count(AsciiString("^^")), 1u);
    EXPECT_TRUE(names.at(AsciiString("^"))->GetData().isNull());

    Component* made = manager.CreateComponent(screen, AsciiString("ComponentGenericPage"), AsciiString("alone"));
    auto* alone = Component::TryCast<ComponentGenericPage>(made);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetDataSource(AsciiString("Items")), screen->GetDataSource(AsciiString("Items")));
    EXPECT_EQ(alone->GetDataSource(AsciiString("^")), nullptr);
    EXPECT_EQ(alone->GetDataSources().count(AsciiString("^")), 0u);
}

// While culled, a page answers by its array's culling mode; otherwise as any component.
TEST_F(PageArray, ACulledPageAnswersByItsArraysMode)
{
    PlainPageArray* array = MakeArray(screen, "culled", "@(Items).items");
    ASSERT_NE(array, nullptr);
    Frame();
    ComponentGenericPage* page = array->GetGenericPage(0);
    ASSERT_NE(page, nullptr);
    struct Case
    {
        int mode;
        bool culled;
        bool enabled, visible, updating;
    };
    const Case cases[] = {
        {1, true, false, false, false}, {2, true, true, false, false}, {3, true, true, false, true},
        {7, true, true, true, true},    {1, false, true, true, true},  {0, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        array->cullingMode = c.mode;
        page->SetCulled(c.culled);
        EXPECT_EQ(page->IsEnabled(), c.enabled) << c.mode << c.culled;
        EXPECT_EQ(page->IsVisible(), c.visible) << c.mode << c.culled;
        EXPECT_EQ(page->IsUpdating(), c.updating) << c.mode << c.culled;
    }
}

// The editor's lists: value members of an element, arrays of the visible sources, the filters and
// sorters of the path's source; other names are not the array's.
TEST_F(PageArray, TheDropDownListsComeFromTheData)
{
    PlainPageArray* array = MakeArray(screen, "lists", "@(Items).items");
    ASSERT_NE(array, nullptr);
    Frame();
    auto list = [&](const char* name) {
        std::vector<AsciiString> entries;
        EXPECT_TRUE(array->GetDropDownSourceEntries(array, AsciiString(name), entries)) << name;
        std::vector<std::string> out;
        for (const AsciiString& e : entries)
            out.emplace_back(e._GetPtr());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(list("SubPageDataSourceKey"), (std::vector<std::string>{"name", "score", "stats.hp", "tie"}));
    EXPECT_EQ(list("SubPageDataSourceArray"), (std::vector<std::string>{"@(Items).items"}));
    const std::vector<std::string> filters = list("SubPageDataSourceFilterOperator");
    EXPECT_EQ(filters, (std::vector<std::string>{"!=", "<", "<=", "==", ">", ">="}));
    EXPECT_EQ(list("SubPageDataSourceSorter"), (std::vector<std::string>{"By JSON Value"}));
    std::vector<AsciiString> other;
    EXPECT_FALSE(array->GetDropDownSourceEntries(array, AsciiString("SomethingElse"), other));
    EXPECT_TRUE(other.empty());
}

// Screens of 1.4.0.1 and older named a page's data by the path of the array serving it; such
// names become carets, one per page level out, as the array finishes loading.
TEST_F(PageArray, OldScreensSourceIdsBecomeCarets)
{
    source->SetData(ParseJson(R"({"items": [{"score": 10, "children": [{"score": 1}]}]})"));
    source->TriggerModified();
    struct Case
    {
        const char* name;
        Version version;
        const char* path;
        const char* child;
        const char* grandchild;
    };
    const Case cases[] = {
        {"legacy", Version(1, 4, 0, 1), "@(^).children", "^", "^^"},
        {"current", Version(1, 4, 0, 2), nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string outerId = "outer" + std::to_string(n++);
        screen->SetVersion(c.version);
        PlainPageArray* outer = MakeArray(screen, outerId.c_str(), "@(Items).items");
        ASSERT_NE(outer, nullptr);
        Frame();
        ComponentGenericPage* outerPage = outer->GetGenericPage(0);
        ASSERT_NE(outerPage, nullptr);
        // The old id: the outer array's path below the screen's parent.
        const std::string oldId = std::string("pages.") + outerId;

        // Built the way a file builds it, bindings first, then attached and finished.
        Component* made = manager.CreateComponent(AsciiString("PageArrayTestPlain"));
        auto* inner = Component::TryCast<PlainPageArray>(made);
        ASSERT_NE(inner, nullptr);
        inner->SetId(AsciiString("inner"));
        inner->PostCreate();
        const AsciiString oldPath = Serialize(Lattice::DataSourcePath(AsciiString(oldId.c_str()), {"children"}));
        SetText(*inner, "pageDataSourcePath", oldPath._GetPtr());
        Component* child = manager.CreateComponent(AsciiString("ComponentVisual"));
        child->SetId(AsciiString("child"));
        child->GetModifiableDataBindings()->SetBinding(
            AsciiString("width"), Lattice::DataSourcePath(AsciiString(oldId.c_str()), {"score"}));
        inner->GetScrollableSpace()->AddChild(child, GameCore::HierarchyChangeReason::Detach);
        Component* pageMade = manager.CreateComponent(AsciiString("ComponentGenericPage"));
        auto* innerPage = Component::TryCast<ComponentGenericPage>(pageMade);
        ASSERT_NE(innerPage, nullptr);
        inner->SetPagesParentAndIndex(innerPage, 0);
        inner->GetScrollableSpace()->AddChild(innerPage, GameCore::HierarchyChangeReason::Detach);
        Component* grandchild = manager.CreateComponent(AsciiString("ComponentVisual"));
        grandchild->GetModifiableDataBindings()->SetBinding(
            AsciiString("height"), Lattice::DataSourcePath(AsciiString(oldId.c_str()), {"score"}));
        innerPage->AddChild(grandchild, GameCore::HierarchyChangeReason::Detach);
        // Not a legacy id: no "." in it.
        Component* plain = manager.CreateComponent(AsciiString("ComponentVisual"));
        plain->GetModifiableDataBindings()->SetBinding(AsciiString("height"),
                                                       Lattice::DataSourcePath(AsciiString("Items"), {"count"}));
        innerPage->AddChild(plain, GameCore::HierarchyChangeReason::Detach);
        outerPage->AddChild(inner, GameCore::HierarchyChangeReason::Detach);
        inner->FinishLoading(true);

        auto sourceOf = [](Component* component, const char* property) {
            const Lattice::DataSourcePath* path = component->GetDataBindings()->FindBinding(AsciiString(property));
            return path ? std::string(path->GetSourceName()._GetPtr()) : std::string("<none>");
        };
        const std::string path =
            inner->GetPropertyMap().GetProperty<AsciiString>(AsciiString("pageDataSourcePath"))->GetValue()._GetPtr();
        if (c.path != nullptr)
        {
            EXPECT_EQ(path, c.path) << c.name;
            EXPECT_EQ(sourceOf(child, "width"), c.child) << c.name;
            EXPECT_EQ(sourceOf(grandchild, "height"), c.grandchild) << c.name;
        }
        else
        {
            EXPECT_EQ(path, oldPath._GetPtr()) << c.name;
            EXPECT_EQ(sourceOf(child, "width"), oldId) << c.name;
            EXPECT_EQ(sourceOf(grandchild, "height"), oldId) << c.name;
        }
        EXPECT_EQ(sourceOf(plain, "height"), "Items") << c.name;
    }
}
} // namespace
