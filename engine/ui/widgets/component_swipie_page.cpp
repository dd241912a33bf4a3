#include "engine/ui/widgets/component_swipie_page.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/loaded_value.h"

namespace Plinth
{
namespace
{
bool NameIs(const UIPropertyMapEntryGeneric* entry, const char* name)
{
    return entry->GetName().GetValue().EqualsI(AsciiString(name));
}

// What moves or resizes a page inside its Swipie's layout.
bool ChangesLayout(const UIPropertyMapEntryGeneric* entry)
{
    static const char* const s_names[] = {"enabled", "position",      "rotation",         "scale",
                                          "width",   "height",        "origin",           "originFromCenter",
                                          "allowStretchX", "allowStretchY", "sizeToPane", "isSeparator"};
    for (const char* name : s_names)
    {
        if (NameIs(entry, name))
            return true;
    }
    return false;
}

uint8_t Channel(uint32_t argb, int shift)
{
    return static_cast<uint8_t>((argb >> shift) & 0xFFu);
}
} // namespace

UIComponentTypeInfo ComponentSwipiePage::TypeInfo(
    "ComponentSwipiePage", GenerateCustomTypeId(), 1, &ComponentSwipiePage::GetContracts,
    &ComponentGenericPage::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentSwipiePage>("ComponentSwipiePage"));

void ComponentSwipiePage::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentSwipiePage::ComponentSwipiePage()
{
    m_sizeToPane.Init(this, UIPropertyMap::Name("sizeToPane"), false);
    m_contentTemplate.Init(this, UIPropertyMap::Name("contentTemplate"), AsciiString());
    m_contentId.Init(this, UIPropertyMap::Name("contentId"), AsciiString());
    m_isSeparator.Init(this, UIPropertyMap::Name("isSeparator"), false);
}

ComponentSwipie* ComponentSwipiePage::GetParentSwipie() const
{
    return TryCast<ComponentSwipie>(GetOwner());
}

int ComponentSwipiePage::SwipieCullingMode() const
{
    const ComponentSwipie* swipie = GetParentSwipie();
    if (!m_autoCulled || swipie == nullptr || !swipie->IsAutoCullingEnabled())
        return 0;
    return swipie->GetAutoCullingMode();
}

bool ComponentSwipiePage::IsEnabled() const
{
    return CulledEnabled(SwipieCullingMode(), ComponentGenericPage::IsEnabled());
}

bool ComponentSwipiePage::IsVisible() const
{
    return CulledVisible(SwipieCullingMode(), ComponentGenericPage::IsVisible());
}

bool ComponentSwipiePage::IsUpdating() const
{
    return CulledUpdating(SwipieCullingMode(), ComponentGenericPage::IsUpdating());
}

void ComponentSwipiePage::SetAutoCulled(bool culled)
{
    const bool enabled = IsEnabled();
    const bool visible = IsVisible();
    const bool updating = IsUpdating();
    m_autoCulled = culled;
    // The properties keep their values; only the effective state is reported.
    if (IsEnabled() != enabled)
        OnPropertyChanged(GetEnabledEntry());
    if (IsVisible() != visible)
        OnPropertyChanged(GetVisibleEntry());
    if (IsUpdating() != updating)
        OnPropertyChanged(GetUpdatingEntry());
}

void ComponentSwipiePage::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
}

void ComponentSwipiePage::PostCreate()
{
    InitChildPointers();
}

void ComponentSwipiePage::InitChildPointers()
{
    if (m_content || m_contentId.GetValue().IsEmpty())
        return;
    ComponentVisual* found = TryCast<ComponentVisual>(GetComponent(m_contentId.GetValue()));
    if (found == nullptr)
        return;
    m_content.Set(found);
    PrepareContent();
}

void ComponentSwipiePage::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentGenericPage::OnPropertyChanged(entry);
    if (entry == nullptr || !GetFinishedLoading())
        return;
    if (ChangesLayout(entry))
    {
        if (ComponentSwipie* swipie = GetParentSwipie())
            swipie->InvalidateLayout();
    }
    if (entry == m_sizeToPane.GetEntry() && !m_sizeToPane.GetValue())
    {
        GetPropertyMap().GetProperty(AsciiString("width"))->RestoreBackupValue();
        GetPropertyMap().GetProperty(AsciiString("height"))->RestoreBackupValue();
    }
    else if (entry == m_contentTemplate.GetEntry())
    {
        SetContent(nullptr);
        m_contentLoaded = false;
    }
    else if (entry == m_contentId.GetEntry() && !m_writingContentId)
    {
        const ComponentVisual* content = m_content.Get();
        const AsciiString id = content ? content->GetId() : AsciiString();
        if (!m_contentId.GetValue().Equals(id))
        {
            m_writingContentId = true;
            m_contentId.SetValue(id);
            m_writingContentId = false;
        }
    }
}

void ComponentSwipiePage::PrepareContent()
{
    ComponentVisual* content = m_content.Get();
    if (content == nullptr)
        return;
    content->SetCanRename(false);
    content->SetCanDelete(false);
    content->SetRotation(ComponentRotation());
    content->SetScale(_Vector3<float>(1.0f, 1.0f, 1.0f));
    content->SetDock(Lattice::UIDock::None);
    content->SetEnabled(true);
    content->SetVisible(true);
    content->SetUpdating(true);
}

void ComponentSwipiePage::SetContent(ComponentVisual* content)
{
    ComponentVisual* current = m_content.Get();
    if (content == current && content != nullptr)
        return;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (current != nullptr)
    {
        current->SetCanRename(true);
        current->SetCanDelete(true);
        if (manager != nullptr)
            manager->MarkComponentForDelete(current);
        m_content.Set(nullptr);
    }
    AsciiString id;
    if (content != nullptr)
    {
        id = content->GetId();
        m_content.Set(content);
        PrepareContent();
        Component* clash = GetComponent(id);
        if (clash != nullptr && clash != content && manager != nullptr)
        {
            clash->SetCanDelete(true);
            manager->MarkComponentForDelete(clash);
        }
        AddChild(content, GameCore::HierarchyChangeReason::Detach);
    }
    m_writingContentId = true;
    m_contentId.SetValue(id);
    m_writingContentId = false;
    if (ComponentSwipie* swipie = GetParentSwipie())
        swipie->InvalidateLayout();
}

void ComponentSwipiePage::UpdateContent()
{
    ComponentVisual* content = m_content.Get();
    if (content == nullptr)
        return;
    PrepareContent();
    const PlinthRectangleT<float> client = GetClientBounds();
    const PlinthRectangleT<float> local = content->GetLocalBounds();
    if (client.left == local.left && client.top == local.top && client.right == local.right &&
        client.bottom == local.bottom)
        return;
    const ComponentSwipie* swipie = GetParentSwipie();
    const float width = local.right - local.left;
    const float height = local.bottom - local.top;
    if (swipie != nullptr && swipie->GetPagesFillLaterally())
    {
        if (swipie->IsHorizontal())
            SetWidth(width);
        else
            SetHeight(height);
    }
    else
    {
        SetWidth(width);
        SetHeight(height);
    }
    content->SetLocalBounds(GetClientBounds());
}

void ComponentSwipiePage::PerformLayout()
{
    if (m_content)
        UpdateContent();
    else
        ComponentGenericPage::PerformLayout();
}

bool ComponentSwipiePage::GetTargetColourAndTweenRate(Colour& colour, float& rate) const
{
    const ComponentSwipie* swipie = GetParentSwipie();
    if (swipie == nullptr)
        return false;
    if (!swipie->GetPageDimmingEnabled())
        return false;
    if (swipie->GetCurrentPage() == GetPageIndex())
    {
        colour = swipie->GetHighlightedColour();
        rate = swipie->GetPageHighlightingRate();
        return true;
    }
    const uint32_t low = swipie->GetMinDimmedColour().PlatformColour();
    const uint32_t high = swipie->GetMaxDimmedColour().PlatformColour();
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float a = Channel(low, shift);
        const float b = Channel(high, shift);
        const int value = static_cast<int>(a + (b - a) * (1.0f - m_dimFactor));
        out |= static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value) << shift;
    }
    colour = Colour(out);
    rate = swipie->GetPageDimmingRate();
    return true;
}

void ComponentSwipiePage::Update(float dt)
{
    ComponentGenericPage::Update(dt);
    Colour target;
    float rate = 0.0f;
    if (GetTargetColourAndTweenRate(target, rate))
        SetColour(LatticeUtil::TweenWithDT(GetColour(), target, rate, dt));
}

void ComponentSwipiePage::EnabledFirstUpdate()
{
    ComponentGenericPage::EnabledFirstUpdate();
    Colour target;
    float rate = 0.0f;
    if (GetTargetColourAndTweenRate(target, rate))
        SetColour(target);
}

void ComponentSwipiePage::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPage::OnTouchDown(point, handled);
    if (!GetHoldsInput())
        return;
    const ComponentSwipie* swipie = GetParentSwipie();
    if (swipie != nullptr && swipie->GetMultiTouchEnabled())
        return;
    RequestFocus();
    handled = true;
}

void ComponentSwipiePage::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPage::OnTouchUp(point, handled);
    if (!GetHoldsInput())
        return;
    ComponentSwipie* swipie = GetParentSwipie();
    if (HasFocus() && swipie != nullptr && swipie->GetCanTapPages())
        swipie->OnChildPageTapped(this);
    DropFocus();
    handled = true;
}

bool ComponentSwipiePage::GetDropDownSourceEntries(Component*, const AsciiString& sourceName,
                                                   std::vector<AsciiString>& entries)
{
    const ComponentSwipie* swipie = GetParentSwipie();
    if (swipie == nullptr || !sourceName.EqualsI(AsciiString("SwipiePageContentTemplate")))
        return false;
    swipie->GetContentTemplateNames(entries);
    return true;
}

void ComponentSwipiePage::PrepareToSave()
{
    ComponentGenericPage::PrepareToSave();
    // Whatever the file said, a saved screen names the content the page holds now, and only once.
    ComponentInstantiationDefinition* loaded = GetLoadedData();
    if (loaded == nullptr)
        return;
    loaded->m_properties.EraseProperty(AsciiString("contentId"));
    Lattice::RecordLoadedValue<AsciiString>(*loaded, "contentId", m_contentId.GetValue(), Lattice::GetDefaultSku());
}
} // namespace Plinth
