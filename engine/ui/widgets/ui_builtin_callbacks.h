#pragma once

// The engine's own script callbacks: the vocabulary every screen's event scripts share. They sit
// with the widgets because the screen callbacks drive the screens' transitions and several take
// triggers, both widget types; the registration must see every one of them.

#include "engine/core/reference_counter.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <string>

namespace Plinth
{
class ComponentTrigger;
namespace Lattice
{
class ScreenXmlData;
}

// Creates the 45 built-in callbacks and registers each with the running manager as a global
// callback. The manager's Init runs it once the font scale is known (the widgets install it).
void RegisterUICallbacks();

namespace Lattice
{
// The game's sound cues lie above the widgets: the shell fills this, and without it PlaySoundCue
// does nothing.
using SoundCuePlayer = void (*)(const char* cue);
void SetSoundCuePlayer(SoundCuePlayer player);
SoundCuePlayer GetSoundCuePlayer();

// True for a trigger or a component of a type derived from it.
bool IsTriggerComponent(const Component* component);

// Fires a trigger when a screen record's event arrives for the screen it was made for. The only
// owners are the delegates QReferencedCallee hands out, so it goes with the last copy.
class LoadScreenTriggerEventListener : public virtual ReferenceCounter
{
public:
    static Delegate<void(ScreenXmlData&)> QReferencedCallee(const AsciiString& screenName, ComponentTrigger* trigger);
    ~LoadScreenTriggerEventListener() override = default;
    void Callback(ScreenXmlData& record);

private:
    LoadScreenTriggerEventListener(const AsciiString& screenName, ComponentTrigger* trigger);
    AsciiString m_screenName;
    GameCore::GameCoreEntityWeakPtr<ComponentTrigger> m_trigger;
};

// Fires a trigger once an animation has ended on a component and on every descendant that plays
// it too.
class AnimationFinishedTriggerEventListener : public virtual ReferenceCounter
{
public:
    static Delegate<void(const AsciiString&)> QReferencedCallee(Component* component, const AsciiString& animationName,
                                                                ComponentTrigger* trigger);
    ~AnimationFinishedTriggerEventListener() override = default;
    void Callback(const AsciiString& animationName);

private:
    AnimationFinishedTriggerEventListener(Component* component, const AsciiString& animationName,
                                          ComponentTrigger* trigger);
    AsciiString m_animationName;
    GameCore::GameCoreEntityWeakPtr<Component> m_component;
    GameCore::GameCoreEntityWeakPtr<ComponentTrigger> m_trigger;
};

// A deferred one-argument call on a component that may be destroyed before it runs: the call is
// made only while the component still exists.
class InvokeTargetWeak1 : public virtual ReferenceCounter
{
public:
    InvokeTargetWeak1(const Delegate<void(Component*)>& call, Component* target) : m_call(call), m_target(target) {}
    ~InvokeTargetWeak1() override = default;
    void Invoke();

private:
    CriticalSection m_lock;
    Delegate<void(Component*)> m_call;
    GameCore::GameCoreEntityWeakPtr<Component> m_target;
};
} // namespace Lattice

// The text SendMessage posts.
class UIMessageDataText : public UIMessageData
{
public:
    explicit UIMessageDataText(const AsciiString& content) : m_content(content) {}
    AsciiString ToString() const override { return m_content; }

private:
    AsciiString m_content;
};

// --- Typed callbacks ---------------------------------------------------------------------------

using UICallbackNoParams = UICallbackCustom<>;
using UICallbackComponent = UICallbackCustom<Component*>;
using UICallbackComponentComponent = UICallbackCustom<Component*, Component*>;
using UICallbackComponentString = UICallbackCustom<Component*, AsciiString>;
using UICallbackComponentStringString = UICallbackCustom<Component*, AsciiString, AsciiString>;
using UICallbackComponentOptBool = UICallbackCustom<Component*, OptionalParam<bool>>;
using UICallbackStringRef = UICallbackCustom<const AsciiString&>;
using UICallbackString = UICallbackCustom<AsciiString>;
using UICallbackStringString = UICallbackCustom<AsciiString, AsciiString>;
using UICallbackStringRefOptString = UICallbackCustom<const AsciiString&, OptionalParam<AsciiString>>;
using UICallbackPlayAnimationBase =
    UICallbackCustom<const AsciiString&, const AsciiString&, OptionalParam<bool>, OptionalParam<AsciiString>>;
using UICallbackOptStringOptBoolOptString =
    UICallbackCustom<OptionalParam<AsciiString>, OptionalParam<bool>, OptionalParam<AsciiString>>;

// Screens.
class UICallback_LoadScreen : public UICallbackStringRef
{
public:
    UICallback_LoadScreen();
    static unsigned int Call(Component* caller, const AsciiString& screenName);
};

class UICallback_DisplayScreen : public UICallbackStringRefOptString
{
public:
    UICallback_DisplayScreen();
    static unsigned int Call(Component* caller, const AsciiString& screenName, OptionalParam<AsciiString> trigger);
    static unsigned int PerformCall(const AsciiString& screenName, bool display, bool async, ComponentTrigger* onLoaded,
                                    ComponentTrigger* onTransitionInComplete);
};

class UICallback_BeginDisplayScreen : public UICallbackStringRefOptString
{
public:
    UICallback_BeginDisplayScreen();
    static unsigned int Call(Component* caller, const AsciiString& screenName, OptionalParam<AsciiString> trigger);
};

class UICallback_BeginLoadScreen : public UICallbackStringRefOptString
{
public:
    UICallback_BeginLoadScreen();
    static unsigned int Call(Component* caller, const AsciiString& screenName, OptionalParam<AsciiString> trigger);
};

class UICallback_HideScreen : public UICallbackOptStringOptBoolOptString
{
public:
    UICallback_HideScreen();
    static unsigned int Call(Component* caller, OptionalParam<AsciiString> screen, OptionalParam<bool> removeWhenFinished,
                             OptionalParam<AsciiString> onFinished);
};

class UICallback_RemoveScreen : public UICallbackStringRef
{
public:
    UICallback_RemoveScreen();
    static unsigned int Call(Component* caller, const AsciiString& screenName);
};

// Components, properties, triggers and messages.
class UICallback_EnableComponent : public UICallbackComponent
{
public:
    UICallback_EnableComponent();
    static unsigned int Call(Component* caller, Component* target);
};

class UICallback_DisableComponent : public UICallbackComponentOptBool
{
public:
    UICallback_DisableComponent();
    static unsigned int Call(Component* caller, Component* target, OptionalParam<bool> stopAllAnimations);
};

class UICallback_SwapEnableComponents : public UICallbackComponentComponent
{
public:
    UICallback_SwapEnableComponents();
    static unsigned int Call(Component* caller, Component* hide, Component* show);
    static void HideComponent(Component* component);
};

class UICallback_ResetComponent : public UICallbackComponent
{
public:
    UICallback_ResetComponent();
    static unsigned int Call(Component* caller, Component* target);
};

// One class behind SetProperty and its eight typed names; the suffix is never compared with the
// property's type.
class UICallback_SetProperty : public UICallbackComponentStringString
{
public:
    explicit UICallback_SetProperty(const AsciiString& name);
    static unsigned int Call(Component* caller, Component* target, AsciiString propertyName, AsciiString value);
};

class UICallback_SetCurrentState : public UICallbackStringString
{
public:
    UICallback_SetCurrentState();
    static unsigned int Call(Component* caller, AsciiString componentPath, AsciiString stateName);
};

class UICallback_InvokeTrigger : public UICallbackComponent
{
public:
    UICallback_InvokeTrigger();
    static unsigned int Call(Component* caller, Component* target);
};

class UICallback_InvokeCodeTrigger : public UICallbackString
{
public:
    UICallback_InvokeCodeTrigger();
    static unsigned int Call(Component* caller, AsciiString triggerId);
};

class UICallback_ClearTextInput : public UICallbackComponent
{
public:
    UICallback_ClearTextInput();
    static unsigned int Call(Component* caller, Component* target);
};

// Animation, sound, language and tools.
class UICallback_PlayAnimation : public UICallbackPlayAnimationBase
{
public:
    UICallback_PlayAnimation();
    unsigned int Call(Component* caller, const AsciiString& target, const AsciiString& animationName,
                      OptionalParam<bool> subChildren, OptionalParam<AsciiString> onFinished);
    using UICallbackPlayAnimationBase::Call;
};

class UICallback_StopAllAnimations : public UICallbackComponentOptBool
{
public:
    UICallback_StopAllAnimations();
    static unsigned int Call(Component* caller, Component* target, OptionalParam<bool> includeChildren);
};

class UICallback_PlayModifier : public UICallbackString
{
public:
    UICallback_PlayModifier();
    static unsigned int Call(Component* caller, AsciiString modifierPath);
};

class UICallback_PlaySoundCue : public UICallbackString
{
public:
    UICallback_PlaySoundCue();
    static unsigned int Call(Component* caller, AsciiString cueName);
};

class UICallback_SetDisplayLanguageIETF : public UICallbackString
{
public:
    UICallback_SetDisplayLanguageIETF();
    static unsigned int Call(Component* caller, AsciiString ietfCode);
};

class UICallback_SetDisplayLanguageViaDatasource : public UICallbackComponentString
{
public:
    UICallback_SetDisplayLanguageViaDatasource();
    static unsigned int Call(Component* caller, Component* dataSourceOwner, AsciiString path);
};

class UICallback_RefreshFontCache : public UICallbackNoParams
{
public:
    UICallback_RefreshFontCache();
    static unsigned int Call(Component* caller);
};

class UICallback_LoadComponentStyleSet : public UICallbackStringRef
{
public:
    UICallback_LoadComponentStyleSet();
    static unsigned int Call(Component* caller, const AsciiString& path);
};

class UICallback_SetCurrentTouchHeatMap : public UICallbackStringRef
{
public:
    UICallback_SetCurrentTouchHeatMap();
    static unsigned int Call(Component* caller, const AsciiString& name);
};

class UICallback_SaveHeatMaps : public UICallbackNoParams
{
public:
    UICallback_SaveHeatMaps();
    static unsigned int Call(Component* caller);
};

class UICallback_ActivateConsole : public UICallbackNoParams
{
public:
    UICallback_ActivateConsole();
    static unsigned int Call(Component* caller);
};

class UICallback_ProfilerStart : public UICallbackNoParams
{
public:
    UICallback_ProfilerStart();
    static unsigned int Call(Component* caller);
};

// --- Generic callbacks: their own argument reading over a hand-built signature ------------------

class UICallback_SendMessage : public UICallbackGeneric
{
public:
    UICallback_SendMessage();
    unsigned int Call(Component* caller, const Params& params) override;
};

class UICallback_InvalidateLayout : public UICallbackGeneric
{
public:
    UICallback_InvalidateLayout();
    unsigned int Call(Component* caller, const Params& params) override;
};

class UICallback_PlayAnimationDelayed : public UICallbackGeneric
{
public:
    UICallback_PlayAnimationDelayed();
    unsigned int Call(Component* caller, const Params& params) override;
};

// --- Direct callbacks: the whole interface by hand, with constant counts ------------------------

// What the direct callbacks share: a constant name, count word, type list and help text. The
// manager checks the count before Call.
class UICallbackDirect : public UICallback
{
public:
    const AsciiString* ParamTypes(int& count) const override;

protected:
    // The type names in order, built once per class.
    virtual const std::vector<AsciiString>& TypeNames() const = 0;
};

class UICallback_TransitionToScreen : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("TransitionToScreen"); }
    unsigned int NumParams() const override { return 0x20002u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;
    void TransitionOutCallback(ComponentScreen* screen, const ComponentScreenTransitionDelegate::Params& params);

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_SetMusicVolume : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("SetMusicVolume"); }
    unsigned int NumParams() const override { return 0x10001u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_PlayMusic : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("PlayMusic"); }
    unsigned int NumParams() const override { return 0x20001u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_StopSound : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("StopSound"); }
    unsigned int NumParams() const override { return 0x20001u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_PlaySound : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("PlaySound"); }
    unsigned int NumParams() const override { return 0x10001u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_IsAnimFinished : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("IsAnimFinished"); }
    unsigned int NumParams() const override { return 0x20002u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};

class UICallback_StopAnimation : public UICallbackDirect
{
public:
    AsciiString GetName() const override { return AsciiString("StopAnimation"); }
    unsigned int NumParams() const override { return 0x30002u; }
    unsigned int Call(Component* caller, const Params& params) override;
    const std::string& GetDescription() const override;

protected:
    const std::vector<AsciiString>& TypeNames() const override;
};
} // namespace Plinth
