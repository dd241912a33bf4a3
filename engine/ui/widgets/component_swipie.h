/*
 * Declares a touch-driven page scroller whose methods fall into four groups working on one set of
 * private fields: component and page array, layout and page selection, motion, and content.
 * Settings sit in UIProperty members, while plain fields hold what changes at run time, such as
 * the scroll state, the velocity and the snap in progress. Touch overrides bring input in, and the
 * scroll state tells the rest of the class and its callers which kind of movement is under way.
 * Pages are held weakly and read their shared settings back through the getters here. Outside code
 * follows along through the events, or steps into content creation through the two delegates.
 */
#pragma once

#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"
#include "engine/ui/widgets/component_generic_page.h"
#include "engine/ui/widgets/component_swipie_page.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
namespace ComponentSwipieOrientation
{
// Wrapped in a namespace so that a name as short as None needs a qualifier, yet still converts to
// int. Code that branches on IsHorizontal treats None like Vertical, so an unset orientation works
// along y.
enum Type : int
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
};
} // namespace ComponentSwipieOrientation

namespace ComponentSwipieCullingMode
{
// Unknown survives a round trip: Serialize turns 0 into "Unknown", and Deserialize turns that back
// into 0 because it is none of the three names. Being unscoped, the enum converts to int without a
// cast, which GetAutoCullingMode relies on.
enum Type : int
{
    Unknown = 0,
    SetEnabled = 1,
    SetUpdating = 2,
    SetVisible = 3,
};
// Without regard to case; 0 for a name that is none of the three.
Type Deserialize(const AsciiString& name);
// "Unknown" outside 1 to 3.
AsciiString Serialize(Type mode);
} // namespace ComponentSwipieCullingMode

// The paged scroller: a row or column of pages, cloned from one template, that the user drags,
// flicks and lets snap so that one page rests at the detent notch. Off-screen pages are culled,
// contents are made on demand, pages are dimmed by their distance from the current one, and a
// row of dots and a scroll bar follow the scrolling.
class ComponentSwipie : public ComponentGenericPageArray
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    // Kept in an int member and cast back by GetScrollState, so that member must only ever be
    // given one of these values. Dragged is the only state that IsScrolling reports as scrolling.
    enum ScrollState : int
    {
        Idle = 0,
        Dragged = 1,
        Drifting = 2,
        SnapToPage = 3,
        ClampToEdge = 4,
        ScrollTo = 5,
    };

    using PageDelegate = Delegate<void(ComponentSwipie*, ComponentSwipiePage*)>;
    using SwipieEvent = UIEvent<ComponentSwipie*>;
    using PageChangeEvent = UIEvent<ComponentSwipie*, int, int>;
    using PageTappedEvent = UIEvent<Component*, int&, bool&>;
    using ComponentFlagEvent = UIEvent<Component*, bool&>;
    using ComponentOnlyEvent = UIEvent<Component*>;

    ComponentSwipie();
    ~ComponentSwipie() override;

    // --- Component, properties and page array (component_swipie.cpp) ---
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void PostUpdate() override;
    Component* GetComponentByKey(const AsciiString& key) override;
    void PostCreate() override;
    AsciiString GetDebugStrBody() const override;
    void FirstUpdate() override { ComponentGenericPageArray::FirstUpdate(); }
    using ComponentGenericPageArray::OnChildAdded;
    using ComponentGenericPageArray::OnChildRemoved;
    // The using declarations above are needed because overriding one overload hides the base
    // class's other overloads of the same name. Without them, a call meant for another overload
    // would fail to compile or pick this one.
    void OnChildAdded(Component* child) override;
    void OnChildRemoved(Component* child) override;
    void OnDescendantAdded(Component* descendant) override;
    void OnDescendantRemoved(Component* parent, Component* descendant) override;
    void PrepareToSave() override;
    // True only while the state is Dragged. A page still drifting, snapping, clamping or scrolling
    // to a target gives false, so use GetScrollState to find out whether the view has come to
    // rest.
    bool IsScrolling() const override { return m_scrollState == Dragged; }
    void InitChildPointers() override;
    int GetNumPages() const override;
    ComponentGenericPage* GetGenericPage(int index) const override;
    ComponentGenericPage* GetGenericPageAt(unsigned int index) const override;
    void ResizePageArray(int count) override;
    void RebuildNow() override;
    bool IsAutoCullingEnabled() const override { return m_autoCullingEnabled.GetValue(); }
    // Reads the enum member, not the text property m_autoCullingModeName, so a new name has no
    // effect here until it has been converted. Before that happens the answer is 1, for
    // SetEnabled.
    int GetAutoCullingMode() const override { return m_cullingMode; }
    // This method and the two after it are new virtuals, not overrides, so a derived class can
    // replace the culling step or react to array changes and content requests.
    virtual void UpdateCulling();
    virtual void OnPageArrayChanged();
    virtual void OnPageContentRequired(ComponentSwipiePage* page);

    // Brings the page array up to date first; null outside the pages.
    ComponentSwipiePage* GetPageAt(unsigned int index);
    // The signed index lets a caller pass -1, the value the page index fields start with. Handed
    // to an unsigned overload, -1 would wrap to 4294967295, which is still outside the pages but
    // confusing in a debugger.
    ComponentSwipiePage* GetPage(int index);
    // Neither updates the array: null beyond what exists.
    ComponentSwipiePage* GetPageAtReadOnly(unsigned int index) const;
    void SetOrientation(ComponentSwipieOrientation::Type orientation);
    ComponentSwipieOrientation::Type GetOrientation() const { return m_orientation; }
    // Every choice of axis in this header goes through this test, and anything but Horizontal
    // means y. With the orientation still None, it returns false.
    bool IsHorizontal() const { return m_orientation == ComponentSwipieOrientation::Horizontal; }
    int GetParentSwipiePageIndex(Component* component);
    static ComponentSwipiePage* GetParentSwipiePage(const ComponentSwipie* swipie, Component* component);
    void GetContentTemplateNames(std::vector<AsciiString>& names) const;
    void SortPages();
    // This getter and the next two read weak pointers, so the result may be null before the child
    // is found or after it is deleted. Check it on each use and do not keep the raw pointer across
    // frames.
    Component* GetPagesRoot() const { return m_pagesRoot.Get(); }
    ComponentSwipiePage* GetPageTemplate() const { return m_pageTemplate.Get(); }
    Component* GetContentTemplates() const { return m_contentTemplates.Get(); }
    bool GetPagesIncludedInSave() const;
    // What the pages read of their Swipie.
    bool GetPagesFillLaterally() const { return m_pagesFillLaterally.GetValue(); }
    bool GetPageDimmingEnabled() const { return m_pageDimmingEnabled.GetValue(); }
    Colour GetMinDimmedColour() const { return m_minDimmedColour.GetValue(); }
    Colour GetMaxDimmedColour() const { return m_maxDimmedColour.GetValue(); }
    Colour GetHighlightedColour() const { return m_highlightedColour.GetValue(); }
    float GetPageDimmingRate() const { return m_pageDimmingRate.GetValue(); }
    float GetPageHighlightingRate() const { return m_pageHighlightingRate.GetValue(); }
    void ContentSaveStatusChanged();

    // --- Layout, range and page selection (component_swipie_layout.cpp) ---
    void PerformLayout() override;
    void GetContentPageDetails(const ComponentVisual& page, float& start, float& end, float& notch) const;
    float GetPageScrollPosition(unsigned int index) const;
    bool GetClosestPageAtPosition(float position, float& resting, int& index) const;
    int GetMinPageIndex() const;
    int GetMaxPageIndex() const;
    float GetMinScrollPos() const;
    float GetMaxScrollPos() const;
    float GetScrolledPercentage() const;
    float GetSwipieScrolledDimension() const;
    float GetScrolledSpaceDimension() const;
    float GetScrollableSpaceLength() const;
    float GetDetentNotchPosition() const;
    void SetCurrentPage(int page, bool immediate, bool sortPages = false);
    void SwapToPageWithoutAffectingInteraction(int page);
    // Reads the property, which is separate from the plain field m_currentPageIndex. Code that
    // changes one has to keep the other in step, or callers and internal logic will disagree about
    // the page.
    int GetCurrentPage() const { return m_currentPage.GetValue(); }
    int GetTargetPage() const { return m_targetPage.GetValue(); }
    int GetHighlightedPage() const { return m_highlightedPage; }
    float GetAxisScrollPosition() const;

    // --- Touches and motion (component_swipie_motion.cpp) ---
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchDownObscured(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMoved(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override;
    void OnMultiTouchDown(const UITouchInfo& touch, bool& handled) override;
    void OnMultiTouchMoved(const UITouchInfo& touch, bool& handled) override;
    void OnMultiTouchUp(const UITouchInfo& touch, bool& handled) override;
    bool GetCanTapPages() const;
    // Overloaded on index and pointer: a literal 0 picks this one, as an exact match for int,
    // while nullptr picks the page overload.
    void OnChildPageTapped(int index);
    void OnChildPageTapped(ComponentSwipiePage* page);
    ScrollState GetScrollState() const { return static_cast<ScrollState>(m_scrollState); }
    // Only the component along the scrolling axis counts. A velocity of (300, -40) gives 300 when
    // horizontal and -40 otherwise.
    float GetAxisVelocity() const { return IsHorizontal() ? m_velocity.x : m_velocity.y; }
    float GetSnapDuration() const { return m_snapDuration; }
    // The resting point of a drift from p at velocity v with decay d; p itself when d is outside
    // 0 to 1 (a decay of 1 or more would never come to rest).
    static float ProjectDrift(float position, float velocity, float decay, float stopThreshold);

    // --- Culling, content, dimming, dots and scroll bar (component_swipie_content.cpp) ---
    void PageContentRequired(ComponentSwipiePage* page);
    uint32_t GetContentRequestsThisFrame() const { return m_contentRequestsThisFrame; }
    float GetScrollbarAlpha() const { return m_scrollbarAlpha; }

    // Hooks for code: the first runs before a page's content template is looked up, the second
    // is the default answer to a content request.
    PageDelegate pageContentTemplateDelegate;
    // Both delegates are public members that code assigns directly, whereas the events below are
    // private and reached through getters. Each is called with the Swipie and the page concerned,
    // so one function can serve several Swipies.
    PageDelegate pageContentRequiredDelegate;

    // The event getters return references so that handlers attach to the member itself; storing
    // the result by value would attach them to a copy. This event carries two page numbers, while
    // the one without Ex carries a bool that handlers can write to.
    PageChangeEvent& GetOnCurrentPageChangedEventEx() { return m_onCurrentPageChangedEventEx; }
    PageChangeEvent& GetOnTargetPageChangedEvent() { return m_onTargetPageChangedEvent; }
    ComponentFlagEvent& GetOnCurrentPageChangedEvent() { return m_onCurrentPageChangedEvent; }
    // The page number and the flag are passed by reference, so a handler can change both, and
    // later handlers and the sender may see the changed values.
    PageTappedEvent& GetOnPageTappedEvent() { return m_onPageTappedEvent; }
    ComponentFlagEvent& GetOnHighlightedPageTappedEvent() { return m_onHighlightedPageTappedEvent; }
    ComponentOnlyEvent& GetOnPageArrayChangedEvent() { return m_onPageArrayChangedEvent; }
    SwipieEvent& GetOnDragStartedEvent() { return m_onDragStartedEvent; }
    SwipieEvent& GetOnDragStoppedEvent() { return m_onDragStoppedEvent; }
    SwipieEvent& GetRebuiltEvent() { return m_rebuiltEvent; }

private:
    // component_swipie.cpp
    void ResizePageArray_Internal();
    void OnPagePropertyChangedHandler(Component* page, const UIPropertyMapEntryGeneric* entry, bool& handled);
    Component::PropertyChangedEvent::DelegateType PageHandler();
    // component_swipie_layout.cpp
    void CenterPageTemplate();
    void SetCurrentPage_Internal(int page);
    void SetTargetPage_Internal(int page);
    bool FireCurrentPageChangedEvent();
    void UpdateCurrentHighlightedPage();
    bool IsInsideHighlightedPageBounds(float position) const;
    void CurrentPageChanged_Internal(int previous, int next);
    void SetAxisScrollPosition(float position);
    bool IsEligible(const ComponentSwipiePage* page) const;
    bool IsActive(const ComponentSwipiePage* page) const;
    // component_swipie_motion.cpp
    void TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled);
    void DragBegin(const _Vector2<float>& point);
    void DragContinue(const _Vector2<float>& point);
    void DragEnd(const _Vector2<float>& point);
    void RecalculateVelocityToLandOnPage();
    float GetCentreOfClosestPageExcluding(float projected, float position) const;
    void UpdateScrolling(float dt);
    float StartThreshold() const;
    float StopThreshold() const;
    // Follows the same rule as GetAxisVelocity, so touch points and velocities are always measured
    // along the same axis.
    float Axis(const _Vector2<float>& v) const { return IsHorizontal() ? v.x : v.y; }
    // component_swipie_content.cpp
    void UpdateLazyLoading();
    void UpdateDimming();
    void UpdateSwipieDots();
    void UpdateScrollBar(float dt);

    // None of the properties has an initialiser here, unlike the plain fields further down, so
    // look in the constructor for their starting values.
    UIProperty<int> m_numPages;
    UIProperty<bool> m_autoShowTemplate;
    UIProperty<bool> m_childrenCodeGenerated;
    UIProperty<float> m_draggedMovementDelta;
    UIProperty<float> m_outOfBoundsMovementDraggedDelta;
    UIProperty<float> m_outOfBoundsMovementDriftDelta;
    UIProperty<float> m_driftDelta;
    UIProperty<float> m_scrollToDelta;
    UIProperty<float> m_snapToPagesDelta;
    // Three settings are held twice, as text here and as an enum below: this one with
    // m_snapLerpMode, m_orientationName with m_orientation, and m_autoCullingModeName with
    // m_cullingMode. The getters for orientation and culling read the enum, so a change to the
    // text must be converted before it counts.
    UIProperty<AsciiString> m_snapToPagesLerpMode;
    UIProperty<float> m_startMovementThreshold;
    UIProperty<float> m_stopMovementThreshold;
    UIProperty<bool> m_deferScrollingTillDragged;
    UIProperty<float> m_detentNotchParent;
    UIProperty<float> m_detentNotchContent;
    UIProperty<bool> m_snapToPages;
    UIProperty<bool> m_clampAllRowsVisible;
    UIProperty<int> m_currentPage;
    UIProperty<int> m_targetPage;
    UIProperty<AsciiString> m_orientationName;
    UIProperty<bool> m_pageDimmingEnabled;
    UIProperty<int> m_pageDimmingRange;
    UIProperty<Colour> m_minDimmedColour;
    UIProperty<Colour> m_maxDimmedColour;
    UIProperty<Colour> m_highlightedColour;
    UIProperty<float> m_pageDimmingRate;
    UIProperty<float> m_pageHighlightingRate;
    UIProperty<bool> m_scrollToTappedPage;
    UIProperty<float> m_scrollbarFadeInRate;
    UIProperty<float> m_scrollbarFadeOutRate;
    UIProperty<float> m_scrollbarFadeOutWait;
    UIProperty<float> m_scrollbarBaseAlpha;
    UIProperty<float> m_minScrollbarPercentageSize;
    UIProperty<bool> m_sortPagesOnInit;
    UIProperty<bool> m_allowSwipieFlick;
    UIProperty<int> m_highlightedPagePadding;
    UIProperty<int> m_scrollableSpaceMarginsTop;
    UIProperty<int> m_scrollableSpaceMarginsBottom;
    UIProperty<bool> m_pagesFillLaterally;
    UIProperty<bool> m_swipieDotsEnabled;
    UIProperty<bool> m_autoCullingEnabled;
    UIProperty<AsciiString> m_autoCullingModeName;
    UIProperty<int> m_lazyLoadPagesPerFrame;
    UIProperty<bool> m_multiTemplate;
    UIProperty<bool> m_excludePagesFromSave;
    UIProperty<bool> m_necLock;
    UIProperty<float> m_necAlign;

    // Each event receives this while the object is still under construction, so it may store the
    // pointer but must not call through it yet.
    ComponentFlagEvent m_onCurrentPageChangedEvent{this};
    PageChangeEvent m_onCurrentPageChangedEventEx{this};
    PageTappedEvent m_onPageTappedEvent{this};
    ComponentFlagEvent m_onHighlightedPageTappedEvent{this};
    ComponentOnlyEvent m_onPageArrayChangedEvent{this};
    PageChangeEvent m_onTargetPageChangedEvent{this};
    SwipieEvent m_onDragStartedEvent{this};
    SwipieEvent m_onDragStoppedEvent{this};
    SwipieEvent m_rebuiltEvent{this};

    // Weak: pages and children are the tree's, and the delete queue may take them first.
    std::vector<std::unique_ptr<GameCore::GameCoreEntityWeakPtr<ComponentSwipiePage>>> m_pages;
    // The vector above owns only the small weak-pointer objects, not the pages, so clearing it
    // leaves the pages in the tree. Holding them through unique_ptr also keeps each one at a fixed
    // address when the vector grows. Reading a page therefore means checking the page itself for
    // null as well as the index.
    GameCore::GameCoreEntityWeakPtr<ComponentSwipiePage> m_pageTemplate;
    GameCore::GameCoreEntityWeakPtr<ComponentSwipiePage> m_contentTemplates;
    GameCore::GameCoreEntityWeakPtr<Component> m_pagesRoot;
    _Vector2<float> m_dragStartTouch{0.0f, 0.0f};
    _Vector2<float> m_lastTouch{0.0f, 0.0f};
    _Vector2<float> m_dragStartScroll{0.0f, 0.0f};
    // Both components are stored whatever the orientation; GetAxisVelocity picks the one that
    // applies.
    _Vector2<float> m_velocity{0.0f, 0.0f};
    // Page indices start at -1 because 0 is a real page. The last reported values do too, so a
    // first comparison with page 0 still shows a difference.
    int m_currentPageIndex = -1;
    int m_highlightedPage = -1;
    int m_lastReportedPage = -1;
    int m_lastReportedTargetPage = -1;
    ComponentSwipieOrientation::Type m_orientation = ComponentSwipieOrientation::None;
    int m_scrollState = Idle;
    int m_previousScrollState = Idle;
    float m_snapTargetPosition = -1.0f;
    float m_snapStartPosition = 0.0f;
    int m_snapPageIndex = -1;
    float m_snapElapsed = 0.0f;
    // Zero until a snap sets it, as is the elapsed time. Code that divides one by the other must
    // check for a duration above zero first, since 0 / 0 gives NaN.
    float m_snapDuration = 0.0f;
    // In its usual form this curve starts fast and slows towards the end, covering about 71% of
    // the distance in half the time.
    UIAnimationLerp::UIAnimationLerp m_snapLerpMode = UIAnimationLerp::EaseOutSine;
    float m_scrollToTarget = 0.0f;
    bool m_initialJumpPending = false;
    int m_tappedPage = -1;
    // Starting at zero keeps the scroll bar fully transparent until something raises it.
    float m_scrollbarAlpha = 0.0f;
    float m_scrollbarFadeOutTimer = 0.0f;
    bool m_pageSortPending = false;
    bool m_dotsDirty = false;
    bool m_cullingDirty = false;
    // Starts at a usable mode and not at Unknown, so culling has a defined method even before any
    // name has been read.
    ComponentSwipieCullingMode::Type m_cullingMode = ComponentSwipieCullingMode::SetEnabled;
    // Starts true, unlike the other flags, because the two weak pointers below are empty at first
    // and still have to be looked up.
    bool m_scrollbarLinksDirty = true;
    GameCore::GameCoreEntityWeakPtr<ComponentVisual> m_scrollbar;
    GameCore::GameCoreEntityWeakPtr<ComponentVisual> m_scrollbarContainer;
    uint32_t m_contentRequestsThisFrame = 0;
    // Zero is just the starting value here; ask IsScrolling whether a drag is in progress.
    uint32_t m_dragTouchId = 0;
};

// Whether the focused component is a Swipie or a credits roll: other scrolling views keep still
// while one of them holds the touch.
bool IsCurrentlyFocusedOnScrollable();
} // namespace Plinth
