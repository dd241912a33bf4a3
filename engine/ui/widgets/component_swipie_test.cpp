// The Swipie's page array, geometry and page selection, culling, content, dimming, dots and scroll
// bar, in fixed 60 Hz frames without touches (the touch tests are beside this file).
#include "engine/ui/widgets/component_swipie.h"

#include "engine/ui/widgets/swipie_test_fixture.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/widgets/component_swipie_dots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using SwipieTest::SwipieFixture;

// Drives whole Swipies through the shared fixture and checks positions, states and event logs
// after counted frames. A test usually makes a Swipie, sets properties in the setup callback when
// the pages need them from the start, lets it rest, attaches the log and then causes one change.
// Unless a test says otherwise the Swipie is 200 wide with pages of 100, so the notch lies at 100
// and page i rests at 50 - 100 x i. Tests that make several Swipies on the one screen disable a
// finished one before the next runs.
class Swipie : public SwipieFixture
{
protected:
    // Lists the ids in sibling order, so comparing the result checks the order of the children as
    // well as their presence.
    static std::vector<std::string> ChildIds(const Component* parent)
    {
        std::vector<std::string> ids;
        for (Component* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            ids.emplace_back(c->GetId()._GetPtr());
        return ids;
    }
    // The property must exist and hold an AsciiString: the looked-up entry is used without a
    // check.
    static AsciiString Text(Component& c, const char* name)
    {
        return c.GetPropertyMap().GetProperty<AsciiString>(AsciiString(name))->GetValue();
    }
};

// --- Page array --------------------------------------------------------------------------------------

TEST_F(Swipie, PagesAreClonedFromTheTemplateAndRemovedLastFirst)
{
    ComponentSwipie* swipie = MakeSwipie("array", 3);
    ASSERT_NE(swipie, nullptr);
    Component* root = swipie->GetPagesRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), swipie->GetScrollableSpace());
    ASSERT_EQ(swipie->GetNumPages(), 3);
    for (int i = 0; i < 3; ++i)
    {
        ComponentSwipiePage* page = swipie->GetPage(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetId(), AsciiString(("SwipiePage_" + std::to_string(i)).c_str()));
        EXPECT_EQ(page->GetParent(), root);
        EXPECT_EQ(page->GetPageIndex(), i);
        EXPECT_EQ(page->GetParentSwipie(), swipie);
        EXPECT_FLOAT_EQ(page->GetWidth(), 100.0f);
        EXPECT_FALSE(page->GetCanDelete());
    }
    ComponentSwipiePage* pageTemplate = swipie->GetPageTemplate();
    ASSERT_NE(pageTemplate, nullptr);
    EXPECT_FALSE(pageTemplate->GetEnabledEntry()->GetValue());

    // Fetched before the resize, because GetPage(1) answers null afterwards.
    ComponentSwipiePage* second = swipie->GetPage(1);
    ComponentSwipiePage* third = swipie->GetPage(2);
    swipie->ResizePageArray(1);
    EXPECT_TRUE(second->IsMarkedForDeletion());
    EXPECT_TRUE(third->IsMarkedForDeletion());
    // The last goes first into the delete queue.
    EXPECT_NE(std::string(third->GetId()._GetPtr()).find("no:0"), std::string::npos) << third->GetId()._GetPtr();
    EXPECT_NE(std::string(second->GetId()._GetPtr()).find("no:1"), std::string::npos) << second->GetId()._GetPtr();
    EXPECT_EQ(swipie->GetPage(1), nullptr);
    // Flushing destroys the two marked pages, so second and third must not be used after this. The
    // new pages can then take the same ids in a child list without leftovers.
    GameCore::Internal::FlushEntityDeleteQueue();
    swipie->ResizePageArray(3);
    EXPECT_EQ(ChildIds(root), (std::vector<std::string>{"SwipiePage_0", "SwipiePage_1", "SwipiePage_2"}));
    EXPECT_EQ(swipie->GetPage(2)->GetId(), AsciiString("SwipiePage_2"));

    // A negative count is no pages.
    swipie->ResizePageArray(-4);
    EXPECT_EQ(swipie->GetNumPages(), 0);
    EXPECT_EQ(swipie->GetPage(0), nullptr);
}

TEST_F(Swipie, PropertiesAreParsedAndWrittenBackInTheirCanonicalForm)
{
    ComponentSwipie* swipie = MakeSwipie("names", 2);
    ASSERT_NE(swipie, nullptr);
    struct Case
    {
        const char* property;
        const char* written;
        const char* reads;
    };
    // The rows run in order on one Swipie, so "horizontal" after "sideways" also shows that an
    // unknown value can be replaced by a good one. Matching ignores case, as "VERTICAL" shows, and
    // what reads back is the canonical name and not the text written.
    const Case cases[] = {
        {"orientation", "VERTICAL", "Vertical"},
        {"orientation", "sideways", "unknown"},
        {"orientation", "horizontal", "Horizontal"},
        {"snapToPagesLerpMode", "EaseOutQuint", "EaseOutQuint"},
        {"snapToPagesLerpMode", "Wobbly", "Invalid"},
    };
    for (const Case& c : cases)
    {
        Set<AsciiString>(*swipie, c.property, AsciiString(c.written));
        EXPECT_EQ(Text(*swipie, c.property), AsciiString(c.reads)) << c.written;
    }
    Set<AsciiString>(*swipie, "orientation", AsciiString("vertical"));
    EXPECT_FALSE(swipie->IsHorizontal());
    // Zero is raised to a floor of 0.0001, the smallest threshold the property keeps.
    Set<float>(*swipie, "stopMovementThreshold", 0.0f);
    EXPECT_FLOAT_EQ(swipie->GetPropertyMap().GetProperty<float>(AsciiString("stopMovementThreshold"))->GetValue(),
                    0.0001f);
    // The culling modes parse without regard to case. Unknown text and a value outside the
    // enumeration both end as Unknown and do not fail.
    EXPECT_EQ(ComponentSwipieCullingMode::Deserialize(AsciiString("setvisible")), ComponentSwipieCullingMode::SetVisible);
    EXPECT_EQ(ComponentSwipieCullingMode::Deserialize(AsciiString("Hide")), ComponentSwipieCullingMode::Unknown);
    EXPECT_EQ(ComponentSwipieCullingMode::Serialize(ComponentSwipieCullingMode::Type(9)), AsciiString("Unknown"));
}

TEST_F(Swipie, KeysNameTheCurrentTheHighlightedOrANumberedPage)
{
    ComponentSwipie* swipie = MakeSwipie("keys", 5);
    ASSERT_NE(swipie, nullptr);
    swipie->SetCurrentPage(3, true);
    // The highlight is brought up to date by an update, so "highlighted" needs this frame to name
    // page 3.
    Frame();
    struct Case
    {
        const char* key;
        int page;
    };
    // A number has to be the whole key and an index in the array: "2" finds page 2, while "2x",
    // "-1" and, with five pages, "7" find nothing. "CURRENT" shows that capitals are accepted.
    const Case cases[] = {{"CURRENT", 3}, {"highlighted", 3}, {"2", 2}, {"0", 0}, {"7", -1},
                          {"-1", -1},     {"abc", -1},        {"2x", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        Component* found = swipie->GetComponentByKey(AsciiString(c.key));
        EXPECT_EQ(found, c.page < 0 ? nullptr : static_cast<Component*>(swipie->GetPage(c.page))) << c.key;
    }
    // Through a path, as scripts reach it.
    EXPECT_EQ(screen->GetComponent(AsciiString("keys[2]")), swipie->GetPage(2));
}

TEST_F(Swipie, PagesAreSortedAroundTheCurrentOneAndSaveFlagsFollowTheProperties)
{
    ComponentSwipie* swipie = MakeSwipie("sorted", 5);
    ASSERT_NE(swipie, nullptr);
    swipie->SetCurrentPage(2, true);
    swipie->SortPages();
    // Pages before the current one come in rising order (0, 1), those after it in falling order
    // (4, 3), and the current page is last, so on each side the nearer page follows the farther.
    EXPECT_EQ(ChildIds(swipie->GetPagesRoot()),
              (std::vector<std::string>{"SwipiePage_0", "SwipiePage_1", "SwipiePage_4", "SwipiePage_3",
                                        "SwipiePage_2"}));

    struct Case
    {
        bool exclude, generated, multi;
        bool included, content;
    };
    // Excluding pages wins over everything. Otherwise generated pages are saved only with
    // multiTemplate: the fourth row is included, the third is not.
    const Case cases[] = {
        {false, false, false, true, true}, {true, false, false, false, false}, {false, true, false, false, false},
        {false, true, true, true, false},  {true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        Set<bool>(*swipie, "multiTemplate", c.multi);
        Set<bool>(*swipie, "excludePagesFromSave", c.exclude);
        Set<bool>(*swipie, "childrenCodeGenerated", c.generated);
        EXPECT_EQ(swipie->GetPagesIncludedInSave(), c.included) << c.exclude << c.generated << c.multi;
        (void)c.content;
    }
}

// What a saved screen keeps of pages loaded from a file: the flags reach each page's loaded data,
// and change with the properties while the pages stay.
TEST_F(Swipie, EachPagesLoadedDataCarriesTheSaveFlags)
{
    UILoading::Install();
    ComponentSwipie* swipie = MakeSwipie("saved", 3);
    ASSERT_NE(swipie, nullptr);
    // The raw pointers are kept to check that each page still holds the very definition it was
    // given while the flags inside it change.
    std::vector<ComponentInstantiationDefinition*> data;
    for (int i = 0; i < 3; ++i)
    {
        data.push_back(ComponentInstantiationDefinition::New());
        swipie->GetPage(i)->SetLoadedData(data.back());
    }
    struct Case
    {
        bool exclude, generated, multi;
        bool included, content;
    };
    // The content flag is stricter than the page flag: it needs both exclude and generated off. In
    // the fourth row, generated with multiTemplate, the page is saved but its content is not.
    const Case cases[] = {
        {true, false, false, false, false}, {false, false, false, true, true}, {false, true, false, false, false},
        {false, true, true, true, false},   {true, false, true, false, false}, {false, false, true, true, true},
    };
    // No frame runs in this loop, so each property write has to reach the loaded data directly.
    // All three are written for each case, since the Swipie carries the last case's values over.
    for (const Case& c : cases)
    {
        Set<bool>(*swipie, "multiTemplate", c.multi);
        Set<bool>(*swipie, "excludePagesFromSave", c.exclude);
        Set<bool>(*swipie, "childrenCodeGenerated", c.generated);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(swipie->GetPage(i)->GetLoadedData(), data[size_t(i)]);
            EXPECT_EQ(data[size_t(i)]->m_isIncludedInSave, c.included ? 1 : 0)
                << "page " << i << ": " << c.exclude << c.generated << c.multi;
            EXPECT_EQ(data[size_t(i)]->m_contentIncludedInSave, c.content ? 1 : 0)
                << "page " << i << ": " << c.exclude << c.generated << c.multi;
        }
    }
}

// A "dots" child of another kind from a screen file becomes the 25 x 25 row docked at the bottom,
// and its loaded data says so, so that saving the screen keeps the row as made.
TEST_F(Swipie, ADotsRowMadeFromALoadedChildRecordsItsShapeForSaving)
{
    UILoading::Install();
    ComponentSwipie* swipie = MakeSwipie("dotsaved", 3);
    ASSERT_NE(swipie, nullptr);
    // Has the id that the Swipie looks for but the wrong type, so the row must be made anew in its
    // place and take over the loaded data.
    Component* loaded = manager.CreateComponent(swipie, AsciiString("ComponentVisual"), AsciiString("dots"));
    ASSERT_NE(loaded, nullptr);
    ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
    // A width the file gave in another type: recorded anew as a float.
    auto* stale = new Lattice::LoadedProperty<AsciiString>(Lattice::LoadedPropertyGeneric::Name("width"));
    stale->SetValueAtSku(Lattice::GetDefaultSku(), AsciiString("wide"));
    data->m_properties.SetProperty(stale);
    loaded->SetLoadedData(data);
    Set<bool>(*swipie, "swipieDotsEnabled", true);
    // The first frame makes the row; the height is read after the second, when the layout has run.
    Frame();
    auto* dots = Component::TryCast<ComponentSwipieDotsContainer>(swipie->GetComponent(AsciiString("dots")));
    ASSERT_NE(dots, nullptr);
    EXPECT_NE(Component::TryCast<Component>(dots), loaded);
    EXPECT_EQ(dots->GetDock(), Lattice::UIDock::Bottom);
    Frame();
    EXPECT_FLOAT_EQ(dots->GetHeight(), 25.0f);
    const SkuDefinition* sku = Lattice::GetCurrentSku() != nullptr ? Lattice::GetCurrentSku() : Lattice::GetDefaultSku();
    ComponentInstantiationDefinition* saved = dots->GetLoadedData();
    ASSERT_EQ(saved, data);
    // For "width" the string entry has to be gone: the type is asserted before the static_cast,
    // which would otherwise read a string property as a float one.
    for (const char* name : {"width", "height"})
    {
        const auto* property = saved->TryGetProperty(AsciiString(name));
        ASSERT_NE(property, nullptr) << name;
        ASSERT_EQ(property->GetType(), UIPropertyType::GetPropertyTypeId<float>()) << name;
        EXPECT_FLOAT_EQ(static_cast<const Lattice::LoadedProperty<float>*>(property)->GetValueAtSku(sku), 25.0f)
            << name;
    }
    const auto* dock = saved->TryGetProperty(AsciiString("dock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->GetValueAtSkuAsString(sku), AsciiString("Bottom"));
}

TEST_F(Swipie, RebuildingKeepsEachPagesContentTemplate)
{
    ComponentSwipie* swipie = MakeSwipie("rebuilt", 3);
    ASSERT_NE(swipie, nullptr);
    swipie->GetPage(1)->SetContentTemplate(AsciiString("card"));
    // Kept to show that the page object is replaced. It can be read after the rebuild because
    // pages are marked for deletion and the queue is not flushed here.
    ComponentSwipiePage* before = swipie->GetPage(1);
    int rebuilt = 0;
    std::function<void(ComponentSwipie*)> count = [&](ComponentSwipie*) { ++rebuilt; };
    swipie->GetRebuiltEvent().AddDelegate(ComponentSwipie::SwipieEvent::DelegateType(&count, &decltype(count)::operator()));
    // Runs the rebuild inside the call, so no frame is needed before the checks. The template name
    // goes to the page with the same index: page 1 keeps "card" and page 0 stays empty.
    swipie->RebuildNow();
    EXPECT_EQ(rebuilt, 1);
    EXPECT_TRUE(before->IsMarkedForDeletion());
    ASSERT_NE(swipie->GetPage(1), nullptr);
    EXPECT_NE(swipie->GetPage(1), before);
    EXPECT_EQ(swipie->GetPage(1)->GetContentTemplate(), AsciiString("card"));
    EXPECT_TRUE(swipie->GetPage(0)->GetContentTemplate().IsEmpty());
    swipie->GetRebuiltEvent().RemoveDelegate(
        ComponentSwipie::SwipieEvent::DelegateType(&count, &decltype(count)::operator()));
}

// --- Geometry and selection ----------------------------------------------------------------------

TEST_F(Swipie, PagesRestAtTheNotchWithinTheRange)
{
    ComponentSwipie* swipie = MakeSwipie("geometry", 3);
    ASSERT_NE(swipie, nullptr);
    EXPECT_FLOAT_EQ(swipie->GetScrolledSpaceDimension(), 300.0f);
    // A page rests with its middle at the notch, 100. Page 1 spans 100 to 200 with its middle at
    // 150, so it rests at 100 - 150 = -50.
    const float resting[] = {50.0f, -50.0f, -150.0f};
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(swipie->GetPageScrollPosition(i), resting[i]) << i;
    EXPECT_FLOAT_EQ(swipie->GetPageScrollPosition(7), -150.0f);
    EXPECT_FLOAT_EQ(swipie->GetMinScrollPos(), -150.0f);
    EXPECT_FLOAT_EQ(swipie->GetMaxScrollPos(), 50.0f);
    // Now the content may not leave the viewport's edges: 200 - 300 = -100 at the far end and 0 at
    // the near one.
    Set<bool>(*swipie, "clampAllRowsVisible", true);
    EXPECT_FLOAT_EQ(swipie->GetMinScrollPos(), -100.0f);
    EXPECT_FLOAT_EQ(swipie->GetMaxScrollPos(), 0.0f);
    Set<bool>(*swipie, "clampAllRowsVisible", false);

    // Halfway between two resting positions: the lower page.
    float r = 0.0f;
    int index = -1;
    // 0 lies 50 from both 50 and -50, and -100 lies 50 from both -50 and -150, so these two calls
    // test the tie.
    EXPECT_TRUE(swipie->GetClosestPageAtPosition(0.0f, r, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(swipie->GetClosestPageAtPosition(-100.0f, r, index));
    EXPECT_EQ(index, 1);

    // Margins move the range; the unsnapped range counts the bottom margin twice.
    Set<int>(*swipie, "scrollableSpaceMarginsTop", 10);
    Set<int>(*swipie, "scrollableSpaceMarginsBottom", 20);
    // Snapped, the ends are the outer resting positions moved by the margins: 50 + 10 and -150 -
    // 20.
    EXPECT_FLOAT_EQ(swipie->GetMaxScrollPos(), 60.0f);
    EXPECT_FLOAT_EQ(swipie->GetMinScrollPos(), -170.0f);
    Set<bool>(*swipie, "snapToPages", false);
    EXPECT_FLOAT_EQ(swipie->GetMinScrollPos(), 200.0f - 320.0f - 20.0f);
}

TEST_F(Swipie, TheHighlightedPageKeepsItsPaddingBeforeItChanges)
{
    struct Case
    {
        int padding;
        float beyond; // content units past the first page's end under the notch
        int highlighted;
    };
    // The highlight moves once the notch is at least the padding beyond the page's end: with 5, 4
    // units keep page 0 and 5 units give page 1. A padding of -3 still changes at 0.5, and the
    // last row stops short of the end.
    const Case cases[] = {{5, 4.0f, 0}, {5, 5.0f, 1}, {0, 0.5f, 1}, {-3, 0.5f, 1}, {0, -0.5f, 0}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string id = "padding" + std::to_string(n++);
        ComponentSwipie* swipie = MakeSwipie(id.c_str(), 3, 100.0f, 200.0f, 100.0f, [&](ComponentSwipie& s) {
            Set<bool>(s, "snapToPages", false);
            Set<int>(s, "highlightedPagePadding", c.padding);
        });
        ASSERT_NE(swipie, nullptr);
        Frame();
        ASSERT_EQ(swipie->GetHighlightedPage(), 0);
        // Under the notch (100) lies content 100 + beyond: page 0 ends at 100.
        swipie->SetScrollPosition(_Vector2<float>(-c.beyond, 0.0f));
        Frame();
        EXPECT_EQ(swipie->GetHighlightedPage(), c.highlighted) << c.padding << " " << c.beyond;
        swipie->SetEnabled(false);
    }
}

// Immediate moves jump and report once; a moving one reports each page as the content passes it.
TEST_F(Swipie, SetCurrentPageReportsThePagesInTheOrderTheContentPassesThem)
{
    ComponentSwipie* jumping = MakeSwipie("jumping", 3);
    ASSERT_NE(jumping, nullptr);
    // Lets the Swipie settle before the log is attached, so that only events caused by the move
    // are recorded.
    Frame(30);
    LogPageEvents(*jumping);
    // An immediate move is complete on return: position and Idle are checked before any frame. The
    // log then holds no scroll started or stopped, and page 1 is not reported.
    jumping->SetCurrentPage(2, true);
    EXPECT_FLOAT_EQ(jumping->GetAxisScrollPosition(), -150.0f);
    EXPECT_EQ(jumping->GetScrollState(), ComponentSwipie::Idle);
    Frame(30);
    EXPECT_EQ(log, (std::vector<std::string>{"current 0>2"}));
    EXPECT_FLOAT_EQ(jumping->GetAxisScrollPosition(), -150.0f);
    jumping->SetEnabled(false);

    log.clear();
    ComponentSwipie* moving = MakeSwipie("moving", 3);
    ASSERT_NE(moving, nullptr);
    Frame(30);
    LogPageEvents(*moving);
    moving->SetCurrentPage(2, false);
    // Page 1 becomes current on the way, so listeners see 0>1 and 1>2 in place of one 0>2, with
    // the stop reported last.
    Frame(60);
    EXPECT_EQ(log, (std::vector<std::string>{"scroll started", "current 0>1", "current 1>2", "scroll stopped"}));
    EXPECT_EQ(moving->GetCurrentPage(), 2);
    EXPECT_FLOAT_EQ(moving->GetAxisScrollPosition(), -150.0f);
}

// The template always carries the two highlight animations, so every page has them; the page
// that becomes current plays "pageHighlight_In" and the one it replaces "pageHighlight_Out".
TEST_F(Swipie, TheHighlightAnimationsPlayOnThePagesThatGainAndLoseTheHighlight)
{
    // The factory is global; it is put back at the end so that later tests find it as it was.
    const Lattice::UIAnimationFactory saved = Lattice::GetUIAnimationFactory();
    UIComponentAnimation::InstallFactory();
    // Each animation moves "x" to its end value over 100 ms: 1 for in, 0 for out.
    const auto fill = [](Component& page, const char* name, float end) {
        UIComponentAnimation* animation = UIComponentAnimation::FromAnimation(page.GetAnimation(AsciiString(name)));
        ASSERT_NE(animation, nullptr) << name;
        UIAnimationTrack<float>& track = animation->GetOrCreateAnimationTrack<float>(AsciiString("x"));
        for (const uint32_t time : {0u, 100u})
        {
            track.GetData().AddKeyFrame(UIValueKeyFrame<float>(time, time ? end : 1.0f - end, UIAnimationLerp::Linear));
            animation->GetData().KeyframeAdded(time);
        }
    };
    // The property and the key frames are put on the template in the setup callback, so that the
    // pages cloned from it carry them.
    ComponentSwipie* swipie = MakeSwipie("highlit", 3, 100.0f, 200.0f, 100.0f, [&](ComponentSwipie& s) {
        ComponentSwipiePage* pageTemplate = s.GetPageTemplate();
        pageTemplate->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("x"), 0.0f);
        fill(*pageTemplate, "pageHighlight_In", 1.0f);
        fill(*pageTemplate, "pageHighlight_Out", 0.0f);
    });
    ASSERT_NE(swipie, nullptr);
    Frame(30);
    const auto x = [&](int i) {
        return swipie->GetPage(i)->GetPropertyMap().GetProperty<float>(AsciiString("x"))->GetValue();
    };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(swipie->GetPage(i)->HasAnimation(AsciiString("pageHighlight_In"))) << i;
        EXPECT_TRUE(swipie->GetPage(i)->HasAnimation(AsciiString("pageHighlight_Out"))) << i;
    }
    // The highlight follows the scroll position at the next update.
    swipie->SetCurrentPage(1, true);
    Frame();
    EXPECT_TRUE(swipie->GetPage(1)->IsAnimationPlaying(AsciiString("pageHighlight_In"), false));
    EXPECT_TRUE(swipie->GetPage(0)->IsAnimationPlaying(AsciiString("pageHighlight_Out"), false));
    EXPECT_FALSE(swipie->GetPage(2)->IsAnimationPlaying(AsciiString(), false));
    // 30 frames are 500 ms, well past the 100 ms of each animation, so both have reached their end
    // values.
    Frame(30);
    EXPECT_FLOAT_EQ(x(1), 1.0f);
    EXPECT_FLOAT_EQ(x(0), 0.0f);
    // Back again: the in animation is stopped where it stands and the out one plays.
    swipie->SetCurrentPage(0, true);
    Frame();
    EXPECT_FALSE(swipie->GetPage(1)->IsAnimationPlaying(AsciiString("pageHighlight_In"), false));
    EXPECT_TRUE(swipie->GetPage(1)->IsAnimationPlaying(AsciiString("pageHighlight_Out"), false));
    EXPECT_TRUE(swipie->GetPage(0)->IsAnimationPlaying(AsciiString("pageHighlight_In"), false));
    Frame(30);
    EXPECT_FLOAT_EQ(x(1), 0.0f);
    EXPECT_FLOAT_EQ(x(0), 1.0f);
    Lattice::SetUIAnimationFactory(saved);
}

// Each accepted target request is reported with the one before it, and the request reads -1 once
// it has started the motion; a page outside the array is still a request (it lands on the last).
TEST_F(Swipie, EveryTargetRequestIsReportedAndConsumed)
{
    ComponentSwipie* swipie = MakeSwipie("targets", 3);
    ASSERT_NE(swipie, nullptr);
    Frame(30);
    LogPageEvents(*swipie);
    // Writing the property starts the motion at once: the request is already consumed and the
    // state is SnapToPage before any frame.
    Set<int>(*swipie, "targetPage", 1);
    EXPECT_EQ(swipie->GetTargetPage(), -1);
    EXPECT_EQ(swipie->GetScrollState(), ComponentSwipie::SnapToPage);
    Frame(60);
    Set<int>(*swipie, "targetPage", 2);
    Frame(60);
    // The second report says 1>2 although the property read -1 by then, so the previous target is
    // remembered apart from the property.
    EXPECT_EQ(log, (std::vector<std::string>{"target -1>1", "scroll started", "current 0>1", "scroll stopped",
                                             "target 1>2", "scroll started", "current 1>2", "scroll stopped"}));
}

TEST_F(Swipie, SwappingPagesWithoutAPageInPlaceDoesNothing)
{
    ComponentSwipie* swipie = MakeSwipie("swap", 3);
    ASSERT_NE(swipie, nullptr);
    Frame(30);
    const _Vector2<float> before = swipie->GetScrollPosition();
    swipie->SwapToPageWithoutAffectingInteraction(7);
    swipie->SwapToPageWithoutAffectingInteraction(-1);
    EXPECT_FLOAT_EQ(swipie->GetScrollPosition().x, before.x);
    EXPECT_EQ(swipie->GetCurrentPage(), 0);
    // With no valid current page either.
    Set<int>(*swipie, "currentPage", -1);
    swipie->SwapToPageWithoutAffectingInteraction(1);
    EXPECT_FLOAT_EQ(swipie->GetScrollPosition().x, before.x);
    // A valid swap shows page 2 where page 0 was.
    Set<int>(*swipie, "currentPage", 0);
    Frame(30);
    swipie->SwapToPageWithoutAffectingInteraction(2);
    // Pages 0 and 2 lie 200 apart, so the position drops by 200, from 50 to -150. Both indices are
    // right before any frame runs.
    EXPECT_FLOAT_EQ(swipie->GetScrollPosition().x, before.x - 200.0f);
    EXPECT_EQ(swipie->GetCurrentPage(), 2);
    EXPECT_EQ(swipie->GetHighlightedPage(), 2);
}

TEST_F(Swipie, DisabledPagesTakeNoRoomAndSeparatorsAreNeverSelected)
{
    ComponentSwipie* swipie = MakeSwipie("kinds", 4);
    ASSERT_NE(swipie, nullptr);
    swipie->GetPage(1)->SetEnabled(false);
    Set<bool>(*swipie->GetPage(2), "isSeparator", true);
    Frame(2);
    // Four pages of 100 less the disabled one make 300, and the separator, which keeps its room,
    // moves up to 100.
    EXPECT_FLOAT_EQ(swipie->GetScrolledSpaceDimension(), 300.0f);
    EXPECT_FLOAT_EQ(swipie->GetPage(2)->GetPosition().x, 100.0f);
    EXPECT_EQ(swipie->GetMinPageIndex(), 0);
    EXPECT_EQ(swipie->GetMaxPageIndex(), 3);
    float r = 0.0f;
    int index = -1;
    // Asked at the separator's own resting position, the search must still answer with neither it
    // nor the disabled page.
    swipie->GetClosestPageAtPosition(swipie->GetPageScrollPosition(2), r, index);
    EXPECT_NE(index, 2);
    EXPECT_NE(index, 1);
}

// --- Motion arithmetic ---------------------------------------------------------------------------

TEST_F(Swipie, ADriftProjectsItsRestAndADecayOfOneIsNotProjected)
{
    // Speed 10 shrinks by 0.65 a step, so the distance still to go is about 10 x 0.65 / (1 - 0.65)
    // = 18.57.
    EXPECT_NEAR(ComponentSwipie::ProjectDrift(0.0f, 10.0f, 0.65f, 0.0001f), 18.57f, 0.01f);
    EXPECT_NEAR(ComponentSwipie::ProjectDrift(5.0f, -10.0f, 0.65f, 0.0001f), 5.0f - 18.57f, 0.01f);
    // These would never come to rest: no projection.
    EXPECT_FLOAT_EQ(ComponentSwipie::ProjectDrift(5.0f, 10.0f, 1.0f, 0.0001f), 5.0f);
    // A growing speed, a sign that flips each step and a decay of 0 all give back the start, 5.
    EXPECT_FLOAT_EQ(ComponentSwipie::ProjectDrift(5.0f, 10.0f, 1.5f, 0.0001f), 5.0f);
    EXPECT_FLOAT_EQ(ComponentSwipie::ProjectDrift(5.0f, 10.0f, -0.5f, 0.0001f), 5.0f);
    EXPECT_FLOAT_EQ(ComponentSwipie::ProjectDrift(5.0f, 10.0f, 0.0f, 0.0001f), 5.0f);
}

TEST_F(Swipie, ASnapTakesTheTweensTimeOrLandsAtOnce)
{
    struct Case
    {
        float delta;
        int frames; // frames until the content rests on page 1
    };
    // A delta of 0.4 gives a tween of 10 / 60 s, hence ten frames. One below 0.0001 gives a
    // negative duration, which stands for landing at the next frame.
    const Case cases[] = {{0.4f, 10}, {0.00001f, 1}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string id = "snap" + std::to_string(n++);
        ComponentSwipie* swipie = MakeSwipie(id.c_str(), 3, 100.0f, 200.0f, 100.0f,
                                             [&](ComponentSwipie& s) { Set<float>(s, "snapToPagesDelta", c.delta); });
        ASSERT_NE(swipie, nullptr);
        Frame(30);
        Set<int>(*swipie, "targetPage", 1);
        if (c.delta >= 0.0001f)
            EXPECT_NEAR(swipie->GetSnapDuration(), 10.0f / 60.0f, 1e-4f);
        else
            EXPECT_LT(swipie->GetSnapDuration(), 0.0f);
        int frames = 0;
        while (swipie->GetScrollState() != ComponentSwipie::Idle && frames < 100)
        {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.delta;
        EXPECT_FLOAT_EQ(swipie->GetAxisScrollPosition(), -50.0f) << c.delta;
        swipie->SetEnabled(false);
    }
}

TEST_F(Swipie, ShortContentIsHeldByTheLock)
{
    // Content of 300 in a viewport of 400 leaves 100 over, and the lock holds it at half of that,
    // 50.
    ComponentSwipie* swipie = MakeSwipie("short", 3, 100.0f, 400.0f, 100.0f, [&](ComponentSwipie& s) {
        Set<bool>(s, "necLock", true);
        Set<bool>(s, "snapToPages", false);
    });
    ASSERT_NE(swipie, nullptr);
    Frame(3);
    EXPECT_FLOAT_EQ(swipie->GetAxisScrollPosition(), 50.0f);
    swipie->SetScrollPosition(_Vector2<float>(-20.0f, 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(swipie->GetAxisScrollPosition(), 50.0f);
}

// --- Culling, content, dimming -------------------------------------------------------------------

TEST_F(Swipie, PagesOutsideTheWindowAreCulledAndTheOthersServed)
{
    ComponentSwipie* swipie = MakeSwipie("culled", 5);
    ASSERT_NE(swipie, nullptr);
    std::vector<int> served;
    std::function<void(ComponentSwipie*, ComponentSwipiePage*)> note = [&](ComponentSwipie*, ComponentSwipiePage* p) {
        served.push_back(p->GetPageIndex());
    };
    // The member holds the address of the local function above, so it is emptied again at the end
    // of the test.
    swipie->pageContentRequiredDelegate = ComponentSwipie::PageDelegate(&note, &decltype(note)::operator());
    swipie->SetCurrentPage(2, true);
    Frame(3);
    // With page 2 at the notch the window shows content 150 to 350: parts of pages 1 and 3,
    // nothing of 0 or 4.
    const bool culled[] = {true, false, false, false, true};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(swipie->GetPage(i)->GetAutoCulled(), culled[i]) << i;
        EXPECT_EQ(swipie->GetPage(i)->IsEnabled(), !culled[i]) << i;
    }
    // Served: the visible pages, then the culled ones lazily.
    ASSERT_GE(served.size(), 3u);
    // The current page is served first, then the one after it, then the one before. Only the first
    // three entries are compared, because the lazy requests for culled pages follow them.
    EXPECT_EQ(std::vector<int>(served.begin(), served.begin() + 3), (std::vector<int>{2, 3, 1}));
    // "SetVisible": culled pages still count as enabled and update.
    Set<AsciiString>(*swipie, "autoCullingMode", AsciiString("SetVisible"));
    Frame();
    EXPECT_TRUE(swipie->GetPage(0)->IsEnabled());
    EXPECT_TRUE(swipie->GetPage(0)->IsUpdating());
    EXPECT_FALSE(swipie->GetPage(0)->IsVisible());
    swipie->pageContentRequiredDelegate = ComponentSwipie::PageDelegate();
}

// Requests of the culling pass and of the lazy loading share one budget per frame; with no budget
// only the pages the culling pass serves get their content.
TEST_F(Swipie, TheLazyBudgetIsSharedWithTheCullingPass)
{
    struct Case
    {
        int budget;
        int frames;
        int loaded; // pages with content after those frames
    };
    // Ten pages at two a frame need five frames, so six leave one to spare; at five a frame, three
    // are ample. With a budget of 0 only pages 0 and 1, the ones in the window, are loaded.
    const Case cases[] = {{2, 6, 10}, {0, 6, 2}, {5, 3, 10}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string id = "lazy" + std::to_string(n++);
        // Built by hand so that the budget is set before any page exists and frames are counted
        // from the very first one.
        Component* made = manager.CreateComponent(screen, AsciiString("ComponentSwipie"), AsciiString(id.c_str()));
        auto* swipie = Component::TryCast<ComponentSwipie>(made);
        ASSERT_NE(swipie, nullptr);
        swipie->SetSize(_Vector2<float>(200.0f, 100.0f));
        swipie->SetClipsChildren(true);
        swipie->GetPageTemplate()->SetSize(_Vector2<float>(100.0f, 100.0f));
        Set<int>(*swipie, "lazyLoadPagesPerFrame", c.budget);
        swipie->ResizePageArray(10);
        // The first frame's window is not known yet: the culling pass serves the highlighted page.
        for (int f = 0; f < c.frames; ++f)
        {
            Frame();
            if (f > 0 && c.budget > 0)
            {
                EXPECT_LE(swipie->GetContentRequestsThisFrame(), static_cast<uint32_t>(std::max(c.budget, 2)))
                    << c.budget << " frame " << f;
            }
        }
        int loaded = 0;
        for (int i = 0; i < 10; ++i)
            loaded += swipie->GetPage(i)->GetContentLoaded() ? 1 : 0;
        EXPECT_EQ(loaded, c.loaded) << c.budget;
        if (c.budget == 0)
        {
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(swipie->GetPage(i)->GetContentLoaded()) << i;
        }
        swipie->SetEnabled(false);
    }
}

TEST_F(Swipie, ContentTemplatesAreClonedOnceAndUnknownNamesGiveNothing)
{
    ComponentSwipie* swipie = MakeSwipie("templates", 3, 100.0f, 200.0f, 100.0f,
                                         [&](ComponentSwipie& s) { Set<bool>(s, "multiTemplate", true); });
    ASSERT_NE(swipie, nullptr);
    Component* templates = swipie->GetContentTemplates();
    ASSERT_NE(templates, nullptr);
    auto* card = manager.CreateComponent<ComponentVisual>(templates, AsciiString("card"));
    card->SetSize(_Vector2<float>(100.0f, 100.0f));
    // A plain Component is no ComponentVisual, so it is neither offered as a name nor cloned
    // below.
    manager.CreateComponent<Component>(templates, AsciiString("plain"));
    std::vector<AsciiString> names;
    swipie->GetContentTemplateNames(names);
    EXPECT_EQ(names, (std::vector<AsciiString>{AsciiString("card")}));

    ComponentSwipiePage* page = swipie->GetPage(0);
    page->SetContentTemplate(AsciiString("card"));
    // Called directly, in place of waiting for the culling pass. The page gets a clone with the
    // template's id, and not the template itself.
    swipie->PageContentRequired(page);
    ComponentVisual* content = page->GetContent();
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content, card);
    EXPECT_EQ(content->GetParent(), page);
    EXPECT_EQ(page->GetContentId(), AsciiString("card"));
    swipie->PageContentRequired(page);
    EXPECT_EQ(page->GetContent(), content);
    struct Case
    {
        const char* name;
    };
    // A new name clears the loaded flag, so the next request acts again: it drops the old content,
    // and as neither name yields a visual, the page ends empty.
    for (const char* name : {"plain", "nothing"})
    {
        page->SetContentTemplate(AsciiString(name));
        EXPECT_FALSE(page->GetContentLoaded());
        swipie->PageContentRequired(page);
        EXPECT_EQ(page->GetContent(), nullptr) << name;
        EXPECT_TRUE(page->GetContentId().IsEmpty()) << name;
    }
    EXPECT_TRUE(content->IsMarkedForDeletion());
}

TEST_F(Swipie, PagesAreDimmedByTheirDistanceFromTheCurrentPage)
{
    ComponentSwipie* swipie = MakeSwipie("dimmed", 10, 100.0f, 200.0f, 100.0f,
                                         [&](ComponentSwipie& s) { Set<bool>(s, "pageDimmingEnabled", true); });
    ASSERT_NE(swipie, nullptr);
    swipie->SetCurrentPage(2, true);
    Frame();
    // The factor is the distance from page 2 over 6, held to 1: page 8 is six away and reaches 1,
    // page 9 would be 7 / 6.
    const float factors[] = {2.0f / 6, 1.0f / 6, 0.0f, 1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f, 1.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(swipie->GetPage(i)->GetDimFactor(), factors[i], 1e-5f) << i;
    // Tints: the current page towards white, page 9 towards the darkest.
    Frame(120);
    // The current page is off the ramp used for its neighbours, which would give 63 + 128 = 191 at
    // distance 0.
    EXPECT_EQ(swipie->GetPage(2)->GetColour().PlatformColour(), 0xFFFFFFFFu);
    // Page 3, one from the current page: 63 + 128 x 5/6 = 169 (a culled page does not update).
    EXPECT_NEAR(static_cast<int>(swipie->GetPage(3)->GetColour().PlatformColour() & 0xFFu), 169, 2);
}

// --- Dots and scroll bar -------------------------------------------------------------------------

TEST_F(Swipie, DotsAreMadeOnFirstUseAndOnlyDisabledLater)
{
    ComponentSwipie* swipie = MakeSwipie("dotted", 3);
    ASSERT_NE(swipie, nullptr);
    Set<bool>(*swipie, "swipieDotsEnabled", true);
    Frame();
    auto* dots = Component::TryCast<ComponentSwipieDotsContainer>(swipie->GetComponent(AsciiString("dots")));
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->GetDock(), Lattice::UIDock::Bottom);
    Frame();
    EXPECT_EQ(dots->GetDotCount(), 3u);
    // Docked along the bottom at its own height, across the Swipie's width.
    EXPECT_FLOAT_EQ(dots->GetHeight(), 25.0f);
    EXPECT_FLOAT_EQ(dots->GetWidth(), swipie->GetWidth());
    const PlinthRectangleT<float> row = dots->GetLocalBounds();
    EXPECT_FLOAT_EQ(row.bottom, swipie->GetClientSpaceLayoutBounds().bottom);
    Set<bool>(*swipie, "swipieDotsEnabled", false);
    Frame();
    // Switching the dots off keeps the same object in the tree and clears only its enabled
    // property.
    EXPECT_EQ(swipie->GetComponent(AsciiString("dots")), dots);
    EXPECT_FALSE(dots->GetEnabledEntry()->GetValue());
}

TEST_F(Swipie, TheScrollBarShowsTheVisibleFraction)
{
    ComponentSwipie* swipie = MakeSwipie("barred", 4, 100.0f, 100.0f, 100.0f, [&](ComponentSwipie& s) {
        Set<bool>(s, "snapToPages", false);
        auto* container = manager.CreateComponent<ComponentVisual>(&s, AsciiString("scrollbarContainer"));
        container->SetSize(_Vector2<float>(200.0f, 10.0f));
        auto* bar = manager.CreateComponent<ComponentVisual>(container, AsciiString("scrollbar"));
        bar->SetSize(_Vector2<float>(10.0f, 10.0f));
    });
    ASSERT_NE(swipie, nullptr);
    auto* bar = Component::TryCast<ComponentVisual>(swipie->GetComponent(AsciiString("scrollbarContainer.scrollbar")));
    ASSERT_NE(bar, nullptr);
    // Content 400 in a viewport of 100, scrolled halfway: range 0 to -300.
    swipie->SetScrollPosition(_Vector2<float>(-150.0f, 0.0f));
    Frame();
    // A quarter of the content is visible, so the bar is 200 / 4 = 50 long. Halfway through the
    // range it stands at half of the free 150, which is 75.
    EXPECT_NEAR(bar->GetPosition().x, 75.0f, 0.01f);
    EXPECT_NEAR(bar->GetWidth(), 50.0f, 0.01f);

    // Content of no length: the bar spans the track, never a NaN.
    swipie->ResizePageArray(0);
    Frame(2);
    EXPECT_FLOAT_EQ(swipie->GetScrolledSpaceDimension(), 0.0f);
    EXPECT_NEAR(bar->GetPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(bar->GetWidth(), 200.0f, 0.01f);
}

TEST_F(Swipie, TheScrollBarFadesInWhileMovingAndOutAfterTheWait)
{
    ComponentSwipie* swipie = MakeSwipie("fading", 4, 100.0f, 100.0f, 100.0f, [&](ComponentSwipie& s) {
        auto* bar = manager.CreateComponent<ComponentVisual>(&s, AsciiString("scrollbar"));
        bar->SetSize(_Vector2<float>(10.0f, 5.0f));
    });
    ASSERT_NE(swipie, nullptr);
    Frame(60);
    EXPECT_FLOAT_EQ(swipie->GetScrollbarAlpha(), 0.0f);
    // A slow approach keeps the Swipie moving for long enough.
    Set<float>(*swipie, "snapToPagesDelta", 0.05f);
    Set<int>(*swipie, "targetPage", 3);
    Frame(30);
    EXPECT_FLOAT_EQ(swipie->GetScrollbarAlpha(), 1.0f);
    while (swipie->GetScrollState() != ComponentSwipie::Idle)
        Frame();
    // Counted from the frame that came to rest: after 29 more the bar is still opaque, and 32
    // later it is gone, so the wait and the fade both fit in 61 frames, about one second.
    Frame(29);
    EXPECT_FLOAT_EQ(swipie->GetScrollbarAlpha(), 1.0f);
    Frame(32);
    EXPECT_FLOAT_EQ(swipie->GetScrollbarAlpha(), 0.0f);
    auto* bar = Component::TryCast<ComponentVisual>(swipie->GetComponent(AsciiString("scrollbar")));
    // The alpha ends up in the top byte of the bar's own colour.
    EXPECT_EQ(bar->GetColour().PlatformColour() >> 24, 0u);
}
} // namespace
