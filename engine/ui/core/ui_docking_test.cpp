#include "engine/ui/core/ui_docking.h"

#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;
using Rect = PlinthRectangleT<float>;

void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-4f);
    EXPECT_NEAR(actual.top, expected.top, 1e-4f);
    EXPECT_NEAR(actual.right, expected.right, 1e-4f);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-4f);
}

TEST(UIDockNames, RoundTripExactlyAndRefuseEverythingElse)
{
    for (int value = 0; value < UIDock::c_count; ++value)
    {
        const AsciiString name = UIDock::Serialize(value);
        EXPECT_EQ(UIDock::Deserialize(name), value) << name._GetPtr();
    }
    EXPECT_STREQ(UIDock::ToString(UIDock::Top)._GetPtr(), "Top");
    EXPECT_STREQ(UIDock::ToString(UIDock::DistributeVReverse)._GetPtr(), "DistributeVReverse");
    for (int outside : {-1, 15, 1000, -7})
        EXPECT_STREQ(UIDock::ToString(outside)._GetPtr(), "Invalid") << outside;
    // Names compare with their case; "Invalid" names no dock of its own.
    for (const char* name : {"top", "TOP", "fill", " Top", "Top ", "", "Invalid", "DistributeHreverse"})
        EXPECT_EQ(UIDock::Deserialize(name), UIDock::Invalid) << name;
    EXPECT_EQ(UIDock::Deserialize("Top"), UIDock::Top);
    EXPECT_EQ(UIDock::Deserialize(static_cast<const char*>(nullptr)), UIDock::Invalid);
}

TEST(UIDockingWorkingBounds, StartFromTheBoundsLessTheMargins)
{
    const UIDocking::WorkingBounds b(Rect(0, 0, 200, 100), Rect(10, 20, 30, 40));
    ExpectRect(b.GetWorking(), Rect(10, 20, 170, 60));
    ExpectRect(Rect(b.fullLeft, b.fullTop, b.fullRight, b.fullBottom), Rect(10, 20, 170, 60));
    // The edges run corner to corner until corner docks shorten them.
    EXPECT_EQ(b.topEdgeLeft[0], 10);
    EXPECT_EQ(b.topEdgeRight[0], 170);
    EXPECT_EQ(b.leftEdgeTop[1], 20);
    EXPECT_EQ(b.leftEdgeBottom[1], 60);
    EXPECT_EQ(b.rightEdgeTop[1], 20);
    EXPECT_EQ(b.rightEdgeBottom[1], 60);
    EXPECT_EQ(b.bottomEdgeLeft[0], 10);
    EXPECT_EQ(b.bottomEdgeRight[0], 170);
}

TEST(UIDockingFillKeepAspect, FitsTheLargestCentredRectangleOfTheSameAspect)
{
    struct Case
    {
        Rect area;
        Rect child;
        Rect expected;
    };
    const Case cases[] = {
        // 2:1 in a square: full width, centred vertically.
        {Rect(0, 0, 100, 100), Rect(0, 0, 40, 20), Rect(0, 25, 100, 75)},
        // 1:2 in a square: full height, centred horizontally.
        {Rect(0, 0, 100, 100), Rect(5, 5, 15, 25), Rect(25, 0, 75, 100)},
        // Wide area, tall child: the width-first fit overflows and is scaled back to the height.
        {Rect(10, 20, 210, 120), Rect(0, 0, 10, 10), Rect(60, 20, 160, 120)},
        // Tall area, wide child.
        {Rect(0, 0, 50, 300), Rect(0, 0, 100, 50), Rect(0, 137.5f, 50, 162.5f)},
        // No height: left as it was.
        {Rect(0, 0, 100, 100), Rect(3, 4, 50, 4), Rect(3, 4, 50, 4)},
    };
    for (const Case& test : cases)
    {
        const UIDocking::WorkingBounds bounds(test.area, Rect());
        Rect r = test.child;
        UIDocking::DockComponentFillKeepAspect(r, bounds);
        ExpectRect(r, test.expected);
    }
}

TEST(UIDockingFillKeepAspect, AnEmptyAreaGivesAFiniteRectangle)
{
    // Areas of no size are taken as 0.001 across, so nothing divides by zero.
    const UIDocking::WorkingBounds bounds(Rect(5, 5, 5, 5), Rect());
    Rect r(0, 0, 30, 10);
    UIDocking::DockComponentFillKeepAspect(r, bounds);
    EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
                std::isfinite(r.bottom));
    EXPECT_GE(r.left, 5.0f);
    EXPECT_LE(r.right, 5.0011f);
}

// --- Docking children --------------------------------------------------------------------------------

struct DockedChild
{
    int dock;
    float width;
    float height;
    Rect expected;
    bool displace = true;
    bool enabled = true;
};

struct DockingCase
{
    const char* name;
    float width;
    float height;
    Rect margins;
    std::vector<DockedChild> children;
};

class Docking : public ::testing::Test
{
protected:
    void SetUp() override { manager.Init(LatticeProjectConfiguration(), AsciiString("~base")); }

    // Fills `visual` through a fatal check, so a failed creation ends the test rather than crashing
    // the program on the next line.
    void Visual(ComponentVisual*& visual, Component* parent, const std::string& id, float width, float height)
    {
        visual = manager.CreateComponent<ComponentVisual>(parent, AsciiString(id.c_str()));
        ASSERT_NE(visual, nullptr) << id;
        visual->SetWidth(width);
        visual->SetHeight(height);
    }

    UserInterfaceManager manager;
};

TEST_F(Docking, PlacesEachKindOfDockInItsParent)
{
    using namespace UIDock;
    const DockingCase cases[] = {
        {"edges stack inwards and the fill takes the rest",
         100,
         100,
         Rect(),
         {{Top, 50, 20, Rect(0, 0, 100, 20)},
          {Top, 50, 30, Rect(0, 20, 100, 50)},
          {Bottom, 50, 10, Rect(0, 90, 100, 100)},
          {Fill, 5, 5, Rect(0, 50, 100, 90)}}},
        {"without displacement a child takes no space",
         100,
         100,
         Rect(),
         {{Top, 50, 20, Rect(0, 0, 100, 20), false}, {Top, 50, 30, Rect(0, 0, 100, 30)}}},
        {"edges stack in child order whatever their edge",
         100,
         100,
         Rect(),
         {{Left, 10, 50, Rect(0, 0, 10, 100)},
          {Right, 20, 50, Rect(80, 0, 100, 100)},
          {Top, 50, 5, Rect(0, 0, 100, 5)},
          {Left, 30, 50, Rect(10, 0, 40, 100)},
          {Fill, 1, 1, Rect(40, 5, 80, 100)}}},
        // Corners go first, even when they come later among the children.
        {"a top-left corner shortens the top and left edges",
         100,
         100,
         Rect(),
         {{Top, 50, 20, Rect(40, 0, 100, 20)},
          {Left, 10, 50, Rect(0, 10, 10, 100)},
          {TopLeft, 40, 10, Rect(0, 0, 40, 10)}}},
        {"bottom-right corners keep the shortest edge",
         100,
         100,
         Rect(),
         {{BottomRight, 30, 10, Rect(70, 90, 100, 100)},
          {BottomRight, 50, 10, Rect(50, 90, 100, 100)},
          {Bottom, 5, 10, Rect(0, 90, 50, 100)},
          {Right, 5, 5, Rect(95, 0, 100, 90)}}},
        {"top-right and bottom-left corners",
         100,
         100,
         Rect(),
         {{TopRight, 30, 20, Rect(70, 0, 100, 20)},
          {BottomLeft, 25, 15, Rect(0, 85, 25, 100)},
          {Top, 5, 10, Rect(0, 0, 70, 10)},
          {Right, 10, 5, Rect(90, 20, 100, 100)},
          {Left, 10, 5, Rect(0, 0, 10, 85)},
          {Bottom, 5, 10, Rect(25, 90, 100, 100)}}},
        {"the parent's margins shrink the area",
         100,
         80,
         Rect(10, 5, 20, 15),
         {{TopLeft, 10, 10, Rect(10, 5, 20, 15)}, {Fill, 1, 1, Rect(10, 5, 80, 65)}}},
        {"keep-aspect fill centres the largest fit",
         100,
         100,
         Rect(),
         {{FillKeepAspect, 40, 20, Rect(0, 25, 100, 75)}, {FillKeepAspect, 40, 0, Rect(0, 0, 40, 0)}}},
        {"distributed across, forwards and reversed",
         90,
         50,
         Rect(),
         {{DistributeH, 1, 1, Rect(0, 0, 30, 50)},
          {DistributeHReverse, 1, 1, Rect(60, 0, 90, 50)},
          {DistributeH, 1, 1, Rect(30, 0, 60, 50)},
          {DistributeHReverse, 1, 1, Rect(30, 0, 60, 50)},
          {DistributeH, 1, 1, Rect(60, 0, 90, 50)},
          {DistributeHReverse, 1, 1, Rect(0, 0, 30, 50)}}},
        {"distributed down what the edges left",
         40,
         100,
         Rect(),
         {{Top, 1, 10, Rect(0, 0, 40, 10)},
          {DistributeV, 1, 1, Rect(0, 10, 40, 55)},
          {DistributeVReverse, 1, 1, Rect(0, 55, 40, 100)},
          {DistributeV, 1, 1, Rect(0, 55, 40, 100)},
          {DistributeVReverse, 1, 1, Rect(0, 10, 40, 55)}}},
        {"a disabled child takes no cell and is not counted",
         90,
         10,
         Rect(),
         {{DistributeH, 7, 8, Rect(0, 0, 45, 10)},
          {DistributeH, 7, 8, Rect(0, 0, 7, 8), true, false},
          {DistributeH, 7, 8, Rect(45, 0, 90, 10)},
          {Top, 7, 8, Rect(0, 0, 7, 8), true, false}}},
        {"undocked and unknown docks stay where they are",
         100,
         100,
         Rect(),
         {{None, 12, 13, Rect(0, 0, 12, 13)},
          {Invalid, 14, 15, Rect(0, 0, 14, 15)},
          {Fill, 1, 1, Rect(0, 0, 100, 100)}}},
    };
    for (const DockingCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ComponentVisual* parent = nullptr;
        ASSERT_NO_FATAL_FAILURE(Visual(parent, nullptr, "parent", test.width, test.height));
        parent->SetLayoutMargins(test.margins);
        std::vector<ComponentVisual*> children;
        for (size_t i = 0; i < test.children.size(); ++i)
        {
            const DockedChild& wanted = test.children[i];
            ComponentVisual* child = nullptr;
            ASSERT_NO_FATAL_FAILURE(
                Visual(child, parent, "c" + std::to_string(i), wanted.width, wanted.height));
            child->SetDock(static_cast<Plinth::Lattice::UIDock::UIDock>(wanted.dock));
            child->SetDisplaceAtDock(wanted.displace);
            child->SetEnabled(wanted.enabled);
            children.push_back(child);
        }
        UIDocking::LayoutComponent(parent);
        for (size_t i = 0; i < children.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectRect(children[i]->GetLocalBounds(), test.children[i].expected);
        }
        GameCore::DestroyEntity(parent);
    }
}

TEST_F(Docking, OnlyVisualChildrenTakePartAndTheVisualLayoutDocksThem)
{
    ComponentVisual* parent = nullptr;
    ASSERT_NO_FATAL_FAILURE(Visual(parent, nullptr, "parent", 100, 60));
    // A plain component between is no docking child of its own, and its visual children are not
    // the parent's.
    Component* plain = manager.CreateComponent<Component>(parent, AsciiString("plain"));
    ComponentVisual* inner = nullptr;
    ASSERT_NO_FATAL_FAILURE(Visual(inner, plain, "inner", 10, 10));
    inner->SetDock(UIDock::Fill);
    ComponentVisual* top = nullptr;
    ASSERT_NO_FATAL_FAILURE(Visual(top, parent, "top", 10, 10));
    top->SetDock(UIDock::Top);
    ComponentVisual* fill = nullptr;
    ASSERT_NO_FATAL_FAILURE(Visual(fill, parent, "fill", 10, 10));
    fill->SetDock(UIDock::Fill);
    EXPECT_EQ(UIDocking::GetAsValidDockingComponent(plain), nullptr);
    EXPECT_EQ(UIDocking::GetAsValidDockingComponent(top), top);

    parent->PerformLayout();
    ExpectRect(top->GetLocalBounds(), Rect(0, 0, 100, 10));
    ExpectRect(fill->GetLocalBounds(), Rect(0, 10, 100, 60));
    ExpectRect(inner->GetLocalBounds(), Rect(0, 0, 10, 10));
    GameCore::DestroyEntity(parent);
}
} // namespace
