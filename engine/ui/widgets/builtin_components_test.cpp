#include "engine/ui/widgets/builtin_components.h"

#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_trigger.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;

// Every built-in type that exists is found by name, in any letter case, and builds an entity that
// carries its own record, never its base's.
TEST(BuiltInComponents, EveryTypeIsBuiltByNameWithItsOwnRecord)
{
    Lattice::InstallWidgets();
    struct Case
    {
        const char* name;
        const UIComponentTypeInfo* record;
        const UIComponentTypeInfo* parent;
    };
    const Case cases[] = {
        {"Component", &Component::TypeInfo, &GameCore::GameCoreEntity::TypeInfo},
        {"componentscreen", &ComponentScreen::TypeInfo, &Component::TypeInfo},
        {"ComponentScreenDialog", &ComponentScreenDialog::TypeInfo, &ComponentScreen::TypeInfo},
        {"COMPONENTTRIGGER", &ComponentTrigger::TypeInfo, &Component::TypeInfo},
        {"ComponentDataSource", &Lattice::ComponentDataSource::TypeInfo, &Component::TypeInfo},
        {"componentRenderTarget", &ComponentRenderTarget::TypeInfo, &ComponentVisual::TypeInfo},
        {"UIModifier", &Lattice::UIModifier::TypeInfo, &Component::TypeInfo},
        {"uimodifiergroup", &Lattice::UIModifierGroup::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierSineWave", &Lattice::UIModifierSineWave::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierInterpolator", &Lattice::UIModifierInterpolator::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierVelocitySquish", &Lattice::UIModifierVelocitySquish::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierShake", &Lattice::UIModifierShake::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierRotate", &Lattice::UIModifierRotate::TypeInfo, &Lattice::UIModifier::TypeInfo},
    };
    const Lattice::ComponentBuilderManager& builders = Lattice::ComponentBuilderManager::GetInstance();
    for (const Case& c : cases)
    {
        const GameCore::Entities::IEntityBuilder* builder = builders.GetBuilder(AsciiString(c.name));
        ASSERT_NE(builder, nullptr) << c.name;
        EXPECT_EQ(builder->GetTypeInfo(), c.record) << c.name;
        EXPECT_EQ(c.record->GetParent(), c.parent) << c.name;
        EXPECT_EQ(c.record->GetInheritanceBitfield(), 1u) << c.name;
        GameCore::GameCoreEntity* made = builder->CreateEntity();
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->GetTypeInfo(), c.record) << c.name;
        GameCore::DestroyEntity(made);
    }
    EXPECT_TRUE(ComponentScreenDialog::TypeInfo.GetInheritsFrom(&ComponentScreen::TypeInfo));
    EXPECT_FALSE(ComponentTrigger::TypeInfo.GetInheritsFrom(&ComponentScreen::TypeInfo));

    // A second pass finds every builder filed and changes nothing.
    const GameCore::Entities::IEntityBuilder* before = builders.GetBuilder(AsciiString("ComponentTrigger"));
    Lattice::RegisterBuiltInComponents();
    EXPECT_EQ(builders.GetBuilder(AsciiString("ComponentTrigger")), before);
}

// Screens built by name get the screen's behaviour once the widgets are installed; without the
// factory the record builds the idle core screen.
TEST(BuiltInComponents, InstallingTheWidgetsGivesScreensTheirBehaviour)
{
    const ComponentScreen::Factory saved = ComponentScreen::GetFactory();
    ComponentScreen::SetFactory(nullptr);
    const GameCore::Entities::IEntityBuilder* builder =
        Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString("ComponentScreen"));
    ASSERT_NE(builder, nullptr);
    ComponentScreen* idle = static_cast<ComponentScreen*>(builder->CreateEntity());
    // The core record has no transitions: hiding it only disables it.
    idle->TransitionOut(false);
    EXPECT_FALSE(idle->IsTransitioningOut());
    EXPECT_EQ(idle->GetEvent(AsciiString("OnScreenLoaded")), nullptr);
    GameCore::DestroyEntity(idle);

    Lattice::InstallWidgets();
    ComponentScreen* screen = static_cast<ComponentScreen*>(builder->CreateEntity());
    EXPECT_EQ(screen->GetTypeInfo(), &ComponentScreen::TypeInfo);
    EXPECT_NE(screen->GetEvent(AsciiString("OnScreenLoaded")), nullptr);
    EXPECT_NE(screen->GetPropertyMap().GetProperty<AsciiString>(AsciiString("transitionIn")), nullptr);
    GameCore::DestroyEntity(screen);
    ComponentScreen::SetFactory(saved ? saved : &ComponentScreenWidget::Create);
}
} // namespace
