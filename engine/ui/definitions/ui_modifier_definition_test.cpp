// Modifiers made from loaded definitions: what they take from them and what they never give back.

#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/ui_project_fixture.h"

namespace
{
using namespace Plinth;

template <typename T>
void SetLoaded(ComponentInstantiationDefinition& node, const char* name, const T& value)
{
    auto* property = new Lattice::LoadedProperty<T>(Lattice::LoadedPropertyGeneric::Name(name));
    property->SetValueAtSku(Lattice::GetDefaultSku(), value);
    node.m_properties.SetProperty(property);
}

class ModifierDefinitions : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Start();
    }
};

TEST_F(ModifierDefinitions, TheToggleDoesNothingWhileLoadingAndIsNeverSaved)
{
    ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
    data->SetTypeName(AsciiString("UIModifierRotate"));
    data->m_id = AsciiString("Spin");
    SetLoaded(*data, "toggle", true);
    SetLoaded(*data, "animationTime", 0.001f);
    Component* made = m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), data);
    ASSERT_NE(made, nullptr);
    made->SetLoadedData(data);
    Lattice::UIModifierRotate* spin = Component::TryCast<Lattice::UIModifierRotate>(made);
    ASSERT_NE(spin, nullptr);

    // The loaded values went through the modifier's own handling; the toggle, arriving before the
    // modifier finished loading, started nothing.
    EXPECT_FLOAT_EQ(spin->GetPropertyMap().GetProperty<float>(AsciiString("animationTime"))->GetValue(), 0.01f);
    EXPECT_TRUE(spin->GetToggleEntry()->GetValue());
    EXPECT_FALSE(spin->IsActive());

    made->PrepareToSave();
    EXPECT_EQ(data->m_properties.GetProperty(AsciiString("toggle")), nullptr);
    EXPECT_NE(data->m_properties.GetProperty(AsciiString("animationTime")), nullptr);
    // Saving twice finds nothing more to drop.
    made->PrepareToSave();
    EXPECT_NE(data->m_properties.GetProperty(AsciiString("animationTime")), nullptr);
}
} // namespace
