// Keeping a Swipie of many pages cheap: pages outside the visible window are culled, contents are
// made on demand within a per-frame budget (from named templates when asked), pages are dimmed by
// their distance from the current one, and the dots and the scroll bar follow the scrolling.
#include "engine/ui/widgets/component_swipie.h"

#include "engine/ui/widgets/component_swipie_dots.h"
#include "engine/ui/widgets/loaded_value.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace
{
// Only direct children are searched, names are compared without regard to case, and the first
// match wins. A null parent gives null.
Component* DirectChildNamed(const Component* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    const AsciiString wanted(name);
    for (Component* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (child->GetId().EqualsI(wanted))
            return child;
    }
    return nullptr;
}
} // namespace

// Walks outwards from the highlighted page, first forwards and then backwards, comparing page
// extents with the visible stretch of the scrolled content. PerformLayout places pages one after
// another, so once a page lies past the edge, the later ones on that side need no measuring. With
// a window from 800 to 1200 over pages 400 long and page 2 highlighted, page 3 starts at 1200,
// which is not past the edge, and is served; page 4 starts at 1600 and is culled.
void ComponentSwipie::UpdateCulling()
{
    // The page array and the page count can differ until the array is resized, so the smaller of
    // the two bounds the loops.
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    if (count == 0 || m_highlightedPage < 0 || m_highlightedPage >= count)
    {
        m_cullingDirty = false;
        return;
    }
    const _Vector2<float> low = GetMinVisibleScrollSpacePosition();
    const _Vector2<float> high = GetMaxVisibleScrollSpacePosition();
    const float lo = IsHorizontal() ? low.x : low.y;
    const float hi = IsHorizontal() ? high.x : high.y;
    // A page that was already showing asks for nothing unless the culling is dirty; without this
    // test its content would be requested again on every pass.
    auto serve = [&](ComponentSwipiePage* page) {
        if (page->GetAutoCulled() || m_cullingDirty)
        {
            page->SetAutoCulled(false);
            PageContentRequired(page);
        }
    };
    // Served with no bounds test, so the page the walk starts from is not culled here even if it
    // lies outside the window.
    if (ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(m_highlightedPage));
        page != nullptr && !page->IsExcludedFromLayout())
        serve(page);
    bool beyond = false;
    for (int i = m_highlightedPage + 1; i < count; ++i)
    {
        ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(i));
        if (page == nullptr || page->IsExcludedFromLayout())
            continue;
        if (!beyond)
        {
            float start = 0.0f;
            float end = 0.0f;
            float notch = 0.0f;
            GetContentPageDetails(*page, start, end, notch);
            beyond = start > hi;
        }
        if (beyond)
            page->SetAutoCulled(true);
        else
            serve(page);
    }
    beyond = false;
    for (int i = m_highlightedPage - 1; i >= 0; --i)
    {
        ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(i));
        if (page == nullptr || page->IsExcludedFromLayout())
            continue;
        if (!beyond)
        {
            float start = 0.0f;
            float end = 0.0f;
            float notch = 0.0f;
            GetContentPageDetails(*page, start, end, notch);
            beyond = end < lo;
        }
        if (beyond)
            page->SetAutoCulled(true);
        else
            serve(page);
    }
    m_cullingDirty = false;
}

// Culling and lazy loading both come through here. The counter rises for either, so requests made
// by UpdateCulling use up the budget that UpdateLazyLoading tests, although culling itself does
// not stop at that budget.
void ComponentSwipie::PageContentRequired(ComponentSwipiePage* page)
{
    if (page == nullptr)
        return;
    ++m_contentRequestsThisFrame;
    Component* templates = m_contentTemplates.Get();
    if (m_multiTemplate.GetValue() && templates != nullptr)
    {
        // Runs before the template name is read, so a handler can still choose the template for
        // this page.
        if (!pageContentTemplateDelegate.IsEmpty())
            pageContentTemplateDelegate(this, page);
        const AsciiString name = page->GetContentTemplate();
        if (!name.IsEmpty())
        {
            // Content whose id already equals the template name is kept, which saves making a new
            // clone when a culled page comes back.
            const ComponentVisual* content = page->GetContent();
            if (content == nullptr || !content->GetId().Equals(name))
            {
                // The old content goes before the lookup, so a name with no matching template
                // leaves the page empty instead of showing what the previous template made.
                page->SetContent(nullptr);
                const ComponentVisual* source = TryCast<ComponentVisual>(DirectChildNamed(templates, name._GetPtr()));
                if (source != nullptr)
                {
                    if (ComponentVisual* clone = TryCast<ComponentVisual>(source->Clone()))
                    {
                        // The test above recognises content by its id, so the clone must not be
                        // renamed.
                        clone->SetCanRename(false);
                        clone->SetCanDelete(false);
                        clone->SetEnabled(true);
                        page->SetContent(clone);
                        if (page->GetFinishedLoading())
                            clone->FinishLoading(true);
                    }
                }
            }
        }
    }
    OnPageContentRequired(page);
    // Set even if neither a template nor the delegate supplied anything. Otherwise
    // UpdateLazyLoading would choose the same page again and keep spending its budget on it.
    page->SetContentLoaded(true);
}

void ComponentSwipie::OnPageContentRequired(ComponentSwipiePage* page)
{
    if (!pageContentRequiredDelegate.IsEmpty())
        pageContentRequiredDelegate(this, page);
}

// A budget below 1 turns loading ahead off and leaves the contents to UpdateCulling. Pages are
// taken from index 0 upwards. With a budget of 3 and one request already counted, two more
// unloaded pages are served; PageContentRequired raises the counter that ends the loop.
void ComponentSwipie::UpdateLazyLoading()
{
    const int budget = m_lazyLoadPagesPerFrame.GetValue();
    if (budget < 1)
        return;
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    for (int i = 0; i < count && m_contentRequestsThisFrame < static_cast<uint32_t>(budget); ++i)
    {
        ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(i));
        if (page != nullptr && !page->GetContentLoaded())
            PageContentRequired(page);
    }
}

// Distance is counted in page indexes from the current page. With a range of 2 the factor is 0 for
// the current page, 1/3 and 2/3 for the next two on either side, and 1 beyond them. If the current
// page is outside the array, or the range is negative, the factor is 1 throughout.
void ComponentSwipie::UpdateDimming()
{
    if (!m_pageDimmingEnabled.GetValue() || m_pages.empty())
        return;
    const int range = m_pageDimmingRange.GetValue();
    const int current = m_currentPage.GetValue();
    const int count = static_cast<int>(m_pages.size());
    const bool within = current >= 0 && current < count && range >= 0;
    for (int i = 0; i < count; ++i)
    {
        ComponentSwipiePage* page = m_pages[static_cast<size_t>(i)]->Get();
        if (page == nullptr)
            continue;
        float factor = 1.0f;
        if (within)
        {
            const int d = std::abs(i - current);
            factor = d == 0 ? 0.0f : d <= range ? static_cast<float>(d) * (1.0f / static_cast<float>(range + 1)) : 1.0f;
        }
        page->SetDimFactor(factor);
    }
}

// The row is made only once dots are enabled; later calls just switch it on or off and rebuild it
// when marked dirty. A child named "dots" of another type is converted, so that no second child of
// that name appears.
void ComponentSwipie::UpdateSwipieDots()
{
    ComponentSwipieDotsContainer* dots = TryCast<ComponentSwipieDotsContainer>(DirectChildNamed(this, "dots"));
    if (dots == nullptr)
    {
        if (!m_swipieDotsEnabled.GetValue())
            return;
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        Component* found = DirectChildNamed(this, "dots");
        if (found == nullptr && manager != nullptr)
            dots = manager->CreateComponent<ComponentSwipieDotsContainer>(this, AsciiString("dots"));
        else if (found != nullptr)
        {
            // A conversion leaves the loaded data with the replaced child, which goes; the row
            // keeps it instead, so that the screen still saves the child the file described.
            ComponentInstantiationDefinition* loaded = found->GetLoadedData();
            found->SetLoadedData(nullptr);
            dots = ConvertComponentToType<ComponentSwipieDotsContainer>(found);
            // The data was detached above, so it must end up somewhere: if the conversion fails,
            // gives back the same object or brings its own data, it returns to the child that had
            // it.
            if (dots != nullptr && dots != found && dots->GetLoadedData() == nullptr)
                dots->SetLoadedData(loaded);
            else
                found->SetLoadedData(loaded);
        }
        if (dots == nullptr)
            return;
        // The dock first: a loaded component changing its dock goes back to its loaded size,
        // which would undo the row's own size if that were set before.
        dots->SetDock(Lattice::UIDock::Bottom);
        dots->SetSize(_Vector2<float>(25.0f, 25.0f));
        // A screen saved after this keeps the row as it was made.
        if (ComponentInstantiationDefinition* loaded = dots->GetLoadedData())
        {
            const SkuDefinition* sku = Lattice::GetCurrentSku();
            Lattice::RecordLoadedValue<float>(*loaded, "width", 25.0f, sku);
            Lattice::RecordLoadedValue<float>(*loaded, "height", 25.0f, sku);
            Lattice::RecordLoadedValue<AsciiString>(*loaded, "dock", AsciiString("Bottom"), sku);
        }
    }
    // Returning here leaves m_dotsDirty set, so page changes made while the dots are off are taken
    // in when they are enabled again.
    if (!m_swipieDotsEnabled.GetValue())
    {
        dots->SetEnabled(false);
        return;
    }
    dots->SetEnabled(true);
    if (m_dotsDirty)
    {
        dots->RebuildCachedDotsArray();
        m_dotsDirty = false;
    }
}

// Places the bar along its track, then fades it. With a pane of 400 over content of 1600 the bar
// covers a quarter of the track; halfway through the scroll range on a track of 400 it runs from
// 150 to 250.
void ComponentSwipie::UpdateScrollBar(float dt)
{
    // The children are looked up by name only when the links are dirty. A bar directly under the
    // Swipie uses the Swipie itself as its track; otherwise both must come from a child named
    // "scrollbarContainer".
    if (m_scrollbarLinksDirty)
    {
        m_scrollbarContainer.Set(this);
        ComponentVisual* bar = TryCast<ComponentVisual>(DirectChildNamed(this, "scrollbar"));
        if (bar == nullptr)
        {
            ComponentVisual* container = TryCast<ComponentVisual>(DirectChildNamed(this, "scrollbarContainer"));
            m_scrollbarContainer.Set(container);
            if (container != nullptr)
                bar = TryCast<ComponentVisual>(DirectChildNamed(container, "scrollbar"));
        }
        m_scrollbar.Set(bar);
        m_scrollbarLinksDirty = false;
    }
    ComponentVisual* bar = m_scrollbar.Get();
    const ComponentVisual* container = m_scrollbarContainer.Get();
    if (bar == nullptr || container == nullptr)
        return;
    const bool horizontal = IsHorizontal();
    const float track = horizontal ? container->GetWidth() : container->GetHeight();
    const float thickness = horizontal ? bar->GetHeight() : bar->GetWidth();
    const float s = GetScrolledPercentage();
    const float content = GetScrolledSpaceDimension();
    float f = content > 0.0f ? GetSwipieScrolledDimension() / content : 1.0f;
    // Content of no length, or a fraction that is no number, shows a bar over the whole track.
    if (!std::isfinite(f))
        f = 1.0f;
    const float minimum = m_minScrollbarPercentageSize.GetValue();
    f = f <= minimum ? minimum : f >= 1.0f ? 1.0f : f;
    float start = track * s * (1.0f - f);
    // The clamps keep the bar at least as long as it is thick. On a track of 400 with thickness
    // 10, a bar that would run from 396 to 400 is drawn from 390 to 400.
    start = start <= 0.0f ? 0.0f : std::min(start, track - thickness);
    float end = track * (f + s * (1.0f - f));
    end = end <= thickness ? thickness : std::min(end, track);
    _Vector3<float> position = bar->GetPosition();
    if (horizontal)
    {
        position.x = start;
        bar->SetPosition(position);
        bar->SetWidth(end - start);
    }
    else
    {
        position.y = start;
        bar->SetPosition(position);
        bar->SetHeight(end - start);
    }
    // A fade-out rate of zero means the bar does not fade at all.
    if (m_scrollbarFadeOutRate.GetValue() == 0.0f)
    {
        m_scrollbarAlpha = 1.0f;
    }
    else if (m_scrollState != Idle && f < 1.0f && GetMinScrollPos() != GetMaxScrollPos())
    {
        // Reloaded on each update while scrolling, so the wait before fading out is counted from
        // the end of the motion.
        m_scrollbarFadeOutTimer = m_scrollbarFadeOutWait.GetValue();
        m_scrollbarAlpha = std::min(m_scrollbarAlpha + m_scrollbarFadeInRate.GetValue() * dt, 1.0f);
    }
    else if (m_scrollbarFadeOutTimer > 0.0f)
    {
        m_scrollbarFadeOutTimer -= dt;
    }
    else
    {
        m_scrollbarAlpha = std::max(m_scrollbarAlpha - m_scrollbarFadeOutRate.GetValue() * dt, 0.0f);
    }
    const float scaled = m_scrollbarAlpha * m_scrollbarBaseAlpha.GetValue();
    // Truncated to a whole alpha from 0 to 255: half faded with a base of 255 gives 127.5, hence
    // 127. It replaces the top byte of the colour and leaves the other three alone.
    const int alpha = scaled < 1.0f ? 0 : scaled > 254.0f ? 255 : static_cast<int>(scaled);
    const uint32_t colour = bar->GetColour().PlatformColour();
    bar->SetColour(Colour((colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24)));
}
} // namespace Plinth
