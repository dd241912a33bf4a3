// Where the Swipie's pages lie, where the scroll position may rest, and which page is current,
// targeted and highlighted, with the page events in their order.
#include "engine/ui/widgets/component_swipie.h"

#include "engine/ui/core/lattice_util.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
float ComponentSwipie::GetAxisScrollPosition() const
{
    const _Vector2<float> p = GetScrollPosition();
    return IsHorizontal() ? p.x : p.y;
}

// The other axis is written as zero, so any sideways offset is dropped each time.
void ComponentSwipie::SetAxisScrollPosition(float position)
{
    SetScrollPosition(IsHorizontal() ? _Vector2<float>(position, 0.0f) : _Vector2<float>(0.0f, position));
}

float ComponentSwipie::GetSwipieScrolledDimension() const
{
    return IsHorizontal() ? GetWidth() : GetHeight();
}

float ComponentSwipie::GetScrolledSpaceDimension() const
{
    const ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return 0.0f;
    return IsHorizontal() ? space->GetWidth() : space->GetHeight();
}

float ComponentSwipie::GetScrollableSpaceLength() const
{
    return GetScrolledSpaceDimension() + static_cast<float>(m_scrollableSpaceMarginsBottom.GetValue());
}

float ComponentSwipie::GetDetentNotchPosition() const
{
    return GetSwipieScrolledDimension() * m_detentNotchParent.GetValue();
}

bool ComponentSwipie::IsActive(const ComponentSwipiePage* page) const
{
    return page != nullptr && page->IsPageActive();
}

// Decides where the closest-page search and the first and last page index may land. The scroll
// limits go by IsActive instead, so a change to one test does not carry over to the other.
bool ComponentSwipie::IsEligible(const ComponentSwipiePage* page) const
{
    return page != nullptr && !page->IsSeparator() && !page->IsExcludedFromLayout();
}

// Measures a page along the scroll axis in the coordinates of the scrolled content. PerformLayout
// adds the origin offset when it places a page, so it is taken off here to find the leading edge.
// A page at 800, 400 long at scale 1 with a content notch of 0.5, gives start 800, end 1200 and
// notch 1000.
void ComponentSwipie::GetContentPageDetails(const ComponentVisual& page, float& start, float& end,
                                            float& notch) const
{
    const _Vector3<float> origin = page.GetOriginFromPosition();
    const _Vector3<float>& position = page.GetPosition();
    const _Vector3<float>& scale = page.GetScale();
    const float extent = IsHorizontal() ? scale.x * page.GetWidth() : scale.y * page.GetHeight();
    start = IsHorizontal() ? position.x - origin.x : position.y - origin.y;
    end = start + extent;
    notch = start + extent * m_detentNotchContent.GetValue();
}

// Gives the scroll position that brings the page's notch under the pane's notch: with the pane's
// at 200 and the page's at 1000 it is -800. Positions therefore fall as later pages come into
// view, which the limits below depend on. An index past the end means the last page, and having no
// pages gives 0.
float ComponentSwipie::GetPageScrollPosition(unsigned int index) const
{
    const unsigned int count = static_cast<unsigned int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    if (count == 0)
        return 0.0f;
    const ComponentSwipiePage* page = GetPageAtReadOnly(std::min(index, count - 1));
    if (page == nullptr)
        return 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float notch = 0.0f;
    GetContentPageDetails(*page, start, end, notch);
    return GetDetentNotchPosition() - notch;
}

// Returns false, with index -1 and resting position 0, when no page is eligible. On a tie the
// earlier page wins, because a later one must be strictly closer.
bool ComponentSwipie::GetClosestPageAtPosition(float position, float& resting, int& index) const
{
    resting = 0.0f;
    index = -1;
    float best = 10000000.0f;
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    for (int i = 0; i < count; ++i)
    {
        if (!IsEligible(GetPageAtReadOnly(static_cast<unsigned int>(i))))
            continue;
        const float r = GetPageScrollPosition(static_cast<unsigned int>(i));
        const float distance = std::fabs(r - position);
        // The first eligible page is taken whatever its distance, so the starting value of best
        // cannot rule out pages that lie very far away.
        if (index < 0 || distance < best)
        {
            best = distance;
            resting = r;
            index = i;
        }
    }
    return index >= 0;
}

// Also gives 0 when no page is eligible, so the result alone does not prove that such a page
// exists.
int ComponentSwipie::GetMinPageIndex() const
{
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    for (int i = 0; i < count; ++i)
    {
        if (IsEligible(GetPageAtReadOnly(static_cast<unsigned int>(i))))
            return i;
    }
    return 0;
}

int ComponentSwipie::GetMaxPageIndex() const
{
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    for (int i = count - 1; i >= 0; --i)
    {
        if (IsEligible(GetPageAtReadOnly(static_cast<unsigned int>(i))))
            return i;
    }
    return 0;
}

// The largest position belongs to the first page, since positions fall towards later ones. With
// snapping on and no clamping to visible rows, that is where the first active page rests;
// otherwise it is 0, with the content's start at the pane's start. The top margin is added in both
// cases.
float ComponentSwipie::GetMaxScrollPos() const
{
    float r = 0.0f;
    if (m_snapToPages.GetValue() && !m_clampAllRowsVisible.GetValue())
    {
        const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
        for (int i = 0; i < count; ++i)
        {
            if (IsActive(GetPageAtReadOnly(static_cast<unsigned int>(i))))
            {
                r = GetPageScrollPosition(static_cast<unsigned int>(i));
                break;
            }
        }
    }
    return static_cast<float>(m_scrollableSpaceMarginsTop.GetValue()) + r;
}

float ComponentSwipie::GetMinScrollPos() const
{
    // Without snapping, the end of the content stops at the end of the pane: with no margins, a
    // pane of 400 over content of 1600 gives -1200. Content shorter than the pane would give a
    // positive value, which is cut to 0.
    float b = std::min(GetSwipieScrolledDimension() - GetScrollableSpaceLength(), 0.0f);
    if (m_snapToPages.GetValue() && !m_clampAllRowsVisible.GetValue())
    {
        const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
        for (int i = count - 1; i >= 0; --i)
        {
            if (IsActive(GetPageAtReadOnly(static_cast<unsigned int>(i))))
            {
                b = GetPageScrollPosition(static_cast<unsigned int>(i));
                break;
            }
        }
    }
    return b - static_cast<float>(m_scrollableSpaceMarginsBottom.GetValue());
}

// Runs from 0 at the start of the content to 1 at its end: with limits of 0 and -1200, a position
// of -300 gives 0.25. Equal limits would divide by zero, so the middle is returned instead.
// UpdateScrollBar places its bar by this value.
float ComponentSwipie::GetScrolledPercentage() const
{
    const float low = GetMinScrollPos();
    const float high = GetMaxScrollPos();
    if (low == high)
        return 0.5f;
    return (GetAxisScrollPosition() - high) / (low - high);
}

// Sizes the pages, lays them end to end, fits the scrollable space round them and then restores
// the scroll position and current page. The order matters, since each step reads what the one
// before it wrote.
void ComponentSwipie::PerformLayout()
{
    ComponentGenericPageArray::PerformLayout();
    InitChildPointers();
    const float width = GetWidth();
    const float height = GetHeight();
    const bool horizontal = IsHorizontal();
    const bool fill = m_pagesFillLaterally.GetValue();
    // Pages that take the pane's size get it in a pass of their own, before the next loop adds up
    // lengths.
    for (const auto& entry : m_pages)
    {
        ComponentSwipiePage* page = entry->Get();
        if (page != nullptr && page->GetSizeToPane())
            page->SetSize(_Vector2<float>(width, height));
    }
    float offset = 0.0f;
    // Starts at the pane's own size across the scroll axis, so the scrollable space is not smaller
    // than the pane there and grows only for a larger page.
    float lateral = horizontal ? height : width;
    for (const auto& entry : m_pages)
    {
        ComponentSwipiePage* page = entry->Get();
        if (page == nullptr || page->IsExcludedFromLayout())
            continue;
        // Comes before the page is measured, so a size changed by its content is the one laid out.
        page->UpdateContent();
        const _Vector3<float>& scale = page->GetScale();
        const _Vector3<float> origin = page->GetOriginFromPosition();
        float size = 0.0f;
        if (horizontal)
        {
            const float extent = page->GetWidth() * scale.x;
            if (fill && scale.y != 0.0f)
            {
                // Divided by the scale so that the page fills the pane once scaled: a pane 300
                // high and a scale of 0.5 need a height of 600. A scale of zero cannot be divided
                // by and takes the other branch.
                page->SetHeight(height / scale.y);
                size = height;
            }
            else
            {
                size = page->GetHeight() * scale.y;
            }
            page->SetPosition(_Vector3<float>(offset + origin.x, origin.y, origin.z));
            offset += extent;
        }
        else
        {
            const float extent = page->GetHeight() * scale.y;
            if (fill && scale.x != 0.0f)
            {
                page->SetWidth(width / scale.x);
                size = width;
            }
            else
            {
                size = page->GetWidth() * scale.x;
            }
            page->SetPosition(_Vector3<float>(origin.x, offset + origin.y, origin.z));
            offset += extent;
        }
        lateral = std::max(lateral, size);
    }
    if (ComponentScrollableSpace* space = GetScrollableSpace())
    {
        if (horizontal)
            space->SetSize(_Vector2<float>(offset, lateral));
        else
            space->SetSize(_Vector2<float>(lateral, offset));
    }
    CenterPageTemplate();
    if (ComponentSwipiePage* pageTemplate = m_pageTemplate.Get())
    {
        if (pageTemplate->GetSizeToPane())
            pageTemplate->SetSize(_Vector2<float>(width, height));
        else if (fill)
        {
            if (horizontal)
                pageTemplate->SetHeight(height);
            else
                pageTemplate->SetWidth(width);
        }
    }
    // Writing the position back to itself still has an effect: it clears the offset across the
    // scroll axis now that the sizes are new.
    SetAxisScrollPosition(GetAxisScrollPosition());
    const int count = GetNumPages();
    if (count == 0)
        return;
    // The size changes above may have asked for another layout; this one already took them in.
    ComponentVisual::UpdateLayout();
    // An index of -1, or one past the end after pages were removed, is brought into range. The
    // member is then reset to -1 so that SetCurrentPage_Internal does not take the same page for
    // no change and return early.
    const int page = std::clamp(m_currentPageIndex, 0, count - 1);
    m_currentPageIndex = -1;
    SetCurrentPage(page, false, false);
}

// Sets the template's middle on the pane's middle, correcting for both origins. Its depth is kept.
void ComponentSwipie::CenterPageTemplate()
{
    ComponentSwipiePage* pageTemplate = m_pageTemplate.Get();
    if (pageTemplate == nullptr)
        return;
    const _Vector3<float> own = GetOriginFromPosition();
    const _Vector3<float> origin = pageTemplate->GetOriginFromPosition();
    const _Vector3<float>& position = pageTemplate->GetPosition();
    pageTemplate->SetPosition(
        _Vector3<float>(GetWidth() / 2.0f - pageTemplate->GetWidth() / 2.0f + origin.x - own.x,
                        GetHeight() / 2.0f - pageTemplate->GetHeight() / 2.0f + origin.y - own.y, position.z));
}

bool ComponentSwipie::IsInsideHighlightedPageBounds(float position) const
{
    if (m_highlightedPage < 0 || m_highlightedPage >= GetNumPages())
        return false;
    const ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(m_highlightedPage));
    if (page == nullptr)
        return false;
    float start = 0.0f;
    float end = 0.0f;
    float notch = 0.0f;
    GetContentPageDetails(*page, start, end, notch);
    // Turns the scroll position into the content coordinate under the pane's notch: notch 200 and
    // position -800 give 1000. With a padding of 20, a page from 800 to 1200 keeps its highlight
    // while this value lies strictly between 780 and 1220.
    const float under = GetDetentNotchPosition() - position;
    const int padding = m_highlightedPagePadding.GetValue();
    const float d = padding < 1 ? 0.0f : static_cast<float>(padding);
    return start - d < under && under < end + d;
}

// The highlighted page is kept while the notch is within its padded bounds, and only then is the
// closest page looked for. The padding stops the highlight from flickering between two pages when
// the content rests near their border.
void ComponentSwipie::UpdateCurrentHighlightedPage()
{
    const float position = GetAxisScrollPosition();
    if (IsInsideHighlightedPageBounds(position))
        return;
    float resting = 0.0f;
    int index = -1;
    GetClosestPageAtPosition(position, resting, index);
    const int previous = m_highlightedPage;
    m_highlightedPage = index;
    if (previous != index)
        CurrentPageChanged_Internal(previous, index);
}

// The opposite animation is stopped before the new one plays, so that the two do not run on the
// same page together. Only the newly highlighted page is brought to the front.
void ComponentSwipie::CurrentPageChanged_Internal(int previous, int next)
{
    if (previous == next)
        return;
    static const AsciiString s_in("pageHighlight_In");
    static const AsciiString s_out("pageHighlight_Out");
    if (ComponentSwipiePage* old = GetPage(previous))
    {
        old->StopAnimation(s_in, true);
        old->PlayAnimation(s_out, true);
    }
    if (ComponentSwipiePage* page = GetPage(next))
    {
        page->StopAnimation(s_out, true);
        page->PlayAnimation(s_in, true);
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            manager->RequestBringToFront(page);
    }
}

// Records the page and starts the motion towards it. The first page ever set also becomes the last
// reported one, so FireCurrentPageChangedEvent does not announce a change from -1.
void ComponentSwipie::SetCurrentPage_Internal(int page)
{
    if (m_pages.empty() || page == m_currentPageIndex)
        return;
    m_currentPageIndex = page;
    if (m_lastReportedPage == -1)
        m_lastReportedPage = page;
    SetTargetPage_Internal(page);
}

// The plain event is raised on every call, the extended one only if the page differs from the last
// reported. That page is updated after both, so handlers still receive the old index. The result
// comes from the plain event alone.
bool ComponentSwipie::FireCurrentPageChangedEvent()
{
    bool handled = false;
    m_onCurrentPageChangedEvent.Raise(this, handled);
    const int current = m_currentPage.GetValue();
    if (current != m_lastReportedPage)
        m_onCurrentPageChangedEventEx.Raise(this, m_lastReportedPage, current);
    m_lastReportedPage = current;
    return handled;
}

// Starts a motion and returns without moving the content. A negative page or an empty array is
// ignored and leaves any running motion as it was.
void ComponentSwipie::SetTargetPage_Internal(int page)
{
    if (m_pages.empty() || page < 0)
        return;
    m_snapPageIndex = page;
    m_snapTargetPosition = GetPageScrollPosition(static_cast<unsigned int>(page));
    const float position = GetAxisScrollPosition();
    if (m_snapToPages.GetValue())
    {
        // Snapping runs on time, from a stored start over a computed duration, so the elapsed time
        // has to restart with each new target. Without snapping only the target position is kept.
        m_scrollState = SnapToPage;
        m_snapElapsed = 0.0f;
        m_snapDuration =
            LatticeUtil::CalculateTimeToTweenTarget(position, m_snapTargetPosition, m_snapToPagesDelta.GetValue(), 1.0f);
        m_snapStartPosition = position;
    }
    else
    {
        m_scrollToTarget = m_snapTargetPosition;
        m_scrollState = ScrollTo;
    }
    m_initialJumpPending = false;
    // The request has been taken up, so the property goes back to holding no page. Asking for the
    // same page later is then a change of value again.
    m_targetPage.SetValue(-1);
}

// An immediate call writes the scroll position at once and ends idle, which drops any running
// motion. Otherwise a page that is already current only has its index recorded, and a different
// one starts a motion.
void ComponentSwipie::SetCurrentPage(int page, bool immediate, bool sortPages)
{
    // The array must match the page count, and the layout must be up to date, before a target is
    // worked out, because GetPageScrollPosition reads the pages' placed positions.
    if (m_pages.size() != static_cast<size_t>(GetNumPages()))
        ResizePageArray_Internal();
    ComponentVisual::UpdateLayout();
    if (immediate)
    {
        const bool same = page == m_currentPage.GetValue();
        if (same)
        {
            // Even for the page that is already current the target is worked out again, since a
            // layout may have moved that page since the last call. A negative index is aimed at
            // page 0.
            m_currentPageIndex = page;
            const int index = page < 0 ? 0 : page;
            m_snapPageIndex = index;
            m_snapTargetPosition = GetPageScrollPosition(static_cast<unsigned int>(index));
        }
        else
        {
            m_currentPageIndex = -1;
            m_currentPage.SetValue(page);
        }
        SetAxisScrollPosition(m_snapTargetPosition);
        m_scrollState = Idle;
    }
    else if (page == m_currentPage.GetValue())
    {
        m_currentPageIndex = page;
    }
    else
    {
        // Only the motion starts: "currentPage" follows the content as it passes each page, so the
        // page events come in the order the pages pass the notch.
        SetTargetPage_Internal(page);
    }
    if (sortPages)
        m_pageSortPending = true;
}

// Exchanges the current page for another without visible movement, by shifting the scroll by the
// distance between the two. With the current page at 800, the target at 0 and a scroll of -790,
// the new scroll is 10, so the target appears at 10, just where the current page was. If either
// page is missing nothing changes.
void ComponentSwipie::SwapToPageWithoutAffectingInteraction(int page)
{
    const ComponentSwipiePage* target = GetPage(page);
    const ComponentSwipiePage* current = GetPage(m_currentPage.GetValue());
    if (target == nullptr || current == nullptr)
        return;
    const _Vector3<float> shift = current->GetPosition() - target->GetPosition();
    const _Vector2<float> scroll = GetScrollPosition();
    SetScrollPosition(_Vector2<float>(scroll.x + shift.x, scroll.y + shift.y));
    m_targetPage.SetValue(page);
    m_currentPage.SetValue(page);
    // The index and the highlight are set along with the properties, so the next highlight update
    // starts from the new page and does not play the change animations for this swap.
    m_currentPageIndex = page;
    m_highlightedPage = page;
}
} // namespace Plinth
