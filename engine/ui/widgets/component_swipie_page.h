#pragma once

#include "engine/core/colour.h"
#include "engine/ui/widgets/component_generic_page.h"

#include <vector>

namespace Plinth
{
class ComponentSwipie;

// One page of a Swipie: hosts at most one content component laid over it, tints itself by its
// distance from the current page, reports itself culled by the Swipie's mode, and turns a tap on
// it into the Swipie's page-tapped handling. A separator takes room but is never landed on.
class ComponentSwipiePage : public ComponentGenericPage
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentSwipiePage();
    ~ComponentSwipiePage() override = default;

    bool IsEnabled() const override;
    bool IsVisible() const override;
    bool IsUpdating() const override;
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void PostCreate() override;
    void EnabledFirstUpdate() override;
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void PrepareToSave() override;
    void PerformLayout() override;
    virtual void InitChildPointers();

    // The editor's drop-down of content templates; false for any other list or without a Swipie.
    bool GetDropDownSourceEntries(Component* asking, const AsciiString& sourceName,
                                  std::vector<AsciiString>& entries);

    ComponentSwipie* GetParentSwipie() const;
    ComponentVisual* GetContent() const { return m_content.Get(); }
    void SetContent(ComponentVisual* content);
    void PrepareContent();
    void UpdateContent();
    void SetAutoCulled(bool culled);
    bool GetAutoCulled() const { return m_autoCulled; }
    bool IsExcludedFromLayout() const { return !GetEnabledEntry()->GetValue(); }
    bool IsPageActive() const { return !m_isSeparator.GetValue() && GetEnabledEntry()->GetValue(); }
    bool IsSeparator() const { return m_isSeparator.GetValue(); }
    bool GetSizeToPane() const { return m_sizeToPane.GetValue(); }
    const AsciiString& GetContentTemplate() const { return m_contentTemplate.GetValue(); }
    void SetContentTemplate(const AsciiString& name) { m_contentTemplate.SetValue(name); }
    const AsciiString& GetContentId() const { return m_contentId.GetValue(); }
    bool GetTargetColourAndTweenRate(Colour& colour, float& rate) const;

    float GetDimFactor() const { return m_dimFactor; }
    void SetDimFactor(float factor) { m_dimFactor = factor; }
    bool GetContentLoaded() const { return m_contentLoaded; }
    void SetContentLoaded(bool loaded) { m_contentLoaded = loaded; }

private:
    int SwipieCullingMode() const;

    UIProperty<bool> m_sizeToPane;
    UIProperty<AsciiString> m_contentTemplate;
    UIProperty<AsciiString> m_contentId;
    UIProperty<bool> m_isSeparator;
    float m_dimFactor = 0.0f;
    bool m_autoCulled = false;
    bool m_contentLoaded = false;
    // Weak: the content is the tree's, and the delete queue may take it first.
    GameCore::GameCoreEntityWeakPtr<ComponentVisual> m_content;
    // Set while the page writes its own "contentId", so that the write is not undone.
    bool m_writingContentId = false;
};
} // namespace Plinth
