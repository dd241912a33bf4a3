// The Swipie's component side: its properties and events, its children, the page array (made,
// named, removed, rebuilt and sorted) and the order of the per-frame work.
#include "engine/ui/widgets/component_swipie.h"

#include "engine/ui/widgets/component_credits.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Plinth
{
namespace
{
const UIPropertyDeclarationHeader<bool>& NecLockDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("necLock", false);
    return s_declaration;
}

const UIPropertyDeclarationHeader<float>& NecAlignDeclaration()
{
    static const UIPropertyDeclarationHeader<float> s_declaration("necAlign", 0.5f);
    return s_declaration;
}

constexpr float c_minimumStopThreshold = 0.0001f;

Component* DirectChild(const Component* parent, const char* name)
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

// A whole decimal number and nothing else.
bool ParseWholeNumber(const AsciiString& text, int& out)
{
    const char* begin = text._GetPtr();
    if (text.IsEmpty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || *end != 0 || errno != 0 || value < -2147483647L || value > 2147483647L)
        return false;
    out = static_cast<int>(value);
    return true;
}

const char* StateName(int state)
{
    switch (state)
    {
    case ComponentSwipie::Idle:
        return "Idle";
    case ComponentSwipie::Dragged:
        return "Dragged";
    case ComponentSwipie::Drifting:
        return "Drifting";
    case ComponentSwipie::SnapToPage:
        return "SnapToPage";
    case ComponentSwipie::ClampToEdge:
        return "ClampToEdge";
    default:
        return "";
    }
}
} // namespace

namespace ComponentSwipieCullingMode
{
Type Deserialize(const AsciiString& name)
{
    if (name.EqualsI(AsciiString("SetEnabled")))
        return SetEnabled;
    if (name.EqualsI(AsciiString("SetUpdating")))
        return SetUpdating;
    if (name.EqualsI(AsciiString("SetVisible")))
        return SetVisible;
    return Unknown;
}

AsciiString Serialize(Type mode)
{
    switch (mode)
    {
    case SetEnabled:
        return AsciiString("SetEnabled");
    case SetUpdating:
        return AsciiString("SetUpdating");
    case SetVisible:
        return AsciiString("SetVisible");
    default:
        return AsciiString("Unknown");
    }
}
} // namespace ComponentSwipieCullingMode

UIComponentTypeInfo ComponentSwipie::TypeInfo("ComponentSwipie", GenerateCustomTypeId(), 1,
                                              &ComponentSwipie::GetContracts, &ComponentGenericPageArray::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<ComponentSwipie>("ComponentSwipie"));

void ComponentSwipie::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentSwipie::ComponentSwipie()
{
    m_numPages.Init(this, UIPropertyMap::Name("numPages"), 0);
    m_autoShowTemplate.Init(this, UIPropertyMap::Name("autoShowTemplate"), true);
    m_childrenCodeGenerated.Init(this, UIPropertyMap::Name("childrenCodeGenerated"), false);
    m_draggedMovementDelta.Init(this, UIPropertyMap::Name("draggedMovementDelta"), 0.95f);
    m_outOfBoundsMovementDraggedDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDraggedDelta"), 0.8f);
    m_outOfBoundsMovementDriftDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDriftDelta"), 0.4f);
    m_driftDelta.Init(this, UIPropertyMap::Name("driftDelta"), 0.65f);
    m_scrollToDelta.Init(this, UIPropertyMap::Name("scrollToDelta"), 0.25f);
    m_snapToPagesDelta.Init(this, UIPropertyMap::Name("snapToPagesDelta"), 0.4f);
    m_snapToPagesLerpMode.Init(this, UIPropertyMap::Name("snapToPagesLerpMode"), AsciiString("EaseOutSine"));
    m_startMovementThreshold.Init(this, UIPropertyMap::Name("startMovementThreshold"), 3.5f);
    m_stopMovementThreshold.Init(this, UIPropertyMap::Name("stopMovementThreshold"), c_minimumStopThreshold);
    m_deferScrollingTillDragged.Init(this, UIPropertyMap::Name("deferScrollingTillDragged"), false);
    m_detentNotchParent.Init(this, UIPropertyMap::Name("detentNotchParent"), 0.5f);
    m_detentNotchContent.Init(this, UIPropertyMap::Name("detentNotchContent"), 0.5f);
    m_snapToPages.Init(this, UIPropertyMap::Name("snapToPages"), true);
    m_clampAllRowsVisible.Init(this, UIPropertyMap::Name("clampAllRowsVisible"), false);
    m_currentPage.Init(this, UIPropertyMap::Name("currentPage"), 0);
    m_targetPage.Init(this, UIPropertyMap::Name("targetPage"), -1);
    m_orientationName.Init(this, UIPropertyMap::Name("orientation"), AsciiString("horizontal"));
    m_pageDimmingEnabled.Init(this, UIPropertyMap::Name("pageDimmingEnabled"), false);
    m_pageDimmingRange.Init(this, UIPropertyMap::Name("pageDimmingRange"), 5);
    m_minDimmedColour.Init(this, UIPropertyMap::Name("minDimmedColour"), Colour(0xFF3F3F3Fu));
    m_maxDimmedColour.Init(this, UIPropertyMap::Name("maxDimmedColour"), Colour(0xFFBFBFBFu));
    m_highlightedColour.Init(this, UIPropertyMap::Name("highlightedColour"), Colour(0xFFFFFFFFu));
    m_pageDimmingRate.Init(this, UIPropertyMap::Name("pageDimmingRate"), 0.15f);
    m_pageHighlightingRate.Init(this, UIPropertyMap::Name("pageHighlightingRate"), 0.55f);
    m_scrollToTappedPage.Init(this, UIPropertyMap::Name("scrollToTappedPage"), false);
    m_scrollbarFadeInRate.Init(this, UIPropertyMap::Name("scrollbarFadeInRate"), 2.0f);
    m_scrollbarFadeOutRate.Init(this, UIPropertyMap::Name("scrollbarFadeOutRate"), 2.0f);
    m_scrollbarFadeOutWait.Init(this, UIPropertyMap::Name("scrollbarFadeOutWait"), 0.5f);
    m_scrollbarBaseAlpha.Init(this, UIPropertyMap::Name("scrollbarBaseAlpha"), 255.0f);
    m_minScrollbarPercentageSize.Init(this, UIPropertyMap::Name("minScrollbarPercentageSize"), 0.05f);
    m_sortPagesOnInit.Init(this, UIPropertyMap::Name("sortPagesOnInit"), true);
    m_allowSwipieFlick.Init(this, UIPropertyMap::Name("allowSwipieFlick"), true);
    m_highlightedPagePadding.Init(this, UIPropertyMap::Name("highlightedPagePadding"), 5);
    m_scrollableSpaceMarginsTop.Init(this, UIPropertyMap::Name("scrollableSpaceMarginsTop"), 0);
    m_scrollableSpaceMarginsBottom.Init(this, UIPropertyMap::Name("scrollableSpaceMarginsBottom"), 0);
    m_pagesFillLaterally.Init(this, UIPropertyMap::Name("pagesFillLaterally"), false);
    m_swipieDotsEnabled.Init(this, UIPropertyMap::Name("swipieDotsEnabled"), false);
    m_autoCullingEnabled.Init(this, UIPropertyMap::Name("autoCullingEnabled"), true);
    m_autoCullingModeName.Init(this, UIPropertyMap::Name("autoCullingMode"), AsciiString("SetEnabled"));
    m_lazyLoadPagesPerFrame.Init(this, UIPropertyMap::Name("lazyLoadPagesPerFrame"), 2);
    m_multiTemplate.Init(this, UIPropertyMap::Name("multiTemplate"), false);
    m_excludePagesFromSave.Init(this, UIPropertyMap::Name("excludePagesFromSave"), false);
    m_necLock.Init(this, NecLockDeclaration());
    m_necAlign.Init(this, NecAlignDeclaration());

    AddEvent(UIEventName("OnCurrentPageChangedEvent"), &m_onCurrentPageChangedEvent);
    AddEvent(UIEventName("OnCurrentPageChangedEventEx"), &m_onCurrentPageChangedEventEx);
    AddEvent(UIEventName("OnPageTappedEvent"), &m_onPageTappedEvent);
    AddEvent(UIEventName("OnHighlightedPageTappedEvent"), &m_onHighlightedPageTappedEvent);
    AddEvent(UIEventName("OnPageArrayChangedEvent"), &m_onPageArrayChangedEvent);
    AddEvent(UIEventName("OnTargetPageChangedEvent"), &m_onTargetPageChangedEvent);
    AddEvent(UIEventName("OnDragStartedEvent"), &m_onDragStartedEvent);
    AddEvent(UIEventName("OnDragStoppedEvent"), &m_onDragStoppedEvent);
    // Moves of a touch another component holds, and touch-downs a page or button took, still
    // reach the Swipie, so a drag may start anywhere on it.
    SetReceivesOthersTouchMoves(true);
    SetReceivesObscuredTouchDown(true);
}

ComponentSwipie::~ComponentSwipie()
{
    for (const auto& page : m_pages)
    {
        if (ComponentSwipiePage* p = page->Get())
            p->GetOnPropertyChangedEvent().RemoveDelegate(PageHandler());
    }
}

Component::PropertyChangedEvent::DelegateType ComponentSwipie::PageHandler()
{
    return Component::PropertyChangedEvent::DelegateType(this, &ComponentSwipie::OnPagePropertyChangedHandler);
}

// --- Page array ------------------------------------------------------------------------------------

int ComponentSwipie::GetNumPages() const
{
    const int count = m_numPages.GetValue();
    return count < 0 ? 0 : count;
}

ComponentGenericPage* ComponentSwipie::GetGenericPage(int index) const
{
    return index < 0 ? nullptr : GetPageAtReadOnly(static_cast<unsigned int>(index));
}

ComponentGenericPage* ComponentSwipie::GetGenericPageAt(unsigned int index) const
{
    return GetPageAtReadOnly(index);
}

ComponentSwipiePage* ComponentSwipie::GetPageAtReadOnly(unsigned int index) const
{
    if (index >= static_cast<unsigned int>(GetNumPages()) || index >= m_pages.size() || !m_pagesRoot)
        return nullptr;
    return m_pages[index]->Get();
}

ComponentSwipiePage* ComponentSwipie::GetPageAt(unsigned int index)
{
    if (index >= static_cast<unsigned int>(GetNumPages()))
        return nullptr;
    ResizePageArray_Internal();
    return GetPageAtReadOnly(index);
}

ComponentSwipiePage* ComponentSwipie::GetPage(int index)
{
    if (index < 0 || index >= GetNumPages())
        return nullptr;
    return GetPageAt(static_cast<unsigned int>(index));
}

void ComponentSwipie::ResizePageArray(int count)
{
    m_numPages.SetValue(count);
}

bool ComponentSwipie::GetPagesIncludedInSave() const
{
    if (m_excludePagesFromSave.GetValue())
        return false;
    return m_multiTemplate.GetValue() || !m_childrenCodeGenerated.GetValue();
}

void ComponentSwipie::ContentSaveStatusChanged()
{
    const bool included = GetPagesIncludedInSave();
    const bool content = !(m_childrenCodeGenerated.GetValue() || m_excludePagesFromSave.GetValue());
    for (const auto& page : m_pages)
    {
        if (ComponentSwipiePage* p = page->Get())
        {
            p->SetIsIncludedInSave(included);
            p->SetContentIncludedInSave(content);
        }
    }
}

void ComponentSwipie::InitChildPointers()
{
    ComponentGenericPageArray::InitChildPointers();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (!m_pagesRoot && space != nullptr)
    {
        Component* root = DirectChild(space, "SwipiePagesRoot");
        if (root == nullptr && manager != nullptr)
            root = manager->CreateComponent<Component>(space, AsciiString("SwipiePagesRoot"));
        if (root != nullptr && !root->GetIsType(Component::TypeInfo))
            root = ConvertComponentToType<Component>(root);
        if (root != nullptr)
        {
            root->SetCanRename(false);
            root->SetCanDelete(false);
            root->SetEnabled(true);
            m_pagesRoot.Set(root);
        }
    }
    auto adopt = [&](const char* name) -> ComponentSwipiePage* {
        Component* found = DirectChild(this, name);
        if (found == nullptr && manager != nullptr)
            return manager->CreateComponent<ComponentSwipiePage>(this, AsciiString(name));
        return ConvertComponentToType<ComponentSwipiePage>(found);
    };
    if (!m_pageTemplate)
    {
        if (ComponentSwipiePage* page = adopt("SwipiePageTemplate"))
        {
            LatticeUtil::GetOrCreateAnimation(*page, AsciiString("pageHighlight_In"));
            LatticeUtil::GetOrCreateAnimation(*page, AsciiString("pageHighlight_Out"));
            page->SetCanRename(false);
            page->SetCanDelete(false);
            page->SetEnabled(false);
            SetPagesParent(page);
            m_pageTemplate.Set(page);
        }
    }
    if (m_multiTemplate.GetValue() && !m_contentTemplates)
    {
        if (ComponentSwipiePage* templates = adopt("ContentTemplates"))
        {
            SetPagesParent(templates);
            m_contentTemplates.Set(templates);
        }
    }
}

void ComponentSwipie::ResizePageArray_Internal()
{
    InitChildPointers();
    const size_t count = static_cast<size_t>(GetNumPages());
    if (m_pages.size() == count)
        return;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    Component* root = m_pagesRoot.Get();
    while (m_pages.size() > count)
    {
        if (ComponentSwipiePage* page = m_pages.back()->Get())
        {
            page->GetOnPropertyChangedEvent().RemoveDelegate(PageHandler());
            page->SetCanDelete(true);
            if (manager != nullptr)
                manager->MarkComponentForDelete(page);
        }
        m_pages.pop_back();
    }
    const bool included = GetPagesIncludedInSave();
    const bool content = !(m_childrenCodeGenerated.GetValue() || m_excludePagesFromSave.GetValue());
    while (m_pages.size() < count && root != nullptr)
    {
        const int index = static_cast<int>(m_pages.size());
        const std::string name = "SwipiePage_" + std::to_string(index);
        ComponentSwipiePage* page = nullptr;
        if (Component* existing = DirectChild(root, name.c_str()); existing != nullptr && !existing->IsMarkedForDeletion())
        {
            page = ConvertComponentToType<ComponentSwipiePage>(existing);
            if (page != nullptr)
                page->GetOnPropertyChangedEvent().RemoveDelegate(PageHandler());
        }
        else if (ComponentSwipiePage* source = m_pageTemplate.Get())
        {
            page = TryCast<ComponentSwipiePage>(source->Clone());
            if (page != nullptr)
            {
                page->SetCanRename(true);
                page->SetId(AsciiString(name.c_str()));
                page->SetEnabled(true);
                root->AddChild(page, GameCore::HierarchyChangeReason::Detach);
                SetPagesParentAndIndex(page, index);
                if (GetFinishedLoading())
                    page->FinishLoading(true);
            }
        }
        if (page == nullptr)
            break;
        page->GetOnPropertyChangedEvent().AddDelegate(PageHandler());
        // Page sizes steer the layout, so the page reports its property changes.
        page->SetFirePropertyChangedEvent(true);
        page->SetCanRename(false);
        page->SetCanDelete(false);
        page->SetIsIncludedInSave(included);
        page->SetContentIncludedInSave(content);
        SetPagesParentAndIndex(page, index);
        m_pages.push_back(std::make_unique<GameCore::GameCoreEntityWeakPtr<ComponentSwipiePage>>(page));
    }
    if (root != nullptr && manager != nullptr)
    {
        for (Component* child = root->GetFirstChild(); child != nullptr;)
        {
            Component* next = child->GetNextSibling();
            ComponentSwipiePage* page = TryCast<ComponentSwipiePage>(child);
            bool held = false;
            for (const auto& entry : m_pages)
                held = held || (page != nullptr && entry->Get() == page);
            if (!held && !child->IsMarkedForDeletion())
            {
                child->SetCanDelete(true);
                manager->MarkComponentForDelete(child);
            }
            child = next;
        }
    }
    InvalidateLayout();
    OnPageArrayChanged();
}

void ComponentSwipie::OnPagePropertyChangedHandler(Component* page, const UIPropertyMapEntryGeneric* entry,
                                                   bool& handled)
{
    if (page == nullptr || entry == nullptr)
        return;
    const bool width = entry->GetName().GetValue().EqualsI(AsciiString("width"));
    const bool height = entry->GetName().GetValue().EqualsI(AsciiString("height"));
    if (!width && !height)
        return;
    const bool axis = IsHorizontal() ? width : height;
    if (axis || m_pagesFillLaterally.GetValue())
    {
        InvalidateLayout();
        handled = true;
    }
}

void ComponentSwipie::OnPageArrayChanged()
{
    m_dotsDirty = true;
    m_onPageArrayChangedEvent.Raise(this);
}

void ComponentSwipie::RebuildNow()
{
    std::vector<AsciiString> templates;
    for (const auto& page : m_pages)
    {
        const ComponentSwipiePage* p = page->Get();
        templates.push_back(p ? p->GetContentTemplate() : AsciiString());
    }
    const int count = m_numPages.GetValue();
    m_numPages.SetValue(0);
    m_numPages.SetValue(count);
    for (size_t i = 0; i < templates.size() && i < m_pages.size(); ++i)
    {
        if (ComponentSwipiePage* p = m_pages[i]->Get())
            p->SetContentTemplate(templates[i]);
    }
    m_cullingDirty = true;
    InvalidateLayout();
    m_rebuiltEvent.Raise(this);
}

void ComponentSwipie::SortPages()
{
    const int current = m_currentPage.GetValue();
    const int count = GetNumPages();
    Component* root = m_pagesRoot.Get();
    if (current < 0 || current >= count || root == nullptr || static_cast<int>(m_pages.size()) < count)
        return;
    int position = 0;
    for (int i = 0; i < current; ++i)
    {
        if (ComponentSwipiePage* page = m_pages[static_cast<size_t>(i)]->Get())
            root->MoveChildTo(page, position++);
    }
    for (int i = count - 1; i > current; --i)
    {
        if (ComponentSwipiePage* page = m_pages[static_cast<size_t>(i)]->Get())
            root->MoveChildTo(page, position++);
    }
    if (ComponentSwipiePage* page = m_pages[static_cast<size_t>(current)]->Get())
        root->MoveChildTo(page, position);
}

void ComponentSwipie::SetOrientation(ComponentSwipieOrientation::Type orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    m_orientationName.SetValue(AsciiString(orientation == ComponentSwipieOrientation::Vertical     ? "Vertical"
                                           : orientation == ComponentSwipieOrientation::Horizontal ? "Horizontal"
                                                                                                   : "unknown"));
    InvalidateLayout();
}

ComponentSwipiePage* ComponentSwipie::GetParentSwipiePage(const ComponentSwipie* swipie, Component* component)
{
    for (Component* up = component ? component->GetParent() : nullptr; up != nullptr; up = up->GetParent())
    {
        ComponentSwipiePage* page = TryCast<ComponentSwipiePage>(up);
        if (page != nullptr && (swipie == nullptr || page->GetParentSwipie() == swipie))
            return page;
    }
    return nullptr;
}

int ComponentSwipie::GetParentSwipiePageIndex(Component* component)
{
    const ComponentSwipiePage* page = GetParentSwipiePage(this, component);
    return page ? page->GetPageIndex() : -1;
}

Component* ComponentSwipie::GetComponentByKey(const AsciiString& key)
{
    int index = -1;
    if (key.EqualsI(AsciiString("current")))
        index = m_currentPage.GetValue();
    else if (key.EqualsI(AsciiString("highlighted")))
        index = m_highlightedPage;
    else if (!ParseWholeNumber(key, index))
        return nullptr;
    return GetPage(index);
}

void ComponentSwipie::GetContentTemplateNames(std::vector<AsciiString>& names) const
{
    names.clear();
    const Component* templates = m_contentTemplates.Get();
    if (!m_multiTemplate.GetValue() || templates == nullptr)
        return;
    for (Component* child = templates->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (TryCast<ComponentVisual>(child) != nullptr)
            names.push_back(child->GetId());
    }
}

AsciiString ComponentSwipie::GetDebugStrBody() const
{
    AsciiString text = ComponentGenericPageArray::GetDebugStrBody();
    text.Append("\nswipieState = ");
    text.Append(StateName(m_scrollState));
    text.Append("\nscrolledPos = ");
    text.Append(GetAxisScrollPosition());
    text.Append("\nscrollDiff = ");
    text.Append(GetAxisVelocity());
    text.Append("\nsnPDesScroll = ");
    text.Append(m_snapTargetPosition);
    return text;
}

// --- Life cycle ------------------------------------------------------------------------------------

void ComponentSwipie::PostCreate()
{
    ComponentGenericPageArray::PostCreate();
    InitChildPointers();
    if (ComponentScrollableSpace* space = GetScrollableSpace())
        space->SetPosition(_Vector3<float>(0.0f, 0.0f, 0.0f));
    ResizePageArray_Internal();
    if (m_sortPagesOnInit.GetValue())
        SortPages();
    InvalidateLayout();
}

void ComponentSwipie::OnFinishedLoading()
{
    ComponentGenericPageArray::OnFinishedLoading();
    m_cullingMode = ComponentSwipieCullingMode::Deserialize(m_autoCullingModeName.GetValue());
    m_currentPageIndex = m_currentPage.GetValue();
    if (m_pages.size() != static_cast<size_t>(GetNumPages()))
        ResizePageArray_Internal();
    const AsciiString& name = m_orientationName.GetValue();
    SetOrientation(name.EqualsI(AsciiString("horizontal"))   ? ComponentSwipieOrientation::Horizontal
                   : name.EqualsI(AsciiString("vertical")) ? ComponentSwipieOrientation::Vertical
                                                             : ComponentSwipieOrientation::None);
    if (m_snapToPages.GetValue())
        m_initialJumpPending = true;
    ContentSaveStatusChanged();
    m_cullingDirty = true;
}

void ComponentSwipie::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentGenericPageArray::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_stopMovementThreshold.GetEntry())
    {
        if (!(m_stopMovementThreshold.GetValue() >= c_minimumStopThreshold))
            m_stopMovementThreshold.SetValue(c_minimumStopThreshold);
    }
    else if (entry == m_snapToPagesLerpMode.GetEntry())
    {
        m_snapLerpMode = UIAnimationLerp::Deserialize(m_snapToPagesLerpMode.GetValue());
        const AsciiString canonical = UIAnimationLerp::Serialize(m_snapLerpMode);
        if (!canonical.Equals(m_snapToPagesLerpMode.GetValue()))
            m_snapToPagesLerpMode.SetValue(canonical);
    }
    if (!GetFinishedLoading())
        return;
    if (entry == m_numPages.GetEntry())
    {
        ResizePageArray_Internal();
    }
    else if (entry == m_currentPage.GetEntry())
    {
        SetCurrentPage_Internal(m_currentPage.GetValue());
        FireCurrentPageChangedEvent();
    }
    else if (entry == m_targetPage.GetEntry())
    {
        // The request is consumed (reset to -1) as it starts the motion; each one is reported with
        // the target before it, while the reset itself reports nothing.
        const int requested = m_targetPage.GetValue();
        if (requested >= 0)
        {
            SetTargetPage_Internal(requested);
            const int previous = m_lastReportedTargetPage;
            m_lastReportedTargetPage = requested;
            m_onTargetPageChangedEvent.Raise(this, previous, requested);
        }
    }
    else if (entry == m_orientationName.GetEntry())
    {
        const AsciiString& name = m_orientationName.GetValue();
        SetOrientation(name.EqualsI(AsciiString("horizontal"))   ? ComponentSwipieOrientation::Horizontal
                       : name.EqualsI(AsciiString("vertical")) ? ComponentSwipieOrientation::Vertical
                                                                 : ComponentSwipieOrientation::None);
    }
    else if (entry == m_childrenCodeGenerated.GetEntry() || entry == m_excludePagesFromSave.GetEntry())
    {
        ContentSaveStatusChanged();
    }
    else if (entry == m_pageDimmingEnabled.GetEntry())
    {
        for (const auto& page : m_pages)
        {
            if (ComponentSwipiePage* p = page->Get())
                p->ResetProperty(AsciiString("colour"));
        }
    }
    else if (entry == m_pagesFillLaterally.GetEntry())
    {
        InvalidateLayout();
    }
    else if (entry == m_swipieDotsEnabled.GetEntry())
    {
        m_dotsDirty = true;
    }
    else if (entry == m_autoCullingModeName.GetEntry())
    {
        m_cullingMode = ComponentSwipieCullingMode::Deserialize(m_autoCullingModeName.GetValue());
        if (m_autoCullingEnabled.GetValue())
        {
            m_cullingDirty = true;
            InvalidateLayout();
        }
    }
    else if (entry == m_autoCullingEnabled.GetEntry())
    {
        m_cullingDirty = true;
        InvalidateLayout();
    }
    else if (entry == m_multiTemplate.GetEntry())
    {
        ContentSaveStatusChanged();
        InitChildPointers();
        m_cullingDirty = true;
    }
}

void ComponentSwipie::OnChildAdded(Component* child)
{
    ComponentGenericPageArray::OnChildAdded(child);
    if (child != nullptr &&
        (child->GetId().EqualsI(AsciiString("scrollbar")) || child->GetId().EqualsI(AsciiString("scrollbarContainer"))))
        m_scrollbarLinksDirty = true;
}

void ComponentSwipie::OnChildRemoved(Component* child)
{
    ComponentGenericPageArray::OnChildRemoved(child);
    if (child != nullptr && (child == m_scrollbar.Get() || child == m_scrollbarContainer.Get()))
        m_scrollbarLinksDirty = true;
}

void ComponentSwipie::OnDescendantAdded(Component* descendant)
{
    ComponentGenericPageArray::OnDescendantAdded(descendant);
    if (descendant != nullptr && descendant->GetId().EqualsI(AsciiString("scrollbar")))
        m_scrollbarLinksDirty = true;
}

void ComponentSwipie::OnDescendantRemoved(Component* parent, Component* descendant)
{
    ComponentGenericPageArray::OnDescendantRemoved(parent, descendant);
    if (descendant != nullptr && (descendant == m_scrollbar.Get() || descendant == m_scrollbarContainer.Get()))
        m_scrollbarLinksDirty = true;
}

void ComponentSwipie::PrepareToSave()
{
    ComponentGenericPageArray::PrepareToSave();
    Component* root = m_pagesRoot.Get();
    if (root == nullptr || m_pages.empty())
        return;
    for (const auto& page : m_pages)
    {
        if (ComponentSwipiePage* p = page->Get())
            root->MoveChildTo(p, static_cast<int>(&page - &m_pages[0]));
    }
    m_pageSortPending = true;
}

void ComponentSwipie::Update(float dt)
{
    m_contentRequestsThisFrame = 0;
    ComponentGenericPageArray::Update(dt);
    if (!GetFinishedLoading())
        return;
    if (m_initialJumpPending)
    {
        m_currentPageIndex = -1;
        SetCurrentPage_Internal(m_currentPage.GetValue());
        SetAxisScrollPosition(m_snapTargetPosition);
        m_initialJumpPending = false;
    }
    UpdateScrolling(dt);
    UpdateCurrentHighlightedPage();
    m_currentPageIndex = m_highlightedPage;
    m_currentPage.SetValue(m_highlightedPage);
    UpdateCulling();
    UpdateLazyLoading();
    UpdateDimming();
    UpdateScrollBar(dt);
    UpdateSwipieDots();
    if (m_scrollState != m_previousScrollState)
    {
        const int previous = m_previousScrollState;
        m_previousScrollState = m_scrollState;
        if (m_scrollState == Idle)
            FireScrollStoppedEvent();
        else if (previous == Idle)
            FireScrollStartedEvent();
    }
}

void ComponentSwipie::PostUpdate()
{
    if (m_pageSortPending)
    {
        SortPages();
        m_pageSortPending = false;
    }
    for (const auto& page : m_pages)
    {
        ComponentSwipiePage* p = page->Get();
        if (p != nullptr && !p->GetAutoCulled())
            p->UpdateContent();
    }
    ComponentGenericPageArray::PostUpdate();
}

bool IsCurrentlyFocusedOnScrollable()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    Component* focused = manager ? manager->GetFocusedComponent() : nullptr;
    if (focused == nullptr)
        return false;
    return focused->GetInheritsFrom(ComponentSwipie::TypeInfo) || focused->GetInheritsFrom(ComponentCredits::TypeInfo);
}
} // namespace Plinth
