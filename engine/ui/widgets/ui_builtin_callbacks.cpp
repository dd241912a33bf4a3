/*
 * Builds the engine's script callbacks and hands them to the running UserInterfaceManager, which
 * scripts then reach by name. Three kinds meet here: typed callbacks pass a name, a Call function
 * and a help text to a templated base, generic ones pass a hand-built parameter list instead of a
 * function, and direct ones answer each query from function-static data. RegisterUICallbacks
 * creates one object per script name and offers them in array order, so the manager has to exist
 * before it runs. The sound cue player is the one piece of changeable state kept here, and it can
 * be set before or after registration.
 */
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

namespace Plinth
{
namespace
{
// The help texts, which editors show and the table golden holds; the SetProperty names share one.
namespace Help
{
// Adjacent literals join with nothing between them, so each piece has to carry its own trailing
// space or line break. The @Function, @Description and @Param marks sit inline in one string,
// mostly with no newline before them. This text serves nine registered names, and although it
// speaks of a value, the Call behind it receives that value as an AsciiString under all nine.
const char* const SetProperty =
    "@Function: SetProperty(Component target, string propertyName, value propertyValue)@Description:  Set the "
    "specified property value on the target component.\n\n@Param 1: target : The target component.@Param 2: "
    "propertyName : The name of the property.@Param 3: propertyValue : The property value.";
// The signature line shows three arguments, while the @Param list has a fourth, onFinished. Both
// it and subChildren are OptionalParam in UICallbackPlayAnimationBase, so a script may stop after
// the animation name.
const char* const PlayAnimation =
    "@Function: PlayAnimation(Component target, string animName, bool subChildren=true)@Description:  Play an "
    "animation on the specified component.\n  Component has to be Enabled.\n\n@Param 1: target: The target "
    "Component.@Param 2: animName : The animationName.@Param 3: subChildren : Play the animation on all "
    "descendants.@Param 4: onFinished : Invoke the specified Trigger on animation finished.";
// This text opens with a plain sentence, so code that reads it cannot expect @Function at position
// 0. ResetComponent's text has such a lead as well.
const char* const PlayAnimationDelayed =
    "Plays the specified animation after the specified delay.@Function: PlayAnimationDelayed(Component target, "
    "string animationName, int delayMillis, bool subChildren=true)@Description:  Play an animation, after the "
    "specified delay.\n\n@Param 1: target: The target component.@Param 2: animationName : The specified "
    "animation.@Param 3: delayMillis : How long to delay, in milliseconds.@Param 4: subChildren : When TRUE, play "
    "the same animation on all descendants also.";
// onTransitionInComplete is shown without a default, yet it is an OptionalParam in the typed base,
// so a screen name alone is a complete call. The same holds for the second argument of
// BeginLoadScreen and BeginDisplayScreen.
const char* const DisplayScreen =
    "@Function: DisplayScreen(string screenName, string onTransitionInComplete)@Description:  Load and Display the "
    "specified screen.\n\n@Param 1: screenName: The screen name. No path, no extension.@Param 2: "
    "onTransitionInComplete: The trigger to invoke once TransitionIn has finished.";
const char* const LoadScreen =
    "@Function: LoadScreen(string screenName)@Description:  Load the specified screen and hide it.\n\n@Param 1: "
    "screenName: The screen name. No path, no extension.";
// All three parameters are OptionalParam in this callback's base, so HideScreen with no arguments
// is a valid call, and the text says an empty target means the current screen. The screen arrives
// as an AsciiString, not as a component pointer.
const char* const HideScreen =
    "@Function: HideScreen(ComponentScreen targetScreen=this, bool removeWhenFinished=false)@Description:  Hides "
    "the specified screen. Transitions it out.\n  If removeWhenFinished==true, Unloads the screen as "
    "well.\n\n@Param 1: screenName: The screen to hide.  use this, or parentscreen, or empty, to hide the current "
    "screen.@Param 2: removeWhenFinished : When TRUE, the screen is Unloaded upon TransitionOut finished.@Param 3: "
    "onFinished : Call this Trigger when TransitionOut finishes.";
const char* const RemoveScreen =
    "@Function: RemoveScreen(string screenName)@Description:  Unload the specified screen. No transition.\n\n@Param "
    "1: screenName: The screen name.";
const char* const SendMessage =
    "@Function: SendMessage(string messageType, string messageContent=\"\")@Description:  Send a message to the "
    "UIManager, which then broadcasts to all listeners.\n\n@Param 1: messageType : The type of message.@Param 2: "
    "messageContent : The message content.";
const char* const PlaySoundCue =
    "@Function: PlaySoundCue(string stringParam)@Description:  Play a Sound Cue\n\n@Param 1: cueName: The name of "
    "the sound cue.";
const char* const PlayModifier =
    "@Function: PlayModifier(string modifierPath)@Description:  Trigger the specified UIModifier.\n  If already "
    "active, it will be reset.\n\n@Param 1: modifierPath: The path to the modifier. It must be a sub-class of "
    "UIModifier.";
const char* const InvalidateLayout =
    "@Function: InvalidateLayout(Component target=this)@Description:  Invalidates the layout of the specified "
    "component.\n  On next update, the component layout will be refreshed.\n\n  If the target is not a "
    "ComponentVisual, the message is sent up the tree.\n\n@Param 1: target: The target component.";
// The parameter is typed as a plain Component in the callback's base, so the signature alone does
// not limit it to triggers. IsTriggerComponent below is the test that tells the two apart.
const char* const InvokeTrigger =
    "@Function: InvokeTrigger(ComponentTrigger target)@Description:  Gets the specified ComponentTrigger, and calls "
    "its' Fire() function.\n@Param 1: target: The target trigger.";
// The argument is the bare ID, because the text promises that the path is put in front of it: an
// ID of open stands for parentScreen.triggers.code.open, and passing that full path would double
// the prefix.
const char* const InvokeCodeTrigger =
    "@Function: InvokeCodeTrigger(string triggerId)@Description:  Invoke a Code Trigger\n\nTypically created by the "
    "game code, but can also be designer-driven.\nThe trigger that is called is found in:\n  "
    "parentScreen.triggers.code.<triggerId>\n@Param 1: triggerId: The name of the Trigger. That is the ID only. Do "
    "not include path as it is auto-included (see above).";
const char* const ResetComponent =
    "ResetComponent - Resets the component properties to their original loaded state.\n Parameters:\n  Component* - "
    "The target ComponentTrigger.\n@Function: ResetComponent(Component target)@Description:  Reset the "
    "component.\n  Restore all its property values to their backups.\n\n@Param 1: target: The Component to reset.";
const char* const ActivateConsole = "@Function: ActivateConsole()@Description:  Activate the UIDebugger screen";
// Described as obsolete but still registered below, so a script that names ProfilerStart still
// finds a callback. Dropping the entry would change what such scripts see.
const char* const ProfilerStart = "@Function: ProfilerStart()@Description:  Obsolete.\n  Start the Profiler\n";
const char* const DisableComponent =
    "@Function: DisableComponent(Component target, bool stopAllAnimations=false)@Description:  Disables the target "
    "component.\n  Stops all animations, if specified.\n\n@Param 1: target: The target component.@Param 2: "
    "stopAllAnimations: When TRUE, stops all animations on the component as well.";
const char* const EnableComponent =
    "@Function: EnableComponent(Component target)@Description:  Enables the specified component.\n\n@Param 1: "
    "target: The target component.";
const char* const SwapEnableComponents =
    "@Function: SwapEnableComponents(Component hideComponent, Component showComponent)@Description:  Disables the "
    "hideComponent, Shows the showComponent.\n  Ensures there is no visible 'gap' between hide and show.";
const char* const StopAllAnimations =
    "@Function: StopAllAnimations(Component target, bool includeChildren=true)@Description:  Stop all animations on "
    "the target component.\n\n@Param 1: target : The target component.@Param 2: includeChildren : Also stop all "
    "animations on all descending components as well.";
// The target is given as a path string, unlike EnableComponent or StopAllAnimations, whose typed
// bases take a Component pointer. Call therefore gets text for both arguments.
const char* const SetCurrentState =
    "@Function: SetCurrentState(string componentPath, string stateName)@Description:  Set the current state on the "
    "specified component.\n  All child components will also have their state set.\n\n@Param 1: componentPath : The "
    "path to the target component.@Param 2: stateName : The desired state name.";
const char* const SetDisplayLanguageIETF =
    "@Function: SetDisplayLanguageIETF(string ietfCode)@Description:  Sets the display language for the "
    "game\n\n@Param 1: ietfCode: The IETF language code to use, e.g. en-AU";
const char* const SetDisplayLanguageViaDatasource =
    "@Function: SetDisplayLanguageViaDatasource(Component* datasource, AsciiString datasourcePath)@Description:  "
    "Retrieves a DataSource from the supplied component and sets the game's display language based off of the "
    "'datasourcePath'\n\n@Param 1: datasource    : The component to request the data source from.@Param 2: "
    "datasourcePath: (Optional) the datasource path to pull the ietf code from, defaults to \"@(^).ietf\"";
const char* const RefreshFontCache =
    "@Function: RefreshFontCache()@Description:  Clears out all glyphs in the Font Cache.\n\n";
const char* const BeginLoadScreen =
    "@Function: BeginLoadScreen(string screenName, string onLoad)@Description:  Asynchronously Load the specified "
    "screen.\n\n@Param 1: screenName: The screen name. No path, no extension.@Param 2: onLoad: The trigger to invoke "
    "once load has finished.";
const char* const BeginDisplayScreen =
    "@Function: BeginDisplayScreen(string screenName, string onTransitionInComplete)@Description:  Asynchronously "
    "Load and Display the specified screen.\n\n@Param 1: screenName: The screen name. No path, no extension.@Param "
    "2: onTransitionInComplete: The trigger to invoke once TransitionIn has finished.";
const char* const LoadComponentStyleSet =
    "@Function: LoadComponentStyleSet(string lssFilePath)@Description:  Load the specified Lattice Style Set (lss) "
    "file\n  Overrides any root styles.\n\n@Param 1: lssFilePath: The path to the .lss file.";
const char* const SetCurrentTouchHeatMap =
    "@Function: SetCurrentTouchHeatMap(string heatMapName)@Description:  Set the current Touch HeatMap.\n@Param 1: "
    "heatMapName: The name of the desired heat map. Use  to set to none.";
const char* const SaveHeatMaps =
    "@Function: SaveHeatMaps()@Description:  Saves currently loaded Touch Heat Maps\n\n";
const char* const ClearTextInput =
    "@Function: ClearTextInput(Component target)@Description:  Clears the current Text value of the specified "
    "TextInput component.\n\n@Param 1: target: The target TextInput component to be cleared.";
// The direct callbacks'.
const char* const StopAnimation =
    "@Function: StopAnimation(Component target, string animName, bool inclueChildren=true)@Description:  Stop the "
    "specified animation on the target component.\n\n@Param 1: target : The target component.@Param 2: "
    "includeChildren : Stop the animation on all descending components also.";
// Both screens are required: NumParams is 0x20002, with 2 in each half. The text gives the order
// as the screen to leave first, then the screen to enter.
const char* const TransitionToScreen =
    "@Function: TransitionToScreen(string sourceScreen, string targetScreen)@Description:  Transition to the "
    "specified screen.\n\n@Param 1: sourceScreen : The source screen will transition Out.@Param 2: targetScreen : "
    "The target screen will load and transition In.";
const char* const IsAnimFinished =
    "@Function: IsAnimFinished(Component target, string animName)@Description:  Continues execution if specified "
    "animation has finished.\n  Aborts execution otherwise.\n\n@Param 1: target: The target component.@Param 2: "
    "animName : The name of the specified animation.";
const char* const PlaySound =
    "@Function: PlaySound(string soundName)@Description:  Play the specified sound.\n\n@Param 1: soundName: The "
    "name of the sound.";
// killAll has a default in the signature, which agrees with the count word 0x20001: two parameters
// listed, one of them required.
const char* const StopSound =
    "@Function: StopSound(string soundName, bool killAll=false)@Description:  Stop the specified Sound.\n\n@Param "
    "1: soundName : The name of the sound.@Param 2: killAll : If TRUE, stop all instances of this sound.";
// crossFade can be left out even though no default is shown, since PlayMusic uses the same count
// word as StopSound, 0x20001.
const char* const PlayMusic =
    "@Function: PlayMusic(string songName, float crossFade)@Description:  Play the specified music track.\n\n@Param "
    "1: songName : The song name.@Param 2: crossFade : When set, cross-fade from the current song.";
const char* const SetMusicVolume =
    "@Function: SetMusicVolume(float volume)@Description:  Set the volume of the current music track.\n\n@Param 1: "
    "volume : The new volume.";
} // namespace Help

// Null means that no player is installed. The pointer is constant-initialised, so it already holds
// null before any dynamic initialiser runs, and a player installed during start-up is not
// overwritten later by this line. Being in the unnamed namespace, it can be reached from other
// sources only through the setter and getter below.
Lattice::SoundCuePlayer s_soundCuePlayer = nullptr;

// The direct callbacks' function-static type lists and texts, built on first use (C++ guards it).
#define PLINTH_DIRECT_CALLBACK_STATICS(Class, HelpText, ...)                                                       \
    const std::string& Class::GetDescription() const                                                                \
    {                                                                                                               \
        static const std::string s_text(HelpText);                                                                  \
        return s_text;                                                                                              \
    }                                                                                                               \
    const std::vector<AsciiString>& Class::TypeNames() const                                                        \
    {                                                                                                               \
        static const std::vector<AsciiString> s_names = {__VA_ARGS__};                                              \
        return s_names;                                                                                             \
    }
} // namespace

namespace Lattice
{
// The last call wins, as there is one slot and no list of players. Passing null takes the player
// away again. A plain function pointer carries no state, so the installed function has to find its
// own sound system.
void SetSoundCuePlayer(SoundCuePlayer player)
{
    s_soundCuePlayer = player;
}

// May return null, so a caller has to test the result before calling through it.
SoundCuePlayer GetSoundCuePlayer()
{
    return s_soundCuePlayer;
}

// Accepts null and answers false for it, so callers can pass the result of a lookup directly. A
// true result means a cast to ComponentTrigger is valid.
bool IsTriggerComponent(const Component* component)
{
    // The null test has to come first, because the second half calls through the pointer. Naming
    // ComponentTrigger::TypeInfo needs the full class, which is why component_trigger.h is
    // included here while the header only declares the name.
    return component != nullptr && component->GetInheritsFrom(ComponentTrigger::TypeInfo);
}
} // namespace Lattice

// Serves all the direct callbacks through the virtual TypeNames, so a derived class supplies only
// its list. The returned array belongs to a function-static vector: callers must not free it, and
// it stays valid after the call. For PlayMusic, count becomes 2 and the array reads String,
// Number.
const AsciiString* UICallbackDirect::ParamTypes(int& count) const
{
    const std::vector<AsciiString>& names = TypeNames();
    count = static_cast<int>(names.size());
    // An empty list gives a null pointer together with a count of 0, since data() on an empty
    // vector is allowed to return a non-null pointer that must not be read.
    return names.empty() ? nullptr : names.data();
}

// Each line defines GetDescription and TypeNames for one class. Both return references, hence the
// static objects inside them. The type names must follow the script's argument order, and their
// number has to match the high half of the NumParams constant in the class: StopAnimation lists
// three types and returns 0x30002. Adding a parameter therefore means changing both places.
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_TransitionToScreen, Help::TransitionToScreen, AsciiString("Screen"),
                               AsciiString("Screen"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_SetMusicVolume, Help::SetMusicVolume, AsciiString("Number"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_PlayMusic, Help::PlayMusic, AsciiString("String"), AsciiString("Number"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_StopSound, Help::StopSound, AsciiString("String"), AsciiString("Bool"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_PlaySound, Help::PlaySound, AsciiString("String"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_IsAnimFinished, Help::IsAnimFinished, AsciiString("Component"),
                               AsciiString("Animation"))
PLINTH_DIRECT_CALLBACK_STATICS(UICallback_StopAnimation, Help::StopAnimation, AsciiString("Component"),
                               AsciiString("Animation"), AsciiString("Bool"))
#undef PLINTH_DIRECT_CALLBACK_STATICS

// Typed callbacks: the name, the class's own Call and the help text.
#define PLINTH_TYPED_CALLBACK(Class, Name)                                                                          \
    Class::Class() : Base_##Class(AsciiString(#Name), &Class::Call, Help::Name) {}

using Base_UICallback_LoadScreen = UICallbackStringRef;
using Base_UICallback_DisplayScreen = UICallbackStringRefOptString;
using Base_UICallback_BeginDisplayScreen = UICallbackStringRefOptString;
using Base_UICallback_BeginLoadScreen = UICallbackStringRefOptString;
using Base_UICallback_HideScreen = UICallbackOptStringOptBoolOptString;
using Base_UICallback_RemoveScreen = UICallbackStringRef;
using Base_UICallback_EnableComponent = UICallbackComponent;
using Base_UICallback_DisableComponent = UICallbackComponentOptBool;
using Base_UICallback_SwapEnableComponents = UICallbackComponentComponent;
using Base_UICallback_ResetComponent = UICallbackComponent;
using Base_UICallback_SetCurrentState = UICallbackStringString;
using Base_UICallback_InvokeTrigger = UICallbackComponent;
using Base_UICallback_InvokeCodeTrigger = UICallbackString;
using Base_UICallback_ClearTextInput = UICallbackComponent;
using Base_UICallback_StopAllAnimations = UICallbackComponentOptBool;
using Base_UICallback_PlayModifier = UICallbackString;
using Base_UICallback_PlaySoundCue = UICallbackString;
using Base_UICallback_SetDisplayLanguageIETF = UICallbackString;
using Base_UICallback_SetDisplayLanguageViaDatasource = UICallbackComponentString;
using Base_UICallback_RefreshFontCache = UICallbackNoParams;
using Base_UICallback_LoadComponentStyleSet = UICallbackStringRef;
using Base_UICallback_SetCurrentTouchHeatMap = UICallbackStringRef;
using Base_UICallback_SaveHeatMaps = UICallbackNoParams;
using Base_UICallback_ActivateConsole = UICallbackNoParams;
using Base_UICallback_ProfilerStart = UICallbackNoParams;

// The second argument does double duty: it is turned into the registered name and also picks the
// Help constant, so the two must be spelled alike. The first line expands to a constructor that
// passes "LoadScreen", &UICallback_LoadScreen::Call and Help::LoadScreen to
// Base_UICallback_LoadScreen. That alias must name the class's real base; if the base changes in
// the header and the alias does not, the constructor no longer compiles. Call is static in all of
// these classes, so no object is bound.
PLINTH_TYPED_CALLBACK(UICallback_LoadScreen, LoadScreen)
PLINTH_TYPED_CALLBACK(UICallback_DisplayScreen, DisplayScreen)
PLINTH_TYPED_CALLBACK(UICallback_BeginDisplayScreen, BeginDisplayScreen)
PLINTH_TYPED_CALLBACK(UICallback_BeginLoadScreen, BeginLoadScreen)
PLINTH_TYPED_CALLBACK(UICallback_HideScreen, HideScreen)
PLINTH_TYPED_CALLBACK(UICallback_RemoveScreen, RemoveScreen)
PLINTH_TYPED_CALLBACK(UICallback_EnableComponent, EnableComponent)
PLINTH_TYPED_CALLBACK(UICallback_DisableComponent, DisableComponent)
PLINTH_TYPED_CALLBACK(UICallback_SwapEnableComponents, SwapEnableComponents)
PLINTH_TYPED_CALLBACK(UICallback_ResetComponent, ResetComponent)
PLINTH_TYPED_CALLBACK(UICallback_SetCurrentState, SetCurrentState)
PLINTH_TYPED_CALLBACK(UICallback_InvokeTrigger, InvokeTrigger)
PLINTH_TYPED_CALLBACK(UICallback_InvokeCodeTrigger, InvokeCodeTrigger)
PLINTH_TYPED_CALLBACK(UICallback_ClearTextInput, ClearTextInput)
PLINTH_TYPED_CALLBACK(UICallback_StopAllAnimations, StopAllAnimations)
PLINTH_TYPED_CALLBACK(UICallback_PlayModifier, PlayModifier)
PLINTH_TYPED_CALLBACK(UICallback_PlaySoundCue, PlaySoundCue)
PLINTH_TYPED_CALLBACK(UICallback_SetDisplayLanguageIETF, SetDisplayLanguageIETF)
PLINTH_TYPED_CALLBACK(UICallback_SetDisplayLanguageViaDatasource, SetDisplayLanguageViaDatasource)
PLINTH_TYPED_CALLBACK(UICallback_RefreshFontCache, RefreshFontCache)
PLINTH_TYPED_CALLBACK(UICallback_LoadComponentStyleSet, LoadComponentStyleSet)
PLINTH_TYPED_CALLBACK(UICallback_SetCurrentTouchHeatMap, SetCurrentTouchHeatMap)
PLINTH_TYPED_CALLBACK(UICallback_SaveHeatMaps, SaveHeatMaps)
PLINTH_TYPED_CALLBACK(UICallback_ActivateConsole, ActivateConsole)
PLINTH_TYPED_CALLBACK(UICallback_ProfilerStart, ProfilerStart)
#undef PLINTH_TYPED_CALLBACK

UICallback_SetProperty::UICallback_SetProperty(const AsciiString& name)
    : UICallbackComponentStringString(name, &UICallback_SetProperty::Call, Help::SetProperty)
{
}

// The one typed callback bound to its own object.
UICallback_PlayAnimation::UICallback_PlayAnimation()
    : UICallbackPlayAnimationBase(AsciiString("PlayAnimation"),
                                  UICallbackPlayAnimationBase::DelegateType(this, &UICallback_PlayAnimation::Call),
                                  Help::PlayAnimation)
{
}

// No function pointer is passed, because generic callbacks override the virtual Call and read
// their arguments from Params themselves. The list given here is what describes the signature, so
// it has to be kept in step with that reading by hand.
UICallback_SendMessage::UICallback_SendMessage()
    : UICallbackGeneric(AsciiString("SendMessage"), UICallbackParamTypes(1, AsciiString("String"), AsciiString("String")),
                        Help::SendMessage)
{
}

// The parameter is declared as String, not Component, so the target reaches this callback as text
// for its own Call to deal with.
UICallback_InvalidateLayout::UICallback_InvalidateLayout()
    : UICallbackGeneric(AsciiString("InvalidateLayout"), UICallbackParamTypes(1, AsciiString("String")),
                        Help::InvalidateLayout)
{
}

// The four types stand for target, animation name, delay in milliseconds and subChildren, in that
// order. The last is declared as Value where StopAnimation uses Bool for its similar flag.
UICallback_PlayAnimationDelayed::UICallback_PlayAnimationDelayed()
    : UICallbackGeneric(AsciiString("PlayAnimationDelayed"),
                        UICallbackParamTypes(1, AsciiString("Component"), AsciiString("Animation"),
                                             AsciiString("Number"), AsciiString("Value")),
                        Help::PlayAnimationDelayed)
{
}

// Allocates every callback first and registers them afterwards. A second run against the same
// manager does no harm to the first set: names already taken are refused and the new objects are
// deleted.
void RegisterUICallbacks()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Leaves before anything is allocated, so nothing has to be released. It also leaves silently,
    // so a call made too early registers no callbacks and reports nothing.
    if (manager == nullptr)
        return;
    // The nine names are used by index below, so a tenth needs both an entry here and its own line
    // in the array. The static Call is not told which name the script used, so a suffix cannot
    // change how the value is treated.
    static const char* const s_setPropertyNames[] = {
        "SetProperty",       "SetProperty_bool",     "SetProperty_string", "SetProperty_vector2", "SetProperty_vector3",
        "SetProperty_float", "SetProperty_rotation", "SetProperty_int",    "SetProperty_colour",
    };
    // The array takes its size from the list, so a new callback needs just one more line, and the
    // loop picks it up. Order matters only when two entries share a name: the earlier one is
    // registered and the later one is refused. The array itself is local and holds bare pointers,
    // so each object must end up either with the manager or deleted.
    UICallback* const callbacks[] = {
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[0])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[1])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[2])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[3])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[4])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[5])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[6])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[7])),
        new UICallback_SetProperty(AsciiString(s_setPropertyNames[8])),
        new UICallback_PlayAnimation(),
        new UICallback_PlayAnimationDelayed(),
        new UICallback_StopAnimation(),
        new UICallback_DisplayScreen(),
        new UICallback_LoadScreen(),
        new UICallback_HideScreen(),
        new UICallback_TransitionToScreen(),
        new UICallback_RemoveScreen(),
        new UICallback_IsAnimFinished(),
        new UICallback_SendMessage(),
        new UICallback_PlaySound(),
        new UICallback_PlaySoundCue(),
        new UICallback_StopSound(),
        new UICallback_PlayMusic(),
        new UICallback_PlayModifier(),
        new UICallback_InvalidateLayout(),
        new UICallback_InvokeTrigger(),
        new UICallback_InvokeCodeTrigger(),
        new UICallback_ResetComponent(),
        new UICallback_ActivateConsole(),
        new UICallback_ProfilerStart(),
        new UICallback_DisableComponent(),
        new UICallback_EnableComponent(),
        new UICallback_SwapEnableComponents(),
        new UICallback_StopAllAnimations(),
        new UICallback_SetCurrentState(),
        new UICallback_SetDisplayLanguageIETF(),
        new UICallback_SetDisplayLanguageViaDatasource(),
        new UICallback_RefreshFontCache(),
        new UICallback_BeginLoadScreen(),
        new UICallback_BeginDisplayScreen(),
        new UICallback_LoadComponentStyleSet(),
        new UICallback_SetCurrentTouchHeatMap(),
        new UICallback_SaveHeatMaps(),
        new UICallback_SetMusicVolume(),
        new UICallback_ClearTextInput(),
    };
    // A name registered before keeps its callback; the refused one is still ours to delete.
    for (UICallback* callback : callbacks)
    {
        // A true result passes ownership to the manager, so the pointer must not be deleted or
        // kept here after that. Ignoring a false result would leak the object, as nothing else
        // holds it.
        if (!manager->AddUICallback(callback))
            delete callback;
    }
}
} // namespace Plinth
