// Tables, flows, expanding items and clippers: where the layouts put their children, how an
// expanding item eases and answers taps, and what a clipper's shape cuts away, for drawing and for
// touches through the real input manager.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/timing.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/widgets/component_clipper.h"
#include "engine/ui/widgets/component_expanding_item.h"
#include "engine/ui/widgets/component_flow_layout.h"
#include "engine/ui/widgets/component_table_layout.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using WidgetTest::WidgetFixture;

// Shared ground for the layout tests: SetUp leaves an enabled screen to hang components on, Make
// builds a typed child under a given parent, and Get reads a property by name. Tests either call a
// layout directly, to check one pass, or run Frame, to let the manager's own update do it.
class LayoutWidgets : public WidgetFixture
{
protected:
    // The base fixture comes first because the screen is loaded through what it sets up. A fatal
    // failure here keeps the test body from running, so tests use the screen without checking it.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "layout");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
    }
    // The clock is advanced before the manager updates, so whatever reads the frame time during
    // the update sees this frame and not the last.
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }

    // T must match the type string, since the result is cast without a check. A width of 0 means
    // "leave the size alone", not "make it 0 wide", and a height given without a width is ignored
    // too.
    template <typename T = ComponentVisual>
    T* Make(Component* parent, const char* type, const char* id, float width = 0.0f, float height = 0.0f)
    {
        Component* made = manager.CreateComponent(parent, AsciiString(type), AsciiString(id));
        EXPECT_NE(made, nullptr) << type;
        T* component = static_cast<T*>(made);
        // Plain components have no size, so the cast is tested first; this lets the same helper
        // make the non-visual children that the table and flow tests need.
        if (ComponentVisual* visual = Component::TryCast<ComponentVisual>(made);
            visual != nullptr && width > 0.0f)
            visual->SetSize(_Vector2<float>(width, height));
        return component;
    }

    template <typename T>
    static T Get(Component& component, const char* name)
    {
        // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value. A missing property therefore fails the test and yields a default T
        // instead of reading through null.
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry != nullptr ? entry->GetValue() : T();
    }

    ComponentScreenWidget* screen = nullptr;
};

// --- Table ---------------------------------------------------------------------------------------

struct Table
{
    ComponentTableLayout* table;
    ComponentTableRow* rows[2];
    // Indexed by row, then column. The first row gets two cells, so cells[0][2] stays null and
    // must not be used.
    ComponentVisual* cells[2][3];
};

TEST_F(LayoutWidgets, ATablePlacesRowsAndCellsByTheFirstCellOfEachColumn)
{
    // The 200-wide table of two rows: cells 50 and 70.2 wide above, rows 30.06 and 20 high; the
    // second row has a third cell 33 wide and a non-visual child that takes no column.
    const auto build = [this](const std::function<void(ComponentTableLayout&)>& configure)
    {
        // Value-initialised, so the cell that is not built is null rather than garbage. The
        // configure step runs before any row exists, and the caller starts the layout itself.
        Table t{};
        t.table = Make<ComponentTableLayout>(screen, "ComponentTableLayout", "table", 200, 100);
        if (configure)
            configure(*t.table);
        const float heights[2] = {30.06f, 20.0f};
        const float widths[2][3] = {{50.0f, 70.2f, 0.0f}, {10.0f, 10.0f, 33.0f}};
        for (int r = 0; r < 2; ++r)
        {
            t.rows[r] = Make<ComponentTableRow>(t.table, "ComponentTableRow", "row", 10, heights[r]);
            // The plain child is added ahead of the row's cells on purpose: if it took a column,
            // the three cells after it would shift by one and their widths and positions below
            // would be wrong.
            if (r == 1)
                Make<Component>(t.rows[r], "Component", "note");
            for (int c = 0; c < (r == 0 ? 2 : 3); ++c)
                t.cells[r][c] = Make(t.rows[r], "ComponentVisual", "cell", widths[r][c], 5);
        }
        return t;
    };

    // An empty function skips the configure step, so this table has none of the size flags the
    // later cases turn on.
    Table t = build({});
    // Not a row: neither moved nor counted.
    ComponentVisual* stray = Make(t.table, "ComponentVisual", "stray", 10, 10);
    stray->SetPosition(_Vector3<float>(7, 8, 0));
    // The layout owns the transform of a cell: the rotation of 30 and the scale of 2 set here must
    // be back to 0 and 1 after the pass.
    t.cells[0][1]->SetRotation(ComponentRotation(0, 0, 30));
    t.cells[0][1]->SetScale(_Vector3<float>(2, 2, 1));
    t.table->PerformTableLayout();
    EXPECT_FLOAT_EQ(t.rows[0]->GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(t.rows[0]->GetPosition().y, 0.0f);
    // The first row's height of 30.06 is rounded up to a whole unit, so the second row starts at
    // 31.
    EXPECT_FLOAT_EQ(t.rows[1]->GetPosition().y, 31.0f);
    EXPECT_FLOAT_EQ(t.cells[0][0]->GetWidth(), 50.0f);
    // A first-row cell keeps its own 70.2 although its column is rounded up to 71. The cell below,
    // made 10 wide, takes the column's full 71, and the third column starts at 50 + 71 = 121.
    EXPECT_FLOAT_EQ(t.cells[0][1]->GetWidth(), 70.2f);
    EXPECT_FLOAT_EQ(t.cells[0][1]->GetHeight(), 31.0f);
    EXPECT_FLOAT_EQ(t.cells[0][1]->GetPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(t.cells[0][1]->GetRotation().z, 0.0f);
    EXPECT_FLOAT_EQ(t.cells[0][1]->GetScale().x, 1.0f);
    EXPECT_FLOAT_EQ(t.cells[1][0]->GetWidth(), 50.0f);
    EXPECT_FLOAT_EQ(t.cells[1][1]->GetWidth(), 71.0f);
    EXPECT_FLOAT_EQ(t.cells[1][1]->GetHeight(), 20.0f);
    // The first row has no third cell, so the third column takes its width from the second row's
    // cell, the first one found in that column.
    EXPECT_FLOAT_EQ(t.cells[1][2]->GetWidth(), 33.0f);
    EXPECT_FLOAT_EQ(t.cells[1][2]->GetPosition().x, 121.0f);
    EXPECT_FLOAT_EQ(stray->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(stray->GetPosition().y, 8.0f);
    // The rows add up to 31 + 20 = 51, yet without the height flag the table keeps the 100 it was
    // made with.
    EXPECT_FLOAT_EQ(t.table->GetHeight(), 100.0f);

    struct Case
    {
        const char* what;
        const char* flag;
        float expectedTableWidth, expectedTableHeight;
        // The second cell of the first row is the telling one: its width shows whether the column
        // was stretched, and its x shows the width given to the column before it.
        float secondCellWidth, secondCellX;
    };
    // Fitting scales the columns by one common factor: 50 + 71 + 33 = 154 becomes 200, about
    // 1.2987 times as wide. The second cell then measures about 92.2 and starts at about 64.9. The
    // rounded 71 is stretched, not the cell's own 70.2.
    const float factor = 200.0f / 154.0f;
    const Case cases[] = {
        // Three columns of 50, 71 and 33 stretched to 200.
        {"fit", "autoSizeColumnsToFit", 200.0f, 100.0f, 71.0f * factor, 50.0f * factor},
        {"width", "autoSizeContainerWidth", 154.0f, 100.0f, 70.2f, 50.0f},
        {"height", "autoSizeContainerHeight", 200.0f, 63.0f, 70.2f, 50.0f},
    };
    for (const Case& c : cases)
    {
        Table made = build(
            [&c](ComponentTableLayout& table)
            {
                Set(table, c.flag, true);
                // The margins of 5 and 7 are set for the height case alone. They count towards the
                // container's height: 31 + 20 + 5 + 7 = 63.
                if (std::string(c.what) == "height")
                    table.SetLayoutMargins(PlinthRectangleT<float>(0, 5, 0, 7));
            });
        made.table->PerformTableLayout();
        EXPECT_NEAR(made.table->GetWidth(), c.expectedTableWidth, 1e-3f) << c.what;
        EXPECT_NEAR(made.table->GetHeight(), c.expectedTableHeight, 1e-3f) << c.what;
        EXPECT_NEAR(made.cells[0][1]->GetWidth(), c.secondCellWidth, 1e-3f) << c.what;
        EXPECT_NEAR(made.cells[0][1]->GetPosition().x, c.secondCellX, 1e-3f) << c.what;
        Component* done = made.table;
        // The finished table is deleted before the next case builds its own, so the cases do not
        // pile up on the screen.
        manager.DeleteComponent(done);
    }
}

TEST_F(LayoutWidgets, ATableFitsItsTwoColumnsAndKeepsItsRowsWhenItsOriginMoves)
{
    ComponentTableLayout* table =
        Make<ComponentTableLayout>(screen, "ComponentTableLayout", "table", 200, 100);
    Set(*table, "autoSizeColumnsToFit", true);
    ComponentTableRow* row = Make<ComponentTableRow>(table, "ComponentTableRow", "row", 10, 30);
    ComponentVisual* a = Make(row, "ComponentVisual", "a", 50, 5);
    ComponentVisual* b = Make(row, "ComponentVisual", "b", 70.2f, 5);
    table->PerformTableLayout();
    // The columns add up to 50 + 71 = 121 and are stretched to 200: the cells become about 82.64
    // and 117.36 wide, and the second starts where the first ends.
    EXPECT_NEAR(a->GetWidth(), 50.0f * 200.0f / 121.0f, 1e-3f);
    EXPECT_NEAR(b->GetWidth(), 71.0f * 200.0f / 121.0f, 1e-3f);
    EXPECT_NEAR(b->GetPosition().x, 82.6446f, 1e-3f);

    // Placed from its centre, the table shrinks to its rows' 51 units: its origin moves up by
    // 24.5 and the rows follow, so they stay at its top-left corner.
    ComponentTableLayout* centred =
        Make<ComponentTableLayout>(screen, "ComponentTableLayout", "centred", 200, 100);
    centred->SetOriginFromCenter(true);
    Set(*centred, "autoSizeContainerHeight", true);
    ComponentTableRow* rows[2] = {Make<ComponentTableRow>(centred, "ComponentTableRow", "r", 10, 30.06f),
                                  Make<ComponentTableRow>(centred, "ComponentTableRow", "r", 10, 20)};
    centred->PerformTableLayout();
    EXPECT_FLOAT_EQ(centred->GetHeight(), 51.0f);
    // With the origin in its centre, a table 200 wide and 51 high has its top-left corner at
    // (-100, -25.5). The second row lies one rounded row height lower, at -25.5 + 31 = 5.5.
    EXPECT_FLOAT_EQ(rows[0]->GetPosition().x, -100.0f);
    EXPECT_FLOAT_EQ(rows[0]->GetPosition().y, -25.5f);
    EXPECT_FLOAT_EQ(rows[1]->GetPosition().y, 5.5f);

    // Columns of no width have nothing to stretch: they stay 0 rather than turn into NaN.
    ComponentTableLayout* empty =
        Make<ComponentTableLayout>(screen, "ComponentTableLayout", "empty", 200, 100);
    Set(*empty, "autoSizeColumnsToFit", true);
    ComponentTableRow* flat = Make<ComponentTableRow>(empty, "ComponentTableRow", "row", 10, 10);
    ComponentVisual* zero = Make(flat, "ComponentVisual", "zero");
    // Make skips a size of 0, so the width has to be set to 0 explicitly. The columns then add up
    // to 0, which is the divisor when working out the stretch factor.
    zero->SetWidth(0.0f);
    empty->PerformTableLayout();
    EXPECT_EQ(zero->GetWidth(), 0.0f);

    // Cells of no number or past any screen take bounded, finite columns.
    ComponentTableLayout* wild = Make<ComponentTableLayout>(screen, "ComponentTableLayout", "wild", 200, 100);
    // With this flag the table's width is the sum of its columns, so a single infinite or NaN
    // column would show in the one value checked below.
    Set(*wild, "autoSizeContainerWidth", true);
    ComponentTableRow* wildRow = Make<ComponentTableRow>(wild, "ComponentTableRow", "row", 10, 10);
    Make(wildRow, "ComponentVisual", "huge")->SetWidth(1e30f);
    Make(wildRow, "ComponentVisual", "none")->SetWidth(std::nanf(""));
    wild->PerformTableLayout();
    EXPECT_FLOAT_EQ(wild->GetWidth(), 16777216.0f);

    // No rows: the table's own size flags change nothing.
    ComponentTableLayout* bare = Make<ComponentTableLayout>(screen, "ComponentTableLayout", "bare", 200, 100);
    Set(*bare, "autoSizeContainerWidth", true);
    Set(*bare, "autoSizeContainerHeight", true);
    bare->PerformTableLayout();
    EXPECT_FLOAT_EQ(bare->GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(bare->GetHeight(), 100.0f);

    // A cell that grows lays the table out again through its row.
    // The fitted widths settle once the snapped widths of the first row stop changing.
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    // With widths rounded up, the first pass's 82.64 and 117.36 read back as 83 and 118, a sum of
    // 201, so the next pass changes them slightly to about 82.59 and 117.41. Those round up to 83
    // and 118 again, and the layout rests. It must be valid here, or the check after the row's
    // invalidation would prove nothing.
    EXPECT_TRUE(table->GetLayoutValid());
    row->InvalidateLayout();
    EXPECT_FALSE(table->GetLayoutValid());
}

// --- Flow ----------------------------------------------------------------------------------------

TEST_F(LayoutWidgets, AFlowCentresItsRowAndSkipsWhatIsDisabled)
{
    ComponentFlow* flow = Make<ComponentFlow>(screen, "ComponentFlow", "flow", 300, 100);
    Set(*flow, "contentAlignment", _Vector2<float>(0.5f, 0.5f));
    ComponentVisual* first = Make(flow, "ComponentVisual", "first", 50, 20);
    ComponentVisual* off = Make(flow, "ComponentVisual", "off", 500, 500);
    // The disabled child is 500 by 500, larger than the flow itself, so counting it would visibly
    // upset the row. Its own position shows that the layout leaves it alone as well.
    off->SetPosition(_Vector3<float>(3, 4, 0));
    off->SetEnabled(false);
    // A visual grandchild under a plain component is laid out as a child.
    Component* group = Make<Component>(flow, "Component", "group");
    ComponentVisual* second = Make(group, "ComponentVisual", "second", 100, 40);
    flow->PerformLayout();
    // The two enabled children make a row 50 + 100 = 150 wide and 40 high. Centred in 300 by 100,
    // the row starts at x 75 and y 30. The 20-high first child is also centred within the row, so
    // it sits at 30 + 10 = 40.
    EXPECT_FLOAT_EQ(first->GetPosition().x, 75.0f);
    EXPECT_FLOAT_EQ(first->GetPosition().y, 40.0f);
    EXPECT_FLOAT_EQ(second->GetPosition().x, 125.0f);
    EXPECT_FLOAT_EQ(second->GetPosition().y, 30.0f);
    EXPECT_FLOAT_EQ(off->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(off->GetPosition().y, 4.0f);
    // Laid out again, nothing moves.
    flow->PerformLayout();
    EXPECT_FLOAT_EQ(second->GetPosition().x, 125.0f);

    // Both parts of the alignment are clamped to the range 0 to 1, so (2, -1) acts as (1, 0):
    // right-aligned at 300 - 150 = 150, and against the top. The write marks the layout invalid
    // but moves nothing until the next pass.
    Set(*flow, "contentAlignment", _Vector2<float>(2.0f, -1.0f));
    EXPECT_FLOAT_EQ(flow->GetContentAlignment().x, 1.0f);
    EXPECT_FLOAT_EQ(flow->GetContentAlignment().y, 0.0f);
    EXPECT_FALSE(flow->GetLayoutValid());
    flow->PerformLayout();
    EXPECT_FLOAT_EQ(first->GetPosition().x, 150.0f);
    EXPECT_FLOAT_EQ(second->GetPosition().y, 0.0f);
}

// --- Expanding item ------------------------------------------------------------------------------

class ExpandingItem : public LayoutWidgets
{
protected:
    // The item is made without a parent and configured before it joins the screen and finishes
    // loading, so the configured properties act as loaded ones. The log is connected last, so
    // events raised while loading are not recorded.
    ComponentExpandingItem* MakeItem(const std::function<void(ComponentExpandingItem&)>& configure = {})
    {
        Component* made =
            manager.CreateComponent(nullptr, AsciiString("ComponentExpandingItem"), AsciiString("item"));
        ComponentExpandingItem* item = static_cast<ComponentExpandingItem*>(made);
        item->SetWidth(100);
        if (configure)
            configure(*item);
        screen->AddChild(item, GameCore::HierarchyChangeReason::Detach);
        item->FinishLoading(true);
        const char* names[] = {"OnExpanded",           "OnContracted",    "OnExpandingStarted",
                               "OnContractingStarted", "OnClickedExpand", "OnClickedContract"};
        // This array must keep the same order as the names above it, because the two are paired by
        // index when the delegates are added.
        ComponentExpandingItem::ItemEvent* events[] = {
            &item->GetOnExpandedEvent(),         &item->GetOnContractedEvent(),
            &item->GetOnExpandingStartedEvent(), &item->GetOnContractingStartedEvent(),
            &item->GetOnClickedExpandEvent(),    &item->GetOnClickedContractEvent()};
        for (int i = 0; i < 6; ++i)
        {
            const std::string name = names[i];
            // The delegate holds a pointer to the stored closure, so the closure must not move. A
            // deque keeps its elements in place on push_back; a vector could reallocate and leave
            // the earlier delegates dangling.
            closures.push_back([this, name](ComponentExpandingItem*) { log.push_back(name); });
            events[i]->AddDelegate(
                ComponentExpandingItem::ItemEvent::DelegateType(&closures.back(), &Closure::operator()));
        }
        return item;
    }
    // Calls the item's touch handlers directly, without the input manager. The flag reports the
    // touch down alone, and it is cleared before the touch up so that the second call starts
    // unhandled.
    static void Tap(ComponentExpandingItem& item, bool* downTaken = nullptr)
    {
        bool handled = false;
        item.OnTouchDown(_Vector2<float>(10, 10), handled);
        if (downTaken)
            *downTaken = handled;
        handled = false;
        item.OnTouchUp(_Vector2<float>(10, 10), handled);
    }
    // Reading the log also empties it, so an expectation covers just the events since the previous
    // call.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    using Closure = std::function<void(ComponentExpandingItem*)>;
    std::deque<Closure> closures;
};

using Log = std::vector<std::string>;

TEST_F(ExpandingItem, ATapEasesItOpenAndAnotherClosesIt)
{
    ComponentExpandingItem* item = MakeItem();
    ASSERT_NE(item->GetHeaderComponent(), nullptr);
    ASSERT_NE(item->GetContentComponent(), nullptr);
    EXPECT_STREQ(item->GetContentComponent()->GetId()._GetPtr(), "Content");
    // An update of zero time lets the item settle at its closed height without advancing an
    // animation.
    item->Update(0.0f);
    EXPECT_FLOAT_EQ(item->GetHeight(), 100.0f);
    EXPECT_TRUE(item->GetClipsChildren());
    EXPECT_FALSE(item->GetContentComponent()->IsVisible());

    Tap(*item);
    EXPECT_EQ(TakeLog(), (Log{"OnClickedExpand", "OnExpandingStarted"}));
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanding);
    // The tap changes the item's state but does not write this property, so a loaded wish to be
    // open stays apart from what the user does.
    EXPECT_FALSE(Get<bool>(*item, "isExpandedDesired"));
    EXPECT_TRUE(item->GetContentComponent()->IsVisible());
    item->Update(0.15f);
    // Halfway through the 0.3 seconds the item has covered 1 - 0.5^5 = 0.96875 of the way from 100
    // to 200. The easing is fast at first and slow at the end, so the height is 196.875 and not
    // 150.
    EXPECT_NEAR(item->GetHeight(), 196.875f, 1e-3f);

    // Moving, it takes no touch and no focus.
    bool taken = true;
    // The flag starts as true so that a false afterwards must come from this tap. The log is not
    // read here; the later check for a lone OnExpanded also shows that this tap raised no click
    // event.
    Tap(*item, &taken);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(item->HasFocus());
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanding);

    item->Update(0.15f);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanded);
    EXPECT_FLOAT_EQ(item->GetHeight(), 200.0f);
    EXPECT_TRUE(Get<bool>(*item, "isExpanded"));
    EXPECT_EQ(TakeLog(), (Log{"OnExpanded"}));

    Tap(*item, &taken);
    EXPECT_TRUE(taken);
    EXPECT_EQ(TakeLog(), (Log{"OnClickedContract", "OnContractingStarted"}));
    item->Update(0.3f);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Contracted);
    EXPECT_EQ(TakeLog(), (Log{"OnContracted"}));
}

TEST_F(ExpandingItem, ATurnBackMidwayRunsFromTheHeightReached)
{
    ComponentExpandingItem* item = MakeItem();
    item->SetDesiredState(ComponentExpandingItemState::Expanded);
    // A fifth of the opening time covers 1 - 0.8^5, about 0.672 of the distance, so the height is
    // near 167. That leaves room to see it move either way.
    item->Update(0.06f);
    const float reached = item->GetHeight();
    ASSERT_GT(reached, 150.0f);
    ASSERT_LT(reached, 200.0f);
    TakeLog();
    item->SetDesiredState(ComponentExpandingItemState::Contracted);
    // A state set from code raises the started event without a clicked one. The log was emptied
    // just before, so the events of the opening do not show here.
    EXPECT_EQ(TakeLog(), (Log{"OnContractingStarted"}));
    // Turning back must not jump: the closing animation starts at the height already reached and
    // not at the full 200.
    EXPECT_FLOAT_EQ(item->GetHeight(), reached);
    item->Update(0.01f);
    EXPECT_LT(item->GetHeight(), reached);
    EXPECT_GT(item->GetHeight(), 100.0f);
    // Asked to open again, it turns from where it is; asked for where it heads, it is there.
    const float back = item->GetHeight();
    item->SetDesiredState(ComponentExpandingItemState::Expanded);
    EXPECT_FLOAT_EQ(item->GetHeight(), back);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanding);
    // The second request for the same target, made while the item is still on its way there, ends
    // the animation at once instead of restarting it.
    item->SetDesiredState(ComponentExpandingItemState::Expanded);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanded);
    EXPECT_FLOAT_EQ(item->GetHeight(), 200.0f);
}

TEST_F(ExpandingItem, ItsPropertiesOpenAndCloseIt)
{
    // No time to open: the next update ends the animation.
    ComponentExpandingItem* quick =
        MakeItem([](ComponentExpandingItem& item) { Set(item, "expandTime", 0.0f); });
    Tap(*quick);
    quick->Update(0.016f);
    EXPECT_EQ(quick->GetState(), ComponentExpandingItemState::Expanded);
    EXPECT_FLOAT_EQ(quick->GetHeight(), 200.0f);
    // Both items write to the same log and the entries do not say which item raised them, so the
    // quick item's events are dropped before the next one is tested.
    TakeLog();

    // "isExpanded" jumps without an animation.
    ComponentExpandingItem* item = MakeItem();
    Set(*item, "isExpanded", true);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Expanded);
    EXPECT_FLOAT_EQ(item->GetHeight(), 200.0f);
    // The jump raises just the end event: no started event, as there is no animation, and no
    // clicked event, as there was no tap.
    EXPECT_EQ(TakeLog(), (Log{"OnExpanded"}));
    Set(*item, "isExpanded", false);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Contracted);
    EXPECT_EQ(TakeLog(), (Log{"OnContracted"}));

    // "canExpand": off, a touch down is not taken; any write closes an open item.
    Set(*item, "canExpand", false);
    bool taken = true;
    Tap(*item, &taken);
    EXPECT_FALSE(taken);
    // Writing "isExpanded" opens the item even while "canExpand" is off. This gives the next write
    // an open item to close, and that write closes it with the animation, even though the value
    // written is true.
    Set(*item, "isExpanded", true);
    TakeLog();
    Set(*item, "canExpand", true);
    EXPECT_EQ(item->GetState(), ComponentExpandingItemState::Contracting);
    EXPECT_EQ(TakeLog(), (Log{"OnContractingStarted"}));

    // Loaded wanting to be open, it starts opening at once.
    ComponentExpandingItem* eager =
        MakeItem([](ComponentExpandingItem& item) { Set(item, "isExpandedDesired", true); });
    EXPECT_EQ(eager->GetState(), ComponentExpandingItemState::Expanding);
}

// --- Clipper -------------------------------------------------------------------------------------

TEST_F(LayoutWidgets, ClippingBoundsReadTheirShapeAndCount)
{
    ComponentClipper* clipper = Make<ComponentClipper>(screen, "ComponentClipper", "clipper", 100, 50);
    ComponentClippingBounds* bounds =
        Make<ComponentClippingBounds>(clipper, "ComponentClippingBounds", "b", 100, 50);
    ASSERT_EQ(clipper->GetClippingBounds(), bounds);
    struct Shape
    {
        const char* text;
        ComponentClippingBounds::Shape shape;
    };
    // Names match whatever their case, and an unknown one falls back to the rectangle. The two
    // shapes alternate, so from the second entry on a write that had no effect would leave the
    // wrong shape behind.
    const Shape shapes[] = {{"ELLIPSE", ComponentClippingBounds::Ellipse},
                            {"Rectangle", ComponentClippingBounds::Rectangle},
                            {"ellipse", ComponentClippingBounds::Ellipse},
                            {"circle", ComponentClippingBounds::Rectangle}};
    for (const Shape& s : shapes)
    {
        Set(*bounds, "clippingHullShape", AsciiString(s.text));
        EXPECT_EQ(bounds->GetHullShape(), s.shape) << s.text;
    }
    // Pairs of the count written and the count read back: values are held to 3 to 64, the limits
    // themselves are kept, and a negative count becomes 3, the fewest corners that enclose an
    // area.
    const int counts[][2] = {{2, 3}, {100, 64}, {3, 3}, {64, 64}, {-5, 3}};
    for (const auto& c : counts)
    {
        Set(*bounds, "clippingHullVertexCount", c[0]);
        EXPECT_EQ(bounds->GetVertexCount(), c[1]) << c[0];
    }

    Set(*bounds, "clippingHullShape", AsciiString("Ellipse"));
    Set(*bounds, "clippingHullVertexCount", 4);
    const Lattice::Clipping::UIConvexHull& hull = bounds->GetClippingConvexHull();
    ASSERT_EQ(hull.GetVertexCount(), 4u);
    // The ellipse fills the 100 by 50 bounds, so its centre is (50, 25) and its radii are 50 and
    // 25. Four vertices lie a quarter turn apart, starting at the right end: (100, 25), (50, 50),
    // (0, 25), (50, 0).
    const float expected[4][2] = {{100, 25}, {50, 50}, {0, 25}, {50, 0}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(hull[i].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(hull[i].y, expected[i][1], 1e-3f) << i;
    }
}

// A clipper made in the editor clips its children and records so in its loaded definition, so a
// saved screen keeps it; bounds that move or change shape tell whatever holds them, clipper or
// not, and a new vertex count alone tells nobody.
TEST_F(LayoutWidgets, AClipperMadeInTheEditorKeepsItsClipAndAnyHolderHearsOfItsBounds)
{
    ComponentClipper* clipper = Make<ComponentClipper>(screen, "ComponentClipper", "clipper", 100, 50);
    std::unique_ptr<ComponentInstantiationDefinition> loaded(ComponentInstantiationDefinition::New());
    clipper->SetLoadedData(loaded.get());
    clipper->OnCreatedInEditor();
    // The definition belongs to this test and is freed when the test returns, while the clipper
    // lives on until teardown, so the clipper must let go of it first.
    clipper->SetLoadedData(nullptr);
    EXPECT_TRUE(clipper->GetClipsChildren());
    // The test has added no bounds of its own here, so these were made by the editor call.
    ASSERT_NE(clipper->GetClippingBounds(), nullptr);
    const Lattice::LoadedPropertyGeneric* recorded = loaded->TryGetProperty(AsciiString("clipsChildren"));
    ASSERT_NE(recorded, nullptr);
    // The type is checked before the cast to a bool property further down, which is itself
    // unchecked.
    ASSERT_EQ(recorded->GetType(), UIPropertyType::GetPropertyTypeId<bool>());
    // Loaded values are kept per SKU, so the value is looked up for the current one, or for the
    // default when none is current.
    const SkuDefinition* sku = Lattice::GetCurrentSku() != nullptr ? Lattice::GetCurrentSku() : Lattice::GetDefaultSku();
    ASSERT_NE(sku, nullptr);
    EXPECT_TRUE(recorded->HasValueAtSku(sku));
    EXPECT_TRUE(static_cast<const Lattice::LoadedProperty<bool>*>(recorded)->GetValueAtSku(sku));

    ComponentVisual* holder = Make<ComponentVisual>(screen, "ComponentVisual", "holder", 100, 50);
    holder->SetClipsChildren(true);
    ComponentClippingBounds* bounds = Make<ComponentClippingBounds>(holder, "ComponentClippingBounds", "b", 100, 50);
    for (Component* parent : {static_cast<Component*>(holder), static_cast<Component*>(clipper)})
    {
        ComponentClippingBounds* child =
            parent == holder ? bounds : clipper->GetClippingBounds();
        // The flag is cleared first, as adding the bounds may already have set it. The vertex
        // count is then written before the shape, because once the shape has raised the flag a
        // silent count could no longer be told apart.
        parent->ClearClippingChanged();
        Set(*child, "clippingHullVertexCount", 12);
        EXPECT_FALSE(parent->GetClippingChanged()) << parent->GetId()._GetPtr();
        Set(*child, "clippingHullShape", AsciiString("ellipse"));
        EXPECT_TRUE(parent->GetClippingChanged()) << parent->GetId()._GetPtr();
    }
}

TEST_F(LayoutWidgets, AClipperCutsItsRectangleByItsFirstVisibleBounds)
{
    ComponentClipper* clipper = Make<ComponentClipper>(screen, "ComponentClipper", "clipper", 100, 100);
    Lattice::Clipping::UIConvexHull hull;
    clipper->GetLocalSpaceClippingBounds(hull);
    EXPECT_EQ(hull.GetVertexCount(), 4u);

    // A square turned 45 degrees about the clipper's centre reaches past its sides: the clip is the
    // rectangle with its four corners cut off.
    ComponentClippingBounds* turned =
        Make<ComponentClippingBounds>(clipper, "ComponentClippingBounds", "turned", 100, 100);
    turned->SetOriginFromCenter(true);
    turned->SetPosition(_Vector3<float>(50, 50, 0));
    turned->SetRotation(ComponentRotation(0, 0, 45));
    ComponentClippingBounds* second =
        Make<ComponentClippingBounds>(clipper, "ComponentClippingBounds", "second", 10, 10);
    EXPECT_EQ(clipper->GetClippingBounds(), turned);
    clipper->GetLocalSpaceClippingBounds(hull);
    // The turned square's corners lie about 70.7 from the centre, past the clipper's sides at 50.
    // Its four edges slice off the rectangle's four corners, and 4 + 4 sides make 8 vertices. The
    // 10 by 10 second bounds take no part.
    EXPECT_EQ(hull.GetVertexCount(), 8u);
    EXPECT_TRUE(hull.IsPointInside(_Vector2<float>(50, 50)));
    // A point is inside the turned square when its x and y distances from the centre add up to at
    // most about 70.7. Here they give 49, while (3, 3) gives 94 and falls in a corner that was cut
    // off.
    EXPECT_TRUE(hull.IsPointInside(_Vector2<float>(50, 1)));
    EXPECT_FALSE(hull.IsPointInside(_Vector2<float>(3, 3)));

    // Hidden or disabled, the bounds cut nothing.
    for (int hidden = 0; hidden < 2; ++hidden)
    {
        if (hidden == 0)
            turned->SetVisible(false);
        else
            turned->SetEnabled(false);
        clipper->GetLocalSpaceClippingBounds(hull);
        EXPECT_EQ(hull.GetVertexCount(), 4u) << hidden;
        // Both switches are restored after a pass, so the second pass tests disabling alone and
        // the bounds are active again for what follows.
        turned->SetVisible(true);
        turned->SetEnabled(true);
    }

    // Moving the bounds marks the clip for recomputation at the next post-update.
    Frame();
    EXPECT_FALSE(clipper->GetClippingChanged());
    turned->SetPosition(_Vector3<float>(40, 50, 0));
    EXPECT_TRUE(clipper->GetClippingChanged());
    Frame();
    EXPECT_FALSE(clipper->GetClippingChanged());

    // Removed, the first bounds leave the clipper with none, not with the second.
    turned->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(clipper->GetClippingBounds(), nullptr);
    EXPECT_TRUE(clipper->GetClippingChanged());
    (void)second;
    // Detached, the bounds no longer hang under the screen, so the test deletes them itself.
    Component* removed = turned;
    manager.DeleteComponent(removed);
}

// The real input manager and touch device feed a 480 x 320 screen whose workspace fills it.
class ClippedTouches : public ::testing::Test
{
protected:
    // The order matters: the bindings file must exist before the input manager loads it, and the
    // screen is sized, attached and loaded before it is enabled. Screen and workspace have the
    // same size, so the tests can use one set of coordinates for both.
    void SetUp() override
    {
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, 0x7a12u, 0);
        const std::string bindings = "Game: Pointer; pressed, down, released\n";
        void* buffer = m_files->CreateFile("xml/Input.txt", static_cast<int>(bindings.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, bindings.data(), bindings.size());
        m_input = InputManager::GetInstance();
        // The input manager is a shared instance, so whatever an earlier test left in it is torn
        // down before it is initialised again.
        m_input->Destroy();
        m_input->Init(0);
        TouchInputDevice::_SetRotatingStartSlot(0);
        m_touch = TouchInputDevice::GetInstance();
        ASSERT_NE(m_touch, nullptr);
        ASSERT_TRUE(m_input->LoadConfigFile("xml/Input.txt"));
        UserInterfaceManager::InstallInputHooks();

        Lattice::InstallWidgets();
        // The interface takes its viewport from the display at each update.
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        m_ui.SetViewportSize(480.0f, 320.0f);
        m_ui.SetScreenSafeZoneMargins(0.0f, 0.0f, 0.0f, 0.0f);
        m_ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made =
            m_ui.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("touches"));
        ASSERT_NE(made, nullptr);
        m_screen = static_cast<ComponentScreenWidget*>(made);
        m_screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        m_screen->SetInputEnabled(true);
        m_ui.GetRootComponent()->AddChild(m_screen, GameCore::HierarchyChangeReason::Detach);
        m_screen->FinishLoading(true);
        m_screen->SetEnabled(true);
        // The frame clock counts from its second reading.
        Timing::Update();
    }
    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        // ASSERT returns from this helper alone and not from the test, which is enough to keep a
        // missing property from being written through null.
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }
    void TearDown() override
    {
        // The interface goes first, and the deletions still queued are carried out before the
        // input manager and the file system are taken away. The input hooks are global and would
        // outlive this fixture, so they are replaced with default ones.
        m_ui.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        m_input->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // The position is relative to the parent: a child at (0, 0) under a clipper at (40, 40)
    // appears on the screen at (40, 40). Input is switched on for whatever is made here, so shapes
    // that should not take touches must switch it off again.
    ComponentVisual* Visual(Component* parent, const char* type, const char* id, float x, float y, float w,
                            float h)
    {
        Component* made = m_ui.CreateComponent(parent, AsciiString(type), AsciiString(id));
        ComponentVisual* visual = Component::TryCast<ComponentVisual>(made);
        EXPECT_NE(visual, nullptr) << type;
        visual->SetPosition(_Vector3<float>(x, y, 0));
        visual->SetSize(_Vector2<float>(w, h));
        visual->SetInputEnabled(true);
        return visual;
    }
    // A child that keeps its touches from the game and notes every touch down it hears.
    void Listen(ComponentVisual* visual)
    {
        // This property is what the blocking check at the end of the test depends on; the delegate
        // added below is what fills the list of heard ids.
        Set(*visual, "blocksInputFromGame", true);
        const std::string id = visual->GetId()._GetPtr();
        // As with the expanding item, the delegate points into the deque, whose elements stay
        // where they are as more listeners are added.
        m_closures.push_back(
            [this, id](Component*, const _Vector2<float>&, bool& handled)
            {
                m_heard.push_back(id);
                handled = true;
            });
        visual->GetOnTouchDownEvent().AddDelegate(
            Component::TouchEvent::DelegateType(&m_closures.back(), &Closure::operator()));
    }
    // A tap at screen point (x, y), with the frames around it that settle layout and clipping.
    std::vector<std::string> Tap(float x, float y)
    {
        Timing::Update();
        m_ui.Update(0.016f);
        // The touch device takes positions as fractions of the screen, so x is divided by 480 and
        // y by 320. The input manager is updated after the press and again after the release, so
        // the two arrive in separate updates.
        m_touch->TouchEventRecieved(1, true, x / 480.0f, y / 320.0f, 0.0f);
        m_input->Update(1.0f / 60.0f);
        m_touch->TouchEventRecieved(1, false, x / 480.0f, y / 320.0f, 0.0f);
        m_input->Update(1.0f / 60.0f);
        std::vector<std::string> out;
        out.swap(m_heard);
        return out;
    }

    using Closure = std::function<void(Component*, const _Vector2<float>&, bool&)>;
    FileSystem_BasicMemFS* m_files = nullptr;
    InputManager* m_input = nullptr;
    TouchInputDevice* m_touch = nullptr;
    UserInterfaceManager m_ui;
    ComponentScreenWidget* m_screen = nullptr;
    std::deque<Closure> m_closures;
    std::vector<std::string> m_heard;
};

// Where the clip cut the child away, the child neither hears the touch nor keeps it from the game.
TEST_F(ClippedTouches, ATouchWhereAClipCutAChildAwayReachesNothing)
{
    // An ellipse clipper at (40, 40), 200 x 100, over a child that fills it.
    ComponentVisual* clipper = Visual(m_screen, "ComponentClipper", "clipper", 40, 40, 200, 100);
    clipper->SetClipsChildren(true);
    ComponentVisual* shape = Visual(clipper, "ComponentClippingBounds", "shape", 0, 0, 200, 100);
    // The shape covers the same 200 by 100 area as the picture. With its input left on, it could
    // stand between a touch and the child under test.
    shape->SetInputEnabled(false);
    Set(*shape, "clippingHullShape", AsciiString("Ellipse"));
    ComponentVisual* picture = Visual(clipper, "ComponentVisual", "picture", 0, 0, 200, 100);
    Listen(picture);
    // A panel that clips at (300, 200), 100 x 100, over a child running 60 units past its right.
    ComponentVisual* panel = Visual(m_screen, "ComponentVisual", "panel", 300, 200, 100, 100);
    panel->SetClipsChildren(true);
    ComponentVisual* wide = Visual(panel, "ComponentVisual", "wide", 0, 0, 160, 100);
    Listen(wide);

    struct Case
    {
        const char* what;
        float x, y;
        std::vector<std::string> heard;
    };
    // The ellipse has its centre at (140, 90) and radii 100 and 50. For (45, 45) the sum 0.95² +
    // 0.9² is about 1.71, above 1 and so outside; (236, 90) gives 0.96², about 0.92, inside. The
    // wide child spans x 300 to 460 but its panel ends at 400, so 430 lies on the child and past
    // the clip.
    const Case cases[] = {
        {"the ellipse's centre", 140, 90, {"picture"}},
        {"inside the rectangle, outside the ellipse", 45, 45, {}},
        {"near the ellipse's right end", 236, 90, {"picture"}},
        {"the rectangle's bottom-right corner", 235, 135, {}},
        {"inside the panel", 350, 250, {"wide"}},
        {"on the child past the panel", 430, 250, {}},
    };
    // The screen places itself in its first update, its children clip in the next.
    Timing::Update();
    // This is the first of the two updates; the one at the start of Tap is the second, so clipping
    // is in place before the first touch is sent.
    m_ui.Update(0.016f);
    for (const Case& c : cases)
    {
        EXPECT_EQ(Tap(c.x, c.y), c.heard) << c.what;
        // What a child hears it also keeps from the game's action mappers, and nothing else.
        EXPECT_EQ(m_screen->PointInsideBlockingComponent(_Vector2<float>(c.x, c.y)), !c.heard.empty())
            << c.what;
    }
}

} // namespace
