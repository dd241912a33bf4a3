// The Swipie's pages (size to pane, content, culling, taps) and its dots (the row, separators,
// taps beside the current dot, tween rates), in fixed 60 Hz frames.
#include "engine/ui/widgets/component_swipie_dots.h"
#include "engine/ui/widgets/component_swipie_page.h"
#include "engine/ui/widgets/swipie_test_fixture.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using SwipieTest::SwipieFixture;

// Builds a small Swipie per test through the shared fixture, changes one page or the dots row by
// named property or direct method call, steps frames where layout or tweening has to run, and
// reads the result back. The first fixture class covers the pages: size, content and its id, the
// culled state and the focus that a tap needs. The second adds a helper that switches the dots on
// and waits for the row. Event callbacks are local functions bound by address, so each one is
// removed before it leaves scope.
class SwipiePages : public SwipieFixture
{
};

TEST_F(SwipiePages, SizeToPaneFollowsTheSwipieAndIsUndoneToTheLoadedSize)
{
    // The third argument is the page size, 80 by 80 here, against a Swipie of 200 by 100, so both
    // axes show whether the pane or the loaded size is in force.
    ComponentSwipie* swipie = MakeSwipie("sized", 2, 80.0f);
    ASSERT_NE(swipie, nullptr);
    ComponentSwipiePage* page = swipie->GetPage(0);
    Set<bool>(*page, "sizeToPane", true);
    Frame(2);
    EXPECT_FLOAT_EQ(page->GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(page->GetHeight(), 100.0f);
    // No frame runs after this write, so the property change itself has to put the loaded size
    // back.
    Set<bool>(*page, "sizeToPane", false);
    EXPECT_FLOAT_EQ(page->GetWidth(), 80.0f);
    EXPECT_FLOAT_EQ(page->GetHeight(), 80.0f);
}

TEST_F(SwipiePages, TheContentIdMirrorsTheContent)
{
    ComponentSwipie* swipie = MakeSwipie("mirrored", 1);
    ASSERT_NE(swipie, nullptr);
    ComponentSwipiePage* page = swipie->GetPage(0);
    // With no content present, an id written from outside is thrown away and the property reads
    // empty again.
    Set<AsciiString>(*page, "contentId", AsciiString("nothing"));
    EXPECT_TRUE(page->GetContentId().IsEmpty());
    EXPECT_EQ(page->GetContent(), nullptr);
    // Created without a parent: SetContent is what hangs it under the page and clears its
    // can-delete flag.
    auto* content = manager.CreateComponent<ComponentVisual>(nullptr, AsciiString("card"));
    page->SetContent(content);
    EXPECT_EQ(page->GetContentId(), AsciiString("card"));
    EXPECT_EQ(content->GetParent(), page);
    EXPECT_FALSE(content->GetCanDelete());
    Set<AsciiString>(*page, "contentId", AsciiString("other"));
    EXPECT_EQ(page->GetContentId(), AsciiString("card"));
    // The same content again changes nothing; new content with the id of a child replaces it.
    page->SetContent(content);
    EXPECT_FALSE(content->IsMarkedForDeletion());
    // Both contents are called "card", so the page has to tell them apart by object and not by id.
    // The replaced one is only marked, which is why its pointer can still be read below.
    auto* second = manager.CreateComponent<ComponentVisual>(nullptr, AsciiString("card"));
    page->SetContent(second);
    EXPECT_TRUE(content->IsMarkedForDeletion());
    EXPECT_EQ(page->GetContent(), second);
}

// Saving writes the present content's id over whatever the file said, as the default SKU's only
// value; a page with no content saves an empty id, and one with no loaded data saves nothing.
TEST_F(SwipiePages, SavingNamesThePresentContent)
{
    UILoading::Install();
    ComponentSwipie* swipie = MakeSwipie("savedid", 2);
    ASSERT_NE(swipie, nullptr);
    // Gives a page loaded data with one contentId value under the default SKU. The returned
    // pointer lets the test inspect the same definition after the save.
    const auto loadedWith = [](ComponentSwipiePage& page, const char* id) {
        ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
        auto* property = new Lattice::LoadedProperty<AsciiString>(Lattice::LoadedPropertyGeneric::Name("contentId"));
        property->SetValueAtSku(Lattice::GetDefaultSku(), AsciiString(id));
        data->m_properties.SetProperty(property);
        page.SetLoadedData(data);
        return data;
    };
    ComponentSwipiePage* holding = swipie->GetPage(0);
    ComponentSwipiePage* empty = swipie->GetPage(1);
    ComponentInstantiationDefinition* held = loadedWith(*holding, "stale");
    ComponentInstantiationDefinition* none = loadedWith(*empty, "gone");
    holding->SetContent(manager.CreateComponent<ComponentVisual>(nullptr, AsciiString("card")));
    holding->PrepareToSave();
    empty->PrepareToSave();
    const struct
    {
        const char* what;
        ComponentInstantiationDefinition* data;
        const char* id;
    } cases[] = {{"holding", held, "card"}, {"empty", none, ""}};
    for (const auto& c : cases)
    {
        const auto* property = c.data->TryGetProperty(AsciiString("contentId"));
        ASSERT_NE(property, nullptr) << c.what;
        // The type is asserted first because the static_cast below checks nothing.
        ASSERT_EQ(property->GetType(), UIPropertyType::GetPropertyTypeId<AsciiString>()) << c.what;
        const auto& values = static_cast<const Lattice::LoadedProperty<AsciiString>*>(property)->GetValues();
        ASSERT_EQ(values.size(), 1u) << c.what;
        EXPECT_EQ(values[0].first, Lattice::GetDefaultSku()) << c.what;
        EXPECT_EQ(values[0].second, AsciiString(c.id)) << c.what;
    }
    ComponentSwipie* plain = MakeSwipie("plain", 1);
    ASSERT_NE(plain, nullptr);
    // PrepareToSave must not create loaded data for a page that was never loaded.
    plain->GetPage(0)->PrepareToSave();
    EXPECT_EQ(plain->GetPage(0)->GetLoadedData(), nullptr);
}

// With "pagesFillLaterally", a content 300 wide and 80 high makes its page 300 wide and leaves the
// height the Swipie gave it.
TEST_F(SwipiePages, ContentSizesItsPageAlongTheAxisWhenPagesFillLaterally)
{
    ComponentSwipie* swipie = MakeSwipie("filled", 2, 100.0f, 200.0f, 100.0f,
                                         [&](ComponentSwipie& s) { Set<bool>(s, "pagesFillLaterally", true); });
    ASSERT_NE(swipie, nullptr);
    ComponentSwipiePage* page = swipie->GetPage(0);
    auto* content = manager.CreateComponent<ComponentVisual>(nullptr, AsciiString("wide"));
    content->SetSize(_Vector2<float>(300.0f, 80.0f));
    page->SetContent(content);
    Frame(2);
    EXPECT_FLOAT_EQ(page->GetWidth(), 300.0f);
    EXPECT_FLOAT_EQ(page->GetHeight(), 100.0f);
    // Sizes pass both ways: the width goes from content to page, while the page's 100 replaces the
    // content's height of 80.
    EXPECT_FLOAT_EQ(content->GetWidth(), 300.0f);
    EXPECT_FLOAT_EQ(content->GetHeight(), 100.0f);
    // Page 0 now takes 300 and page 1 keeps 100, which makes 400.
    EXPECT_FLOAT_EQ(swipie->GetScrolledSpaceDimension(), 400.0f);
}

TEST_F(SwipiePages, ACulledPageReportsItselfByTheMode)
{
    ComponentSwipie* swipie = MakeSwipie("modes", 2);
    ASSERT_NE(swipie, nullptr);
    ComponentSwipiePage* page = swipie->GetPage(1);
    struct Case
    {
        const char* mode;
        bool enabled, visible, updating;
    };
    // Each row gives what the three queries answer for a culled page. An unrecognised mode culls
    // nothing, so all three stay true.
    const Case cases[] = {{"SetEnabled", false, false, false},
                          {"SetUpdating", true, false, false},
                          {"SetVisible", true, false, true},
                          {"Nonsense", true, true, true}};
    for (const Case& c : cases)
    {
        Set<AsciiString>(*swipie, "autoCullingMode", AsciiString(c.mode));
        // The flag is set by hand and no frame runs inside the loop, so no culling pass can change
        // it before the queries.
        page->SetAutoCulled(true);
        EXPECT_EQ(page->IsEnabled(), c.enabled) << c.mode;
        EXPECT_EQ(page->IsVisible(), c.visible) << c.mode;
        EXPECT_EQ(page->IsUpdating(), c.updating) << c.mode;
        // Culling never writes the page's own properties.
        EXPECT_TRUE(page->GetEnabledEntry()->GetValue());
    }
    // The page keeps its culled flag from the loop; with culling switched off, even the strictest
    // mode must not disable it.
    Set<bool>(*swipie, "autoCullingEnabled", false);
    Set<AsciiString>(*swipie, "autoCullingMode", AsciiString("SetEnabled"));
    EXPECT_TRUE(page->IsEnabled());
}

// A touch-up counts as a tap only when the page held the focus; it is consumed either way.
TEST_F(SwipiePages, ATapNeedsThePagesFocus)
{
    ComponentSwipie* swipie = MakeSwipie("tapped", 2);
    ASSERT_NE(swipie, nullptr);
    // At rest: a moving Swipie takes no taps.
    Frame(30);
    ComponentSwipiePage* page = swipie->GetPage(1);
    Set<bool>(*page, "holdsInput", true);
    int taps = 0;
    // The delegate holds the address of this local function, so it has to be removed before the
    // function ends. Removal builds a second delegate from the same address and member to find the
    // first.
    std::function<void(Component*, int&, bool&)> count = [&](Component*, int&, bool&) { ++taps; };
    swipie->GetOnPageTappedEvent().AddDelegate(
        ComponentSwipie::PageTappedEvent::DelegateType(&count, &decltype(count)::operator()));
    bool handled = false;
    // No touch-down came first, so the page has no focus: the release is handled but no tap is
    // counted.
    page->OnTouchUp(_Vector2<float>(10.0f, 10.0f), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(taps, 0);
    handled = false;
    page->OnTouchDown(_Vector2<float>(10.0f, 10.0f), handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(page->HasFocus());
    handled = false;
    page->OnTouchUp(_Vector2<float>(10.0f, 10.0f), handled);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(page->HasFocus());
    swipie->GetOnPageTappedEvent().RemoveDelegate(
        ComponentSwipie::PageTappedEvent::DelegateType(&count, &decltype(count)::operator()));

    // Outside a Swipie a page never reports taps and keeps its colour.
    auto* alone = manager.CreateComponent<ComponentSwipiePage>(screen, AsciiString("alone"));
    Set<bool>(*alone, "holdsInput", true);
    alone->SetColour(Colour(0xFF102030u));
    handled = false;
    alone->OnTouchDown(_Vector2<float>(1.0f, 1.0f), handled);
    alone->OnTouchUp(_Vector2<float>(1.0f, 1.0f), handled);
    Frame(3);
    EXPECT_EQ(alone->GetColour().PlatformColour(), 0xFF102030u);
}

// --- Dots ------------------------------------------------------------------------------------------

class SwipieDots : public SwipieFixture
{
protected:
    // Switches the row on and runs three frames, enough for it to be made and laid out. The result
    // is null when there is no child called "dots" or it is of another type, so callers assert it.
    ComponentSwipieDotsContainer* DotsOf(ComponentSwipie& swipie)
    {
        Set<bool>(swipie, "swipieDotsEnabled", true);
        Frame(3);
        return Component::TryCast<ComponentSwipieDotsContainer>(swipie.GetComponent(AsciiString("dots")));
    }
};

TEST_F(SwipieDots, ASeparatorsDotIsDisabledAndTheRowIsCentred)
{
    ComponentSwipie* swipie = MakeSwipie("row", 3);
    ASSERT_NE(swipie, nullptr);
    Set<bool>(*swipie->GetPage(1), "isSeparator", true);
    ComponentSwipieDotsContainer* dots = DotsOf(*swipie);
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(dots->GetDotCount(), 3u);
    EXPECT_TRUE(dots->IsDotActive(0));
    EXPECT_FALSE(dots->IsDotActive(1));
    EXPECT_TRUE(dots->IsDotActive(2));
    EXPECT_FALSE(dots->GetDot(1)->GetEnabledEntry()->GetValue());
    // Two active dots of the template's size, touching, centred in the container.
    const PlinthRectangleT<float> client = dots->GetClientBounds();
    const PlinthRectangleT<float> first = dots->GetDot(0)->GetLocalBounds();
    const PlinthRectangleT<float> last = dots->GetDot(2)->GetLocalBounds();
    EXPECT_NEAR(first.right, last.left, 0.01f);
    EXPECT_NEAR(first.left - client.left, client.right - last.right, 0.01f);
    EXPECT_NEAR(first.top, client.top, 0.01f);
}

TEST_F(SwipieDots, TapsBesideTheCurrentDotAskForTheNeighbouringPage)
{
    ComponentSwipie* swipie = MakeSwipie("taps", 3);
    ASSERT_NE(swipie, nullptr);
    ComponentSwipieDotsContainer* dots = DotsOf(*swipie);
    ASSERT_NE(dots, nullptr);
    Frame(2);
    const PlinthRectangleT<float> current = dots->GetDot(0)->GetLocalBounds();
    const float centre = (current.left + current.right) / 2.0f;
    const float width = current.right - current.left;
    struct Case
    {
        const char* name;
        float dx;
        int target;
    };
    // One dot width to the right reaches the middle of dot 1 and asks for page 1. To the left
    // there is no page -1, so no event fires and the marker stays -1. The requesting case comes
    // last because it sets the Swipie moving and would shift the current dot for the others.
    const Case cases[] = {{"on the dot", 0.0f, -1}, {"left of the first", -width, -1}, {"right", width, 1}};
    for (const Case& c : cases)
    {
        int requested = -1;
        std::function<void(ComponentSwipie*, int, int)> note = [&](ComponentSwipie*, int, int b) { requested = b; };
        swipie->GetOnTargetPageChangedEvent().AddDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&note, &decltype(note)::operator()));
        bool handled = false;
        // Sent without a touch-down: the row acts on the release alone, and reports it handled
        // even when no page is requested.
        dots->OnTouchUp(_Vector2<float>(centre + c.dx, current.top + 1.0f), handled);
        EXPECT_TRUE(handled) << c.name;
        EXPECT_EQ(requested, c.target) << c.name;
        swipie->GetOnTargetPageChangedEvent().RemoveDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&note, &decltype(note)::operator()));
    }
}

TEST_F(SwipieDots, RatesAreHeldBetweenTheSmallestStepAndOne)
{
    ComponentSwipie* swipie = MakeSwipie("rates", 2);
    ASSERT_NE(swipie, nullptr);
    ComponentSwipieDotsContainer* dots = DotsOf(*swipie);
    ASSERT_NE(dots, nullptr);
    // Dot 1 is not the current one, so its target is the dimmed tint and white is a start away
    // from it.
    ComponentVisual* other = dots->GetDot(1);
    struct Case
    {
        float rate;
        bool reachesAtOnce;
    };
    // A rate of 5 is held to 1, which covers the whole way to 0x8F in one frame. A rate of 0 is
    // held to the smallest step, so the channel may drop from 0xFF to 0xFE at most.
    for (const Case& c : {Case{5.0f, true}, Case{0.0f, false}})
    {
        Set<float>(*dots, "dimmingRate", c.rate);
        // Reset for each case, or the second would start at 0x8F where the first one ended.
        other->SetColour(Colour(0xFFFFFFFFu));
        Frame();
        const uint32_t channel = other->GetColour().PlatformColour() & 0xFFu;
        if (c.reachesAtOnce)
            EXPECT_EQ(channel, 0x8Fu);
        else
            EXPECT_GE(channel, 0xFEu);
    }
}

TEST_F(SwipieDots, AContainerOutsideASwipieDoesNothing)
{
    auto* dots = manager.CreateComponent<ComponentSwipieDotsContainer>(screen, AsciiString("loose"));
    ASSERT_NE(dots, nullptr);
    // Called by hand to show that rebuilding without a parent Swipie leaves no dots and no
    // template.
    dots->RebuildCachedDotsArray();
    Frame(2);
    EXPECT_EQ(dots->GetDotCount(), 0u);
    EXPECT_EQ(dots->GetDotTemplate(), nullptr);
    bool handled = false;
    dots->OnTouchDown(_Vector2<float>(1.0f, 1.0f), handled);
    EXPECT_FALSE(handled);
}
} // namespace
