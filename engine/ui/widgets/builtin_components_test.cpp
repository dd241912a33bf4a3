/*
 * Checks the registry of built-in component types from outside: names are looked up, entities are
 * built from the builders found, and their type records are compared with the expected ones. The
 * tests cover the parent links, the order of the table, the rule that the first registration of a
 * name wins, and the factory that gives screens their behaviour. The registry and the factory are
 * process-wide, so what one test changes is seen by the next; the tests therefore install the
 * widgets themselves, and the screen test puts a factory back.
 */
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
#include "engine/ui/widgets/component_quad.h"
#include "engine/ui/widgets/component_sprite.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/component_trigger_group.h"
#include "engine/ui/widgets/component_window.h"
#include "engine/ui/widgets/component_clipper.h"
#include "engine/ui/widgets/component_distortion_mesh.h"
#include "engine/ui/widgets/component_expanding_item.h"
#include "engine/ui/widgets/component_flow_layout.h"
#include "engine/ui/widgets/component_credits.h"
#include "engine/ui/widgets/component_generic_page.h"
#include "engine/ui/widgets/component_pan_zoom.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_swipie_dots.h"
#include "engine/ui/widgets/component_generic_scrolling_pane.h"
#include "engine/ui/widgets/component_lazy_loader.h"
#include "engine/ui/widgets/component_line_graph.h"
#include "engine/ui/widgets/component_table_layout.h"
#include "engine/ui/widgets/component_triangle_list.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;

// Every built-in type that exists is found by name, in any letter case, and builds an entity that
// carries its own record, never its base's.
TEST(BuiltInComponents, EveryTypeIsBuiltByNameWithItsOwnRecord)
{
    // Fills the registry and sets the screen factory, so the lookups below do not depend on which
    // test ran first.
    Lattice::InstallWidgets();
    // The name is the lookup key, in deliberately mixed letter case. The parent is the direct
    // base: ComponentPolygon names ComponentTriangleList, whose own row names ComponentVisual.
    struct Case
    {
        const char* name;
        const UIComponentTypeInfo* record;
        const UIComponentTypeInfo* parent;
    };
    const Case cases[] = {
        {"Component", &Component::TypeInfo, &GameCore::GameCoreEntity::TypeInfo},
        {"componentvisual", &ComponentVisual::TypeInfo, &Component::TypeInfo},
        {"ComponentTEXTURE", &ComponentTexture::TypeInfo, &ComponentVisual::TypeInfo},
        {"componentsprite", &ComponentSprite::TypeInfo, &ComponentTexture::TypeInfo},
        {"ComponentQuad", &ComponentQuad::TypeInfo, &ComponentVisual::TypeInfo},
        {"COMPONENTWINDOW", &ComponentWindow::TypeInfo, &ComponentTexture::TypeInfo},
        {"componentscreen", &ComponentScreen::TypeInfo, &Component::TypeInfo},
        {"ComponentScreenDialog", &ComponentScreenDialog::TypeInfo, &ComponentScreen::TypeInfo},
        {"COMPONENTTRIGGER", &ComponentTrigger::TypeInfo, &Component::TypeInfo},
        {"componentTriggerGroup", &ComponentTriggerGroup::TypeInfo, &Component::TypeInfo},
        {"ComponentDataSource", &Lattice::ComponentDataSource::TypeInfo, &Component::TypeInfo},
        {"componentRenderTarget", &ComponentRenderTarget::TypeInfo, &ComponentVisual::TypeInfo},
        {"UIModifier", &Lattice::UIModifier::TypeInfo, &Component::TypeInfo},
        {"uimodifiergroup", &Lattice::UIModifierGroup::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierSineWave", &Lattice::UIModifierSineWave::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierInterpolator", &Lattice::UIModifierInterpolator::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierVelocitySquish", &Lattice::UIModifierVelocitySquish::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierShake", &Lattice::UIModifierShake::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"UIModifierRotate", &Lattice::UIModifierRotate::TypeInfo, &Lattice::UIModifier::TypeInfo},
        {"componentexpandingitem", &ComponentExpandingItem::TypeInfo, &ComponentWindow::TypeInfo},
        {"ComponentTableLayout", &ComponentTableLayout::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentTableRow", &ComponentTableRow::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentFlow", &ComponentFlow::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentClipper", &ComponentClipper::TypeInfo, &ComponentVisual::TypeInfo},
        {"COMPONENTCLIPPINGBOUNDS", &ComponentClippingBounds::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentTriangleList", &ComponentTriangleList::TypeInfo, &ComponentVisual::TypeInfo},
        {"componentpolygon", &ComponentPolygon::TypeInfo, &ComponentTriangleList::TypeInfo},
        {"ComponentDistortionMesh", &ComponentDistortionMesh::TypeInfo, &ComponentTriangleList::TypeInfo},
        {"ComponentLineGraph", &ComponentLineGraph::TypeInfo, &ComponentTriangleList::TypeInfo},
        {"ComponentGenericScrollingPane", &ComponentGenericScrollingPane::TypeInfo, &ComponentVisual::TypeInfo},
        {"componentscrollablespace", &ComponentScrollableSpace::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentSwipie", &ComponentSwipie::TypeInfo, &ComponentGenericPageArray::TypeInfo},
        {"componentswipiepage", &ComponentSwipiePage::TypeInfo, &ComponentGenericPage::TypeInfo},
        {"ComponentSwipieDotsContainer", &ComponentSwipieDotsContainer::TypeInfo, &ComponentVisual::TypeInfo},
        {"ComponentCredits", &ComponentCredits::TypeInfo, &ComponentGenericPageArray::TypeInfo},
        {"ComponentPanZoom", &ComponentPanZoom::TypeInfo, &ComponentGenericScrollingPane::TypeInfo},
        // Not in the table, yet made by name.
        {"ComponentGenericPage", &ComponentGenericPage::TypeInfo, &ComponentVisual::TypeInfo},
        {"componentlazyloader", &ComponentLazyLoader::TypeInfo, &ComponentVisual::TypeInfo},
    };
    const Lattice::ComponentBuilderManager& builders = Lattice::ComponentBuilderManager::GetInstance();
    for (const Case& c : cases)
    {
        const GameCore::Entities::IEntityBuilder* builder = builders.GetBuilder(AsciiString(c.name));
        // Fatal, because the builder is used on the next lines; the streamed name tells which row
        // failed.
        ASSERT_NE(builder, nullptr) << c.name;
        EXPECT_EQ(builder->GetTypeInfo(), c.record) << c.name;
        EXPECT_EQ(c.record->GetParent(), c.parent) << c.name;
        // The expected value is 1 whatever the depth, for Component as for ComponentPolygon three
        // levels below it.
        EXPECT_EQ(c.record->GetInheritanceBitfield(), 1u) << c.name;
        GameCore::GameCoreEntity* made = builder->CreateEntity();
        ASSERT_NE(made, nullptr) << c.name;
        // This is a separate check from the builder's record: a class that failed to report its
        // own type would pass the first and show its base's record here.
        EXPECT_EQ(made->GetTypeInfo(), c.record) << c.name;
        // The test owns what the builder made and gives it back through the entity system instead
        // of deleting it.
        GameCore::DestroyEntity(made);
    }
    EXPECT_TRUE(ComponentScreenDialog::TypeInfo.GetInheritsFrom(&ComponentScreen::TypeInfo));
    // Quad and texture are siblings under ComponentVisual, so neither inherits from the other,
    // while sprite and window derive from texture. Trigger and screen are likewise siblings under
    // Component.
    EXPECT_FALSE(ComponentQuad::TypeInfo.GetInheritsFrom(&ComponentTexture::TypeInfo));
    EXPECT_TRUE(ComponentSprite::TypeInfo.GetInheritsFrom(&ComponentTexture::TypeInfo));
    EXPECT_TRUE(ComponentWindow::TypeInfo.GetInheritsFrom(&ComponentTexture::TypeInfo));
    EXPECT_FALSE(ComponentTrigger::TypeInfo.GetInheritsFrom(&ComponentScreen::TypeInfo));
    // The page array is abstract: no builder, nothing made from its record.
    EXPECT_EQ(builders.GetBuilder(AsciiString("ComponentGenericPageArray")), nullptr);
    EXPECT_TRUE(ComponentGenericPageArray::TypeInfo.IsAbstract());
    EXPECT_EQ(ComponentGenericPageArray::TypeInfo.CreateNew(), nullptr);
    // Though nothing can be made from it, the abstract record is still a link in the chain:
    // ComponentSwipie leads to it, then to ComponentGenericScrollingPane and ComponentVisual.
    EXPECT_EQ(ComponentGenericPageArray::TypeInfo.GetParent(), &ComponentGenericScrollingPane::TypeInfo);

    // A second pass finds every builder filed and changes nothing.
    const GameCore::Entities::IEntityBuilder* before = builders.GetBuilder(AsciiString("ComponentTrigger"));
    Lattice::RegisterBuiltInComponents();
    // Comparing with the earlier pointer, and not just with null, is what catches a builder that
    // was replaced by an equal one.
    EXPECT_EQ(builders.GetBuilder(AsciiString("ComponentTrigger")), before);
}

// The registry files the types in the built-in table's order (the table's numbers), and a later
// builder of a name already filed, in any letter case, leaves the first in place.
TEST(BuiltInComponents, TheTablesOrderAndTheFirstRegistrationWins)
{
    Lattice::InstallWidgets();
    // The names are written out by hand, apart from the records, so that a slip in the code's
    // table cannot also change the expectation. A name's position here is the number compared
    // below.
    const char* const table[] = {
        "Component", "ComponentVisual", "ComponentTexture", "ComponentSprite", "ComponentWindow", "ComponentText",
        "ComponentButton", "ComponentButtonToggle", "ComponentButtonRadio", "ComponentGenericScrollingPane",
        "ComponentScrollableSpace", "ComponentSwipie", "ComponentSwipiePage", "ComponentSwipieDotsContainer",
        "ComponentCredits", "ComponentQuad", "ComponentTextInput", "ComponentScreen", "ComponentScreenDialog",
        "ComponentExpandingItem", "ComponentDebugger", "ComponentTimer", "ComponentTrigger", "ComponentTriggerGroup",
        "ComponentProfileBar", "ComponentTableLayout", "ComponentTableRow", "ComponentTriangleList",
        "ComponentPolygon", "ComponentAdvertisingSpace", "ComponentClipper", "ComponentClippingBounds",
        "ComponentRenderTarget", "ComponentPanZoom", "ComponentFPS", "ComponentLineGraph", "ComponentMarquee",
        "UIModifier", "UIModifierGroup", "UIModifierSineWave", "UIModifierInterpolator", "UIModifierVelocitySquish",
        "UIModifierShake", "UIModifierRotate", "ComponentDataSource", "ComponentSlideBar", "ComponentFlow",
        "ComponentDistortionMesh", "ComponentLazyLoader", "ComponentVisual3d", "ComponentTextFormat"};
    // Starts one below the first position, so that Component at 0 passes the strict comparison.
    int previous = -1;
    for (const UIComponentTypeInfo* record : Lattice::BuiltInComponentTypes())
    {
        const AsciiString& name = record->GetName().GetValue();
        int position = -1;
        // The match ignores no position: the scan covers the whole list and leaves -1 when the
        // name is absent.
        for (int i = 0; i < int(std::size(table)); ++i)
            if (name.Equals(AsciiString(table[i])))
                position = i;
        // A record whose name is not listed stops the test, so adding a built-in type means adding
        // its name here too.
        ASSERT_GE(position, 0) << name._GetPtr();
        // The comparison is strict but allows gaps. A type listed here and absent from the code's
        // table is passed over, while a duplicate or a swap fails: ComponentSprite at 3 followed
        // by ComponentTexture at 2 gives 2 > 3.
        EXPECT_GT(position, previous) << name._GetPtr();
        previous = position;
    }

    Lattice::ComponentBuilderManager& builders = Lattice::ComponentBuilderManager::GetInstance();
    const GameCore::Entities::IEntityBuilder* first = builders.GetBuilder(AsciiString("ComponentTexture"));
    // This builder would make a ComponentVisual under a name that differs from ComponentTexture's
    // in letter case alone. Being static, it stays alive beyond the test, as the registry it is
    // offered to does.
    static GameCore::Entities::EntityBuilder<ComponentVisual> s_impostor("componentTexture");
    s_impostor.Register();
    // The lookup uses a third spelling and must still reach the first builder; had the second
    // taken its place, textures made by name would turn into plain visuals.
    EXPECT_EQ(builders.GetBuilder(AsciiString("COMPONENTTEXTURE")), first);
}

// Screens built by name get the screen's behaviour once the widgets are installed; without the
// factory the record builds the idle core screen.
TEST(BuiltInComponents, InstallingTheWidgetsGivesScreensTheirBehaviour)
{
    // The factory is global, so it is kept to be put back at the end.
    const ComponentScreen::Factory saved = ComponentScreen::GetFactory();
    // With no factory set, the record falls back to the core screen, which is the state the first
    // half examines.
    ComponentScreen::SetFactory(nullptr);
    const GameCore::Entities::IEntityBuilder* builder =
        Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString("ComponentScreen"));
    ASSERT_NE(builder, nullptr);
    // The cast holds because the builder was looked up under ComponentScreen's name.
    ComponentScreen* idle = static_cast<ComponentScreen*>(builder->CreateEntity());
    // The core record has no transitions: hiding it only disables it.
    idle->TransitionOut(false);
    EXPECT_FALSE(idle->IsTransitioningOut());
    // An event the screen does not have comes back as null, which tells the core screen from the
    // installed one.
    EXPECT_EQ(idle->GetEvent(AsciiString("OnScreenLoaded")), nullptr);
    GameCore::DestroyEntity(idle);

    Lattice::InstallWidgets();
    // The same builder pointer as before now yields a different kind of screen, since the factory
    // is read at each creation.
    ComponentScreen* screen = static_cast<ComponentScreen*>(builder->CreateEntity());
    // The new screen still reports the core record, so type checks see no difference. The added
    // behaviour shows in its event and its "transitionIn" property instead.
    EXPECT_EQ(screen->GetTypeInfo(), &ComponentScreen::TypeInfo);
    EXPECT_NE(screen->GetEvent(AsciiString("OnScreenLoaded")), nullptr);
    EXPECT_NE(screen->GetPropertyMap().GetProperty<AsciiString>(AsciiString("transitionIn")), nullptr);
    GameCore::DestroyEntity(screen);
    // If no factory was set on entry, the widget factory is left in place instead of null, so
    // tests that run later do not get idle screens.
    ComponentScreen::SetFactory(saved ? saved : &ComponentScreenWidget::Create);
}
} // namespace
