// The animation, modifier, music, language and font callbacks.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/smart_ptr.h"
#include "engine/platform/device_properties.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/core/data_source_path.h"
#include "engine/ui/core/data_source_reference.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

#include <json/json.h>

namespace Plinth
{
namespace
{
// Both language callbacks end here, and the code is written to LANGUAGE as given, with no check of
// its form. The instance is tested again after Init, so if there is still none the request is
// dropped instead of a null pointer being used.
void SetDisplayLanguage(const char* code)
{
    if (DeviceProperties::m_instance == nullptr)
        DeviceProperties::Init();
    if (DeviceProperties::m_instance != nullptr)
        DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, code);
}
} // namespace

namespace Lattice
{
AnimationFinishedTriggerEventListener::AnimationFinishedTriggerEventListener(Component* component,
                                                                             const AsciiString& animationName,
                                                                             ComponentTrigger* trigger)
    : m_animationName(animationName), m_component(component), m_trigger(trigger)
{
}

// The delegate is built from the smart pointer and not from the raw one: the local handle ends
// with this function, and nothing else here keeps the listener for the later call.
Delegate<void(const AsciiString&)> AnimationFinishedTriggerEventListener::QReferencedCallee(
    Component* component, const AsciiString& animationName, ComponentTrigger* trigger)
{
    SmartPtr<AnimationFinishedTriggerEventListener> listener(
        new AnimationFinishedTriggerEventListener(component, animationName, trigger));
    return Delegate<void(const AsciiString&)>(listener, &AnimationFinishedTriggerEventListener::Callback);
}

// Ends of other animations are filtered out first. The name is compared without regard to case, so
// a listener made for "FadeIn" also answers to "fadein".
void AnimationFinishedTriggerEventListener::Callback(const AsciiString& animationName)
{
    if (!animationName.EqualsI(m_animationName))
        return;
    // With descendants playing too, the last copy to end fires it.
    Component* component = m_component.Get();
    // A component that is gone by now counts as no longer playing, so its trigger still fires.
    if (component != nullptr && component->IsAnimationPlaying(m_animationName, true))
        return;
    if (ComponentTrigger* trigger = m_trigger.Get())
        trigger->Fire();
}
} // namespace Lattice

// A missing manager or target gives 0 and the script goes on. An onFinished path that leads to no
// trigger gives 2, and that is decided before anything starts to play.
unsigned int UICallback_PlayAnimation::Call(Component* caller, const AsciiString& targetPath,
                                            const AsciiString& animationName, OptionalParam<bool> subChildren,
                                            OptionalParam<AsciiString> onFinished)
{
    static const AsciiString s_root("root");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    // The lower-case word alone means every screen; "Root" is a component's name like any other.
    if (targetPath.Equals(s_root))
    {
        // This form passes on the name alone: subChildren and onFinished are not read, so no
        // trigger is resolved or fired from here.
        manager->PlayAnimation(animationName);
        return 0;
    }
    Component* target = UICallback::GetComponent(caller, targetPath);
    if (target == nullptr)
        return 0;
    Component::AnimationCallback finished;
    // Presence decides, not content: an empty path that was passed is still looked up and has to
    // lead to a trigger.
    if (onFinished.present)
    {
        Component* found = UICallback::GetComponent(caller, onFinished.value);
        if (!Lattice::IsTriggerComponent(found))
            return 2;
        // The listener gets the target as well as the name, because its callback asks that
        // component whether copies below it are still playing. The cast relies on the trigger
        // check just above.
        finished = Lattice::AnimationFinishedTriggerEventListener::QReferencedCallee(
            target, animationName, static_cast<ComponentTrigger*>(found));
    }
    // Without onFinished the delegate is passed on empty. Descendants play too unless the script
    // passes false.
    target->PlayAnimation(animationName, subChildren.present ? subChildren.value : true, finished);
    return 0;
}

// The parameters are path, animation name, delay and an optional flag for descendants. With
// "Menu.Button", "FadeIn", "250" the button gets a delay of 250 and its descendants play too; a
// fourth "false" leaves them out. Too few parameters or an unknown target do nothing and give 0.
unsigned int UICallback_PlayAnimationDelayed::Call(Component* caller, const Params& params)
{
    if (!CheckParameters(params) || params.size() < 3)
        return 0;
    const AsciiString& animationName = params[1].GetValue();
    // A delay that holds no number reads as none.
    const unsigned int delay = Deserialize<unsigned int>(params[2].GetValue()._GetPtr());
    Component* target = UICallback::GetComponent(caller, params[0].GetValue());
    if (target == nullptr)
        return 0;
    const bool recursive = params.size() >= 4 ? Deserialize<bool>(params[3].GetValue()._GetPtr()) : true;
    target->PlayAnimationDelayed(animationName, delay, recursive);
    return 0;
}

// A missing target gives 2 here, while StopAnimation gives 0 for one, so the two are not
// interchangeable in a script that depends on the result.
unsigned int UICallback_StopAllAnimations::Call(Component*, Component* target, OptionalParam<bool> includeChildren)
{
    if (target == nullptr)
        return 2;
    target->StopAllAnimations(includeChildren.present ? includeChildren.value : true);
    return 0;
}

unsigned int UICallback_StopAnimation::Call(Component* caller, const Params& params)
{
    if (params.size() < 2)
        return 0;
    Component* target = UICallback::GetComponent(caller, params[0].GetValue());
    if (target == nullptr)
        return 0;
    // The size test guards the read of the optional third parameter; with only path and name,
    // descendants are stopped as well.
    const bool recursive = params.size() >= 3 ? Deserialize<bool>(params[2].GetValue()._GetPtr()) : true;
    target->StopAnimation(params[1].GetValue(), recursive);
    return 0;
}

// Serves as a condition in a script: 0 means yes, and 2 stands for no as well as for missing
// parameters or an unknown component. While "FadeIn" is being raised, asking for "FadeIn" gives 0
// and asking for "fadein" gives 2.
unsigned int UICallback_IsAnimFinished::Call(Component* caller, const Params& params)
{
    if (params.size() < 2)
        return 2;
    Component* target = UICallback::GetComponent(caller, params[0].GetValue());
    if (target == nullptr)
        return 2;
    // Set only while the component raises the end of that animation, and compared exactly.
    return target->GetFinishedAnimationName().Equals(params[1].GetValue()) ? 0 : 2;
}

// The type test has to come before the cast, since the path may lead to any component. A path to
// nothing or to another kind of component is ignored, and the result is still 0.
unsigned int UICallback_PlayModifier::Call(Component* caller, AsciiString modifierPath)
{
    Component* target = UICallback::GetComponent(caller, modifierPath);
    // A modifier that is already running starts again.
    if (target != nullptr && target->GetInheritsFrom(Lattice::UIModifier::TypeInfo))
        static_cast<Lattice::UIModifier*>(target)->Trigger();
    return 0;
}

unsigned int UICallback_PlaySoundCue::Call(Component*, AsciiString cueName)
{
    // The player is fetched anew for each cue; while none is set, the cue is dropped without an
    // error.
    if (const Lattice::SoundCuePlayer player = Lattice::GetSoundCuePlayer())
        player(cueName._GetPtr());
    return 0;
}

unsigned int UICallback_SetMusicVolume::Call(Component*, const Params& params)
{
    // A text that holds no number sets the volume to 0.
    if (params.size() == 1)
        SoundManagerPAM::GetInstance().SetMusicVolume(Deserialize<float>(params[0].GetValue()._GetPtr()));
    return 0;
}

// The number of parameters picks the action: "Theme" alone goes to SongPlay, while "Theme", "1.5"
// cross-fades with 1.5 as the float. Any other count changes nothing and still gives 0.
unsigned int UICallback_PlayMusic::Call(Component*, const Params& params)
{
    if (params.size() == 1)
        SoundManagerPAM::GetInstance().SongPlay(params[0].GetValue()._GetPtr());
    else if (params.size() == 2)
        SoundManagerPAM::GetInstance().SongSwitchCrossFade(params[0].GetValue()._GetPtr(),
                                                           Deserialize<float>(params[1].GetValue()._GetPtr()));
    return 0;
}

unsigned int UICallback_SetDisplayLanguageIETF::Call(Component*, AsciiString ietfCode)
{
    SetDisplayLanguage(ietfCode._GetPtr());
    return 0;
}

// The path is used in two steps: its source name is looked up from the owner, then the rest is
// resolved inside that source's data. A missing owner, path or source leaves the language as it is
// and gives 0.
unsigned int UICallback_SetDisplayLanguageViaDatasource::Call(Component*, Component* owner, AsciiString pathText)
{
    Lattice::DataSourcePath path;
    if (pathText.IsEmpty())
    {
        path = Deserialize<Lattice::DataSourcePath>("@(^).ietf");
    }
    else
        path = Deserialize<Lattice::DataSourcePath>(pathText._GetPtr());
    if (owner == nullptr || path.IsEmpty())
        return 0;
    const Lattice::IDataSourceReference* source = owner->GetDataSource(path.GetSourceName());
    if (source == nullptr)
        return 0;
    // Only a string is taken, so a number or null found at the path leaves the language alone. The
    // text still belongs to the source's data when it is passed on, so that data must not change
    // during the call.
    const Json::Value& value = path.Resolve(source->GetData());
    if (value.isString())
        SetDisplayLanguage(value.asCString());
    return 0;
}

unsigned int UICallback_RefreshFontCache::Call(Component*)
{
    // All bits set and a negative scale keep the present atlas size and font scale.
    FontInterface::GetInstance()->Refresh(0xFFFFFFFFu, -1.0f);
    return 0;
}

unsigned int UICallback_LoadComponentStyleSet::Call(Component*, const AsciiString& path)
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->RequestLoadComponentStyleSet(path);
    return 0;
}

unsigned int UICallback_ProfilerStart::Call(Component*)
{
    return 0;
}
} // namespace Plinth
