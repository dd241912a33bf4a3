/*
 * Lists the type records of the built-in UI components in a fixed order, files their builders with
 * the entity registry and connects the widget layer to the core. InstallWidgets is the way in: it
 * sets the screen factory, runs the registration pass over the table, and hands the manager two
 * function pointers to call later. The table is shared by the pass and by callers that need the
 * order, and the text rebuild is a walk over the component tree that the manager starts through
 * its pointer.
 */
#include "engine/ui/widgets/builtin_components.h"

#include "engine/core/critical_section.h"
#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_advertising_space.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_button_toggle.h"
#include "engine/ui/widgets/component_clipper.h"
#include "engine/ui/widgets/component_credits.h"
#include "engine/ui/widgets/component_debugger.h"
#include "engine/ui/widgets/component_distortion_mesh.h"
#include "engine/ui/widgets/component_expanding_item.h"
#include "engine/ui/widgets/component_flow_layout.h"
#include "engine/ui/widgets/component_generic_page.h"
#include "engine/ui/widgets/component_generic_scrolling_pane.h"
#include "engine/ui/widgets/component_fps.h"
#include "engine/ui/widgets/component_lazy_loader.h"
#include "engine/ui/widgets/component_line_graph.h"
#include "engine/ui/widgets/component_marquee.h"
#include "engine/ui/widgets/component_pan_zoom.h"
#include "engine/ui/widgets/component_profile_bar.h"
#include "engine/ui/widgets/component_quad.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_slide_bar.h"
#include "engine/ui/widgets/component_sprite.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_swipie_dots.h"
#include "engine/ui/widgets/component_swipie_page.h"
#include "engine/ui/widgets/component_table_layout.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_text_format.h"
#include "engine/ui/widgets/component_text_input.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_timer.h"
#include "engine/ui/widgets/component_triangle_list.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/component_trigger_group.h"
#include "engine/ui/widgets/component_visual3d.h"
#include "engine/ui/widgets/component_window.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include <vector>

namespace Plinth
{
namespace Lattice
{
// The vector is built on the first call, which the language makes thread-safe for a local static,
// and the same object is returned afterwards. It holds addresses of static records and owns none
// of them. The order is checked by a test against a list of names, so a new type has to go into
// both at the same place.
const std::vector<const UIComponentTypeInfo*>& BuiltInComponentTypes()
{
    // The built-in table's order.
    static const std::vector<const UIComponentTypeInfo*> s_records = {
        &Component::TypeInfo,
        &ComponentVisual::TypeInfo,
        &ComponentTexture::TypeInfo,
        &ComponentSprite::TypeInfo,
        &ComponentWindow::TypeInfo,
        &ComponentText::TypeInfo,
        &ComponentButton::TypeInfo,
        &ComponentButtonToggle::TypeInfo,
        &ComponentButtonRadio::TypeInfo,
        &ComponentGenericScrollingPane::TypeInfo,
        &ComponentScrollableSpace::TypeInfo,
        &ComponentSwipie::TypeInfo,
        &ComponentSwipiePage::TypeInfo,
        &ComponentSwipieDotsContainer::TypeInfo,
        &ComponentCredits::TypeInfo,
        &ComponentQuad::TypeInfo,
        &ComponentTextInput::TypeInfo,
        &ComponentScreen::TypeInfo,
        &ComponentScreenDialog::TypeInfo,
        &ComponentExpandingItem::TypeInfo,
        &ComponentDebugger::TypeInfo,
        &ComponentTimer::TypeInfo,
        &ComponentTrigger::TypeInfo,
        &ComponentTriggerGroup::TypeInfo,
        &ComponentProfileBar::TypeInfo,
        &ComponentTableLayout::TypeInfo,
        &ComponentTableRow::TypeInfo,
        &ComponentTriangleList::TypeInfo,
        &ComponentPolygon::TypeInfo,
        &ComponentAdvertisingSpace::TypeInfo,
        &ComponentClipper::TypeInfo,
        &ComponentClippingBounds::TypeInfo,
        &ComponentRenderTarget::TypeInfo,
        &ComponentPanZoom::TypeInfo,
        &ComponentFPS::TypeInfo,
        &ComponentLineGraph::TypeInfo,
        &ComponentMarquee::TypeInfo,
        &UIModifier::TypeInfo,
        &UIModifierGroup::TypeInfo,
        &UIModifierSineWave::TypeInfo,
        &UIModifierInterpolator::TypeInfo,
        &UIModifierVelocitySquish::TypeInfo,
        &UIModifierShake::TypeInfo,
        &UIModifierRotate::TypeInfo,
        &ComponentDataSource::TypeInfo,
        &ComponentSlideBar::TypeInfo,
        &ComponentFlow::TypeInfo,
        &ComponentDistortionMesh::TypeInfo,
        &ComponentLazyLoader::TypeInfo,
        &ComponentVisual3d::TypeInfo,
        &ComponentTextFormat::TypeInfo,
    };
    return s_records;
}

// Running it again is harmless because the registry keeps the first builder filed under a name.
void RegisterBuiltInComponents()
{
    const std::vector<const UIComponentTypeInfo*>& records = BuiltInComponentTypes();
    GameCore::RegisterEntityTypes();
    CriticalSection& lock = GameCore::Internal::GetCriticalSection();
    // The lock is held over the whole pass, so another thread that takes the same section finds
    // either none of this pass's work or all of it. Enter and Leave are paired by hand: an early
    // return added between them would have to leave as well.
    lock.Enter();
    for (const UIComponentTypeInfo* record : records)
    {
        // An abstract record cannot make entities and has no builder to file, so it is skipped
        // before the builder pointer is used.
        if (!record->IsAbstract())
            record->GetBuilder()->Register();
    }
    // Outside the table, but the credits roll makes its pages by this name.
    ComponentGenericPage::TypeInfo.GetBuilder()->Register();
    lock.Leave();
}

void RebuildAllText(Component* root)
{
    // Passing the root to each step keeps the walk inside its subtree. A null root ends the loop
    // at once.
    for (Component* component = root; component != nullptr; component = component->GetIterateNext(root))
    {
        // The cast gives null for a component that is not a text, and the walk moves on to the
        // next one.
        if (ComponentText* text = Component::TryCast<ComponentText>(component))
            text->PerformCreateTextBoxNow();
    }
}

void InstallWidgets()
{
    // The factory is consulted when a screen is created, not when its builder is filed, so
    // builders fetched earlier also make the new kind. With a null factory the record makes the
    // plain core screen.
    ComponentScreen::SetFactory(&ComponentScreenWidget::Create);
    RegisterBuiltInComponents();
    // Like the factory, this is a process-wide setting that a repeated call simply sets to the
    // same value.
    UserInterfaceManager::SetTextRebuilder(&RebuildAllText);
    // Every manager that initialises from now on starts with the built-in script callbacks.
    UserInterfaceManager::SetBuiltInCallbackRegistration(&RegisterUICallbacks);
}
} // namespace Lattice
} // namespace Plinth
