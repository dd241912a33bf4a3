// The component callbacks: enabling, resetting and laying out components, their properties and
// states, triggers and messages.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/core/smart_ptr.h"
#include "engine/ui/core/property_map.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_text_input.h"
#include "engine/ui/widgets/component_trigger.h"

namespace Plinth
{
namespace Lattice
{
// The lock is held until the call returns, so target and call are checked and used as one step. A
// target destroyed since the call was queued, or an empty call, makes this do nothing.
void InvokeTargetWeak1::Invoke()
{
    ScopedLock scoped(m_lock);
    Component* target = m_target.Get();
    if (target != nullptr && !m_call.IsEmpty())
        m_call(target);
}
} // namespace Lattice

unsigned int UICallback_EnableComponent::Call(Component*, Component* target)
{
    if (target == nullptr)
        return 2;
    target->SetEnabled(true);
    return 0;
}

// Animations are stopped only if the flag is passed and true; leaving it out keeps them running,
// whereas in StopAllAnimations a missing flag means true.
unsigned int UICallback_DisableComponent::Call(Component*, Component* target, OptionalParam<bool> stopAllAnimations)
{
    if (target == nullptr)
        return 2;
    target->SetEnabled(false);
    if (stopAllAnimations.present && stopAllAnimations.value)
        target->StopAllAnimations(true);
    return 0;
}

void UICallback_SwapEnableComponents::HideComponent(Component* component)
{
    if (component != nullptr)
        component->SetEnabled(false);
}

unsigned int UICallback_SwapEnableComponents::Call(Component*, Component* hide, Component* show)
{
    // Both components are checked before either is touched, so a wrong name gives 2 and leaves the
    // pair as it was.
    if (hide == nullptr || show == nullptr)
        return 2;
    show->SetEnabled(true);
    // The hide waits for the manager's deferred calls, so no frame shows neither; the component
    // may be destroyed before then, and the deferred call holds it only weakly.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    // HideComponent is bound as a static function, so the queued call does not depend on this
    // callback object. The queued delegate is built from the smart pointer, as the local handle is
    // gone once Call returns.
    SmartPtr<Lattice::InvokeTargetWeak1> deferred(
        new Lattice::InvokeTargetWeak1(Delegate<void(Component*)>(&UICallback_SwapEnableComponents::HideComponent), hide));
    manager->InvokeLater(Delegate<void()>(deferred, &Lattice::InvokeTargetWeak1::Invoke));
    return 0;
}

unsigned int UICallback_ResetComponent::Call(Component*, Component* target)
{
    if (target != nullptr)
        target->ResetComponent();
    return 0;
}

// The property's own map entry turns the text into its value, so this code needs no knowledge of
// the type. An unknown property or a missing target is ignored with 0.
unsigned int UICallback_SetProperty::Call(Component*, Component* target, AsciiString propertyName, AsciiString value)
{
    if (target == nullptr)
        return 0;
    if (UIPropertyMapEntryGeneric* entry = target->GetPropertyMap().GetProperty(propertyName))
        entry->FromSerializedString(value);
    return 0;
}

unsigned int UICallback_SetCurrentState::Call(Component* caller, AsciiString componentPath, AsciiString stateName)
{
    Component* target = UICallback::GetComponent(caller, componentPath);
    if (target == nullptr)
        return 2;
    target->SetCurrentState(stateName);
    return 0;
}

// The caller is handed to Fire as the origin, unlike the triggers fired by the listeners, which
// pass none. A target that is no trigger is skipped with 0.
unsigned int UICallback_InvokeTrigger::Call(Component* caller, Component* target)
{
    if (Lattice::IsTriggerComponent(target))
        static_cast<ComponentTrigger*>(target)->Fire(caller);
    return 0;
}

// The id is handled by the screen that holds the caller. A caller outside every screen gives 2, as
// does a screen that reports false for the id.
unsigned int UICallback_InvokeCodeTrigger::Call(Component* caller, AsciiString triggerId)
{
    Component* screen = caller ? caller->GetParentScreen() : nullptr;
    if (screen == nullptr)
        return 2;
    return screen->InvokeCodeTrigger(triggerId, caller) ? 0 : 2;
}

// A target that is no text input is refused with 2.
unsigned int UICallback_ClearTextInput::Call(Component*, Component* target)
{
    ComponentTextInput* input = Component::TryCast<ComponentTextInput>(target);
    if (input == nullptr)
        return 2;
    input->ClearText();
    return 0;
}

unsigned int UICallback_InvalidateLayout::Call(Component* caller, const Params& params)
{
    if (!CheckParameters(params))
        return 0;
    Component* target = caller;
    // No parameter or an empty one means the caller itself. A path that is given but not found
    // ends the call and does not fall back to the caller.
    if (!params.empty() && !params[0].GetValue().IsEmpty())
    {
        target = UICallback::GetComponent(caller, params[0].GetValue());
        if (target == nullptr)
            return 0;
    }
    if (target != nullptr)
        target->InvalidateLayout();
    return 0;
}

// The first parameter names the type and the optional second one is the text. Types outside 1 to 9
// are dropped with 0, while a message for which PostMessage returns false gives 2.
unsigned int UICallback_SendMessage::Call(Component* caller, const Params& params)
{
    if (!CheckParameters(params) || params.empty())
        return 0;
    const int type = UIMessageType::Deserialize(params[0].GetValue()._GetPtr());
    if (type < 1 || type > 9)
        return 0;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    // The message carries only the address of this local, so the text can be read through it only
    // until Call returns. It is declared before the message and lives as long.
    UIMessageDataText data(params.size() > 1 ? params[1].GetValue() : AsciiString());
    UIMessage message;
    message.type = type;
    // Without a caller the hash is 0 and the sender null, so whoever reads the message must allow
    // for a null sender.
    message.senderHash = caller ? caller->GetHash() : 0u;
    message.sender = caller;
    message.data = &data;
    return manager->PostMessage(message) ? 0 : 2;
}
} // namespace Plinth
