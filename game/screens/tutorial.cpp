/*
 * Shows tutorial steps one at a time, as the hero's pop-up or as a dialog that can light one
 * component above a blackout. Steps come from an XML file and from tables in the code, and are
 * then linked by name into lessons. ShowStep runs a step at once or queues it, Update works
 * through the queue, and ExecuteStep makes the step m_currentStep and fills in its text. Taps and
 * presses return through handlers that run the step's callables and clear m_currentStep, which
 * lets the next step show. Initialise must come first.
 */
#include "game/screens/tutorial.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/translated_string.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/screen_trace.h"
#include "game/economy/game_economy.h"
#include "game/run/level.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/main_menu.h"

#include <json/value.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace Plinth;

bool Tutorial::REVEAL_TUTORIAL_BUTTONS = false;

namespace
{
// These paths are built at start-up in the order written, so a path made from another must stand
// below it: TUTORIAL_DIALOG_YES_ICON needs TUTORIAL_DIALOG_YES, which needs TUTORIAL_DIALOG.
UIComponentPath TUTORIAL_SCREEN(".Tutorial");
UIComponentPath RUFUS_DIALOG = TUTORIAL_SCREEN + "@RufusPopup";
UIComponentPath RUFUS_BARRIER = TUTORIAL_SCREEN + "@Barrier";
UIComponentPath TUTORIAL_DIALOG(".Tutorial@Dialog");
UIComponentPath TUTORIAL_DIALOG_BOX = TUTORIAL_DIALOG + "@Root";
UIComponentPath TUTORIAL_DIALOG_BLACKOUT = TUTORIAL_DIALOG + "@Blackout";
UIComponentPath TUTORIAL_DIALOG_TEXT = TUTORIAL_DIALOG + "@Text";
UIComponentPath TUTORIAL_DIALOG_IMAGE_PARTS = TUTORIAL_DIALOG + "@ImageParts";
UIComponentPath TUTORIAL_DIALOG_IMAGE = TUTORIAL_DIALOG + "@Image";
UIComponentPath TUTORIAL_DIALOG_IMAGE_GLOW = TUTORIAL_DIALOG_IMAGE_PARTS + "@glow";
UIComponentPath TUTORIAL_DIALOG_YES = TUTORIAL_DIALOG + "@YesButton";
UIComponentPath TUTORIAL_DIALOG_NO = TUTORIAL_DIALOG + "@NoButton";
UIComponentPath TUTORIAL_DIALOG_YES_FRAME = TUTORIAL_DIALOG + "@YesRecess";
UIComponentPath TUTORIAL_DIALOG_NO_FRAME = TUTORIAL_DIALOG + "@NoRecess";
UIComponentPath TUTORIAL_DIALOG_YES_SHADOW = TUTORIAL_DIALOG_YES_FRAME + "@Shadow";
UIComponentPath TUTORIAL_DIALOG_NO_SHADOW = TUTORIAL_DIALOG_NO_FRAME + "@Shadow";
UIComponentPath TUTORIAL_DIALOG_YES_TEXT = TUTORIAL_DIALOG_YES + "@ComponentText";
UIComponentPath TUTORIAL_DIALOG_NO_TEXT = TUTORIAL_DIALOG_NO + "@ComponentText";
UIComponentPath TUTORIAL_DIALOG_TITLE = TUTORIAL_DIALOG + "@Title";
UIComponentPath TUTORIAL_DIALOG_SPINNER = TUTORIAL_DIALOG + "@Spinner";
UIComponentPath TUTORIAL_DIALOG_YES_ICON = TUTORIAL_DIALOG_YES + "@Icon";
UIComponentPath TUTORIAL_DIALOG_NO_ICON = TUTORIAL_DIALOG_NO + "@Icon";
UIComponentPath TUTORIAL_DIALOG_YES_BUTTON = TUTORIAL_DIALOG_YES + "@Button";
UIComponentPath TUTORIAL_DIALOG_NO_BUTTON = TUTORIAL_DIALOG_NO + "@Button";
UIComponentPath TUTORIAL_DIALOG_EXTRA_TEXTS = TUTORIAL_DIALOG + "@ExtraTexts";
UIComponentPath TUTORIAL_DIALOG_EXTRA_TEXT = TUTORIAL_DIALOG_EXTRA_TEXTS + ".Text";
UIComponentPath TUTORIAL_DIALOG_DISMISS = TUTORIAL_DIALOG + "@DismissButton";
UIComponentPath SETTINGS_BUTTON(".MainMenu@SettingsButton");
UIComponentPath SETTINGS_SCREEN(".SettingsScreen");
UIComponentPath PLAY_SETTINGS(".PlayScreen@SettingsRoot");
UIComponentPath EVENTS_SWIPIE(".MainMenu@EventsSwipie");
UIComponentPath MAIN_MENU(".MainMenu");
constexpr const char* c_dataSource = "Tutorial";
// HighlightPage relies on this text being 23 characters long: it skips them and the underscore to
// reach the page digit. If the text changes, the offset of 24 there must change too.
constexpr const char* c_eventsPage = "EventsSwipie@SwipiePage";
// The highlight layers: the component above the blackout, its reward icon and explosions above it.
constexpr int c_highlightLayer = 8;
constexpr int c_rewardLayer = 9;
constexpr int c_explosionLayer = 10;
constexpr int c_restoredRewardLayer = 2;

// Like the helpers below, does nothing when the path finds no component, so a layout that lacks
// one part still shows the rest.
void Enable(UIComponentPath& path, bool enabled)
{
    if (Component* component = path.get())
        component->SetEnabled(enabled);
}

void Play(UIComponentPath& path, const char* animation)
{
    if (Component* component = path.get())
        component->PlayAnimation(AsciiString(animation), true);
}

void SetPosition(UIComponentPath& path, float x, float y)
{
    if (ComponentVisual* visual = path.getVisual())
        visual->SetPosition(_Vector3<float>(x, y, 0.0f));
}

void SetHeight(UIComponentPath& path, float height)
{
    if (ComponentVisual* visual = path.getVisual())
        visual->SetHeight(height);
}

void SetText(UIComponentPath& path, const std::string& text)
{
    if (ComponentText* component = path.getText())
        component->SetText(AsciiString(text.c_str()));
}

// The frame name goes into the property first, and updateSpriteFrame then makes a texture take it
// up. A component that is no ComponentTexture gets the property alone.
void SetSpriteFrame(UIComponentPath& path, const std::string& frame)
{
    Component* component = path.get();
    if (component == nullptr)
        return;
    if (UIPropertyMapEntry<AsciiString>* entry =
            component->GetPropertyMap().GetProperty<AsciiString>(AsciiString("SpriteFrameName")))
        entry->SetValue(AsciiString(frame.c_str()));
    if (ComponentTexture* texture = Component::TryCast<ComponentTexture>(component))
        texture->updateSpriteFrame();
}

bool IsVisible(UIComponentPath& path)
{
    Component* component = path.get();
    return component != nullptr && component->IsEnabled() && component->IsVisible();
}

const char* PoseSprite(TutorialStep::RufusPose pose)
{
    switch (pose)
    {
    case TutorialStep::POSE_EXPLAINING:
        return "rufus_explaining.png";
    case TutorialStep::POSE_DETERMINED:
        return "rufus_determined.png";
    default:
        return "rufus_excited.png";
    }
}

void WriteTutorialSource(const char* key, const std::string& value)
{
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(c_dataSource));
    if (source)
        source->GetModifier()[key] = Json::Value(value);
}

// The currency refreshed and the collectible's availability written once the bucket has hidden.
void Tutorial_OnDroidBucketHidden(const AsciiString&)
{
    GameRefreshCurrencyDataSource();
    SmartPtr<Lattice::DataSource>& globals = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"));
    if (globals)
        globals->GetModifier()["IsCoglingAvailable"] = Json::Value(GameIsCoglingEnabled());
}

// Ignores case, so the steps file may write "Explaining" or "explaining". Only the first argument
// may be null.
bool SameLetters(const char* a, const char* b)
{
    return a != nullptr && strcasecmp(a, b) == 0;
}
} // namespace

// A hero step keeps its action in m_onNo, which runs when the player taps the pop-up. m_onYes
// stays empty here and later takes the completion handed to ShowStep. An empty next name ends the
// lesson.
TutorialStep::TutorialStep(const char* name, float delay, RufusPose pose, const char* nextStepName,
                           std::function<void()> action)
    : m_pose(pose), m_isRufusStep(1), m_nextStepName(nextStepName != nullptr ? nextStepName : ""), m_delay(delay),
      m_name(name != nullptr ? name : ""), m_onNo(std::move(action))
{
}

// A dialog's name is also the key of its text. Null captions become empty strings, by which
// ShowDialog knows to hide a button's recess, and an empty highlight path means that nothing is
// lit.
TutorialStep::TutorialStep(const char* name, const char* title, const char* yesText, const char* noText,
                           std::function<void()> onYes, std::function<void()> onNo, const char* highlightPath)
    : m_name(name != nullptr ? name : ""), m_title(title != nullptr ? title : ""),
      m_yesText(yesText != nullptr ? yesText : ""), m_noText(noText != nullptr ? noText : ""), m_onYes(std::move(onYes)),
      m_onNo(std::move(onNo)), m_highlightPath(highlightPath != nullptr ? highlightPath : "")
{
}

Tutorial::Tutorial() = default;
Tutorial::~Tutorial() = default;

// The triggers are hooked up on the first call alone, so the Tutorial screen must be loaded by
// then. Linking comes last because a step may name one that is added after it, and because the
// links are addresses of elements in m_steps.
void Tutorial::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    if (Component* popup = RUFUS_DIALOG.get())
    {
        if (Component* screen = popup->GetParentScreen())
        {
            using Fired = ComponentTrigger::FiredByEvent::DelegateType;
            if (auto* advance = Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString("AdvanceRufusPopup"))))
                advance->GetOnFiredEvent().Add(Fired(this, &Tutorial::OnDismissRufusPopup));
            if (auto* gone = Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString("OnRufusPopupDismissed"))))
                gone->GetOnFiredEvent().Add(Fired(this, &Tutorial::OnRufusPopupDismissed));
        }
    }
    else
    {
        PlatformLog("Tutorial: the screen \"Tutorial\" is not loaded; the hero's taps reach no step");
    }
    // The file goes first and FindStep takes the first match, so a step in the file wins over a
    // step in the code with the same name.
    LoadStepsFile();
    AddCodeSteps();
    m_currentStep = nullptr;
    ConnectTutorialSteps();
}

// After a failure the game's own steps still work, but a lesson that goes on in the file stops
// short: tutorial_gems2 names evt_3_menu_1, which the tables below do not hold.
bool Tutorial::LoadStepsFile()
{
    File file(c_stepsFile, FileOpenMode::Read);
    TiXmlDocument document;
    if (!file.Load() || file.Data() == nullptr ||
        !LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size()))
    {
        PlatformLog((std::string("Tutorial: cannot read ") + c_stepsFile + "; only the game's own steps show").c_str());
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("tutorial");
    if (root == nullptr)
    {
        PlatformLog((std::string("Tutorial: ") + c_stepsFile + " has no \"tutorial\" element").c_str());
        return false;
    }
    bool reported = false;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        const char* name = element->Attribute("name");
        const char* pose = element->Attribute("pose");
        if (name == nullptr || *name == '\0' || pose == nullptr)
        {
            // A step without its name or pose cannot be asked for; the rest of the file still counts.
            if (!reported)
                PlatformLog((std::string("Tutorial: a step of ") + c_stepsFile + " lacks its name or pose").c_str());
            reported = true;
            continue;
        }
        // A pose that matches neither word below stays excited; the step is kept.
        TutorialStep::RufusPose kind = TutorialStep::POSE_EXCITED;
        if (SameLetters(pose, "explaining"))
            kind = TutorialStep::POSE_EXPLAINING;
        else if (SameLetters(pose, "determined"))
            kind = TutorialStep::POSE_DETERMINED;
        m_steps.emplace_back(name, 0.0f, kind, element->Attribute("nextStep"), std::function<void()>());
    }
    return true;
}

void Tutorial::AddCodeSteps()
{
    using Pose = TutorialStep;
    struct Hero
    {
        const char* name;
        TutorialStep::RufusPose pose;
        const char* next;
        void (Tutorial::*action)();
    };
    static const Hero heroes[] = {
        {"tutorial_sprint1", Pose::POSE_DETERMINED, nullptr, nullptr},
        {"tutorial_sprint2", Pose::POSE_DETERMINED, nullptr, nullptr},
        {"tutorial_sprint3", Pose::POSE_DETERMINED, nullptr, nullptr},
        {"tutorial_levelup", Pose::POSE_EXCITED, "TuteForceLevelUp", nullptr},
        {"tutorial_levelup2", Pose::POSE_EXPLAINING, "tutorial_levelup3", nullptr},
        {"tutorial_levelup3", Pose::POSE_EXCITED, "TuteLevelUp", nullptr},
        {"tutorial_levelledup", Pose::POSE_EXCITED, "tutorial_levelledup2", nullptr},
        {"tutorial_levelledup2", Pose::POSE_EXPLAINING, nullptr, nullptr},
        {"tutorial_newweapons", Pose::POSE_EXPLAINING, nullptr, nullptr},
        {"tutorial_events", Pose::POSE_EXCITED, "tutorial_gems", &Tutorial::PulseGems},
        {"tutorial_gems", Pose::POSE_EXCITED, "tutorial_gems2", nullptr},
        {"tutorial_gems2", Pose::POSE_EXPLAINING, "evt_3_menu_1", nullptr},
        {"tutorial_events3", Pose::POSE_EXCITED, nullptr, nullptr},
        {"tutorial_sprint4", Pose::POSE_DETERMINED, nullptr, nullptr},
        {"tutorial_events2", Pose::POSE_EXCITED, "tutorial_events4", nullptr},
        {"tutorial_events4", Pose::POSE_EXPLAINING, nullptr, nullptr},
        {"evt_force_weapon", Pose::POSE_EXCITED, nullptr, nullptr},
        {"evt_force_the_weapon", Pose::POSE_EXCITED, nullptr, nullptr},
        {"cogling_tutorial_end", Pose::POSE_EXCITED, nullptr, &Tutorial::DroidsCollected},
        {"tutorial_armor_existing_player", Pose::POSE_EXCITED, nullptr, &Tutorial::UnlockArmor},
    };
    for (const Hero& hero : heroes)
    {
        // An entry without an action leaves this function empty, which the handlers can test for.
        // A lambda around a null member pointer would look callable and fail when run.
        std::function<void()> action;
        if (hero.action != nullptr)
            action = [this, member = hero.action]() { (this->*member)(); };
        m_steps.emplace_back(hero.name, 0.0f, hero.pose, hero.next, std::move(action));
    }

    // Here name and title are keys for Translate, while yes and no are captions handed to the
    // buttons as they stand. A null caption hides that button's recess.
    struct Dialog
    {
        const char* name;
        const char* title;
        const char* yes;
        const char* no;
        void (Tutorial::*onYes)();
        const char* highlight;
    };
    // Pages count from 0, so each TutePlayLevel entry lights the page one below its level:
    // TutePlayLevel3 points at SwipiePage_2.
    static const Dialog dialogs[] = {
        {"BuyWeapon", "BuyWeaponTitle", "Yes", "CANCEL", &Tutorial::OnYesBuyWeaponPressed, nullptr},
        {"WeaponBought", "UNLOCKED!", "OK", nullptr, &Tutorial::OnOKWeaponBought, nullptr},
        {"TutePlayLevel1", nullptr, nullptr, nullptr, nullptr, ".MainMenu@EventsSwipie@SwipiePage_0.EventButton"},
        {"TutePlayLevel2", nullptr, nullptr, nullptr, nullptr, ".MainMenu@EventsSwipie@SwipiePage_1.EventButton"},
        {"TutePlayLevel3", nullptr, nullptr, nullptr, nullptr, ".MainMenu@EventsSwipie@SwipiePage_2.EventButton"},
        {"TutePlayLevel4", nullptr, nullptr, nullptr, nullptr, ".MainMenu@EventsSwipie@SwipiePage_3.EventButton"},
        {"TutePlayLevel5", nullptr, nullptr, nullptr, nullptr, ".MainMenu@EventsSwipie@SwipiePage_4.EventButton"},
        {"TuteHighlightPlay", nullptr, nullptr, nullptr, nullptr, ".PlayScreen@PlayButton"},
        {"TuteHighlightReturn", nullptr, nullptr, nullptr, nullptr, ".EndScreen@NoButton"},
        {"TuteLevelUp", "TuteLevelUpTitle", nullptr, nullptr, nullptr, ".RufusScreen@LevelUpButton"},
        {"TuteForceLevelUp", nullptr, nullptr, nullptr, nullptr, ".MainMenu@RufusButton"},
        {"Connecting", "Connecting", nullptr, nullptr, nullptr, nullptr},
        {"ConnectionErrorDesc", "ConnectionError", "OK", nullptr, nullptr, nullptr},
        {"MedalQuitDesc", "MedalQuit", "Yes", "No", &Tutorial::OnMedalQuitQuit, nullptr},
        {"AccountUpdateDesc", "AccountUpdate", "OK", nullptr, &Tutorial::OnAccountUpdateOK, nullptr},
        {"thanks_video", nullptr, "OK", nullptr, &Tutorial::PostVideoRevive, nullptr},
    };
    for (const Dialog& dialog : dialogs)
    {
        std::function<void()> onYes;
        if (dialog.onYes != nullptr)
            onYes = [this, member = dialog.onYes]() { (this->*member)(); };
        m_steps.emplace_back(dialog.name, dialog.title, dialog.yes, dialog.no, std::move(onYes),
                             std::function<void()>(), dialog.highlight);
    }
}

// Clears each link before searching, so a second run leaves no stale pointer. An unknown next name
// stays null, and OnRufusPopupDismissed then treats the step as the lesson's last.
void Tutorial::ConnectTutorialSteps()
{
    for (TutorialStep& step : m_steps)
    {
        step.m_nextStep = nullptr;
        if (step.m_nextStepName.empty())
            continue;
        step.m_nextStep = FindStep(step.m_nextStepName.c_str());
        if (step.m_nextStep == nullptr)
            PlatformLog(("Tutorial: the step " + step.m_name + " names a next step " + step.m_nextStepName +
                         " that no step has; its lesson ends there")
                            .c_str());
    }
}

// Matches exactly, case included. The result points into m_steps, as do m_currentStep and
// m_pendingSteps, so steps must not be removed while those are in use.
TutorialStep* Tutorial::FindStep(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (TutorialStep& step : m_steps)
    {
        if (step.m_name == name)
            return &step;
    }
    return nullptr;
}

// With nothing on show, hands the step to the other overload; otherwise puts it at the end of
// m_pendingSteps. Asking again for the current step or a queued one changes nothing, and the new
// completion is dropped. Only hero steps keep a completion, since a dialog's m_onYes holds its own
// action.
void Tutorial::ShowStep(const char* name, std::function<void()> completion)
{
    TutorialStep* step = FindStep(name);
    if (step == nullptr)
    {
        // Once per name: a caller asking every frame would flood the log.
        static std::vector<std::string> s_reported;
        const std::string wanted = name != nullptr ? name : "";
        if (std::find(s_reported.begin(), s_reported.end(), wanted) == s_reported.end())
        {
            s_reported.push_back(wanted);
            PlatformLog(("Tutorial: no step is named " + wanted + "; nothing shows").c_str());
        }
        return;
    }
    if (m_currentStep == nullptr)
    {
        ShowStep(*step, std::move(completion));
        return;
    }
    if (step == m_currentStep)
        return;
    if (std::find(m_pendingSteps.begin(), m_pendingSteps.end(), step) != m_pendingSteps.end())
        return;
    if (step->m_isRufusStep)
        step->m_onYes = std::move(completion);
    m_pendingSteps.push_back(step);
}

// A step without a delay is tried at once, even if others wait in the queue. One with a delay is
// queued with its timer at zero, and Update does the counting.
void Tutorial::ShowStep(TutorialStep& step, std::function<void()> completion)
{
    if (&step == m_currentStep)
        return;
    if (step.m_isRufusStep)
        step.m_onYes = std::move(completion);
    const bool pending = std::find(m_pendingSteps.begin(), m_pendingSteps.end(), &step) != m_pendingSteps.end();
    if (step.m_delay <= 0.0f)
    {
        ExecuteStep(step);
        // Refused behind the settings, the step waits in the queue rather than being lost.
        if (m_currentStep != &step && !pending)
        {
            step.m_timer = 0.0f;
            m_pendingSteps.push_back(&step);
        }
        return;
    }
    if (!pending)
    {
        step.m_timer = 0.0f;
        m_pendingSteps.push_back(&step);
    }
}

// Only the first step in the queue ages, so delays follow one another: with delays of 1 and 2, the
// second starts counting after the first step has been shown and has ended. While a step is
// current, no timer moves.
void Tutorial::Update(float dt)
{
    if (m_currentStep != nullptr || m_pendingSteps.empty())
        return;
    TutorialStep* step = m_pendingSteps.front();
    step->m_timer += dt;
    if (step->m_timer < step->m_delay)
        return;
    ExecuteStep(*step);
    // A step the settings keep back stays first in the queue and shows once they have gone.
    if (m_currentStep == step)
        m_pendingSteps.remove(step);
}

// Settings that are playing TransitionOut already count as closed, so a waiting step may show
// while they leave.
bool Tutorial::SettingsOpen()
{
    Component* settings = SETTINGS_SCREEN.get();
    // Built ahead, the settings wait hidden until they are opened.
    return settings != nullptr && settings->IsEnabled() &&
           !settings->IsAnimationPlaying(AsciiString("TransitionOut"), false);
}

void Tutorial::ExecuteStep(TutorialStep& step)
{
    if (SettingsOpen())
        return;
    if (&step == m_currentStep)
        return;
    m_currentStep = &step;
    // A step shown on its own starts a lesson and becomes its head. While ShowNextStep has
    // m_chaining set the old head stays, so reading tutorial_levelledup and then
    // tutorial_levelledup2 is recorded under tutorial_levelledup.
    if (!m_chaining)
        m_chainHead = step.m_name;
    TraceScreenEvent(ScreenEvent::Step, step.m_name.c_str());

    std::string text = Translate(step.m_name);
    std::string title = Translate(step.m_title);
    // A placeholder is filled at its first occurrence, so a text that uses [STR0] twice keeps the
    // second. The replacements work on the changed text in turn: a value for [STR0] that contains
    // [STR1] is itself filled in by the next pass. Titles take the first two alone.
    static const char* const c_placeholders[] = {"[STR0]", "[STR1]", "[STR2]", "[STR3]", "[STR4]", "[STR5]"};
    for (int i = 0; i < 6; ++i)
        ReplaceFirst(text, c_placeholders[i], m_replaceStrings[i]);
    ReplaceFirst(title, c_placeholders[0], m_replaceStrings[0]);
    ReplaceFirst(title, c_placeholders[1], m_replaceStrings[1]);
    for (const auto& [key, value] : m_tokens)
        ReplaceFirst(text, key, value);

    Enable(TUTORIAL_DIALOG, true);
    if (step.m_isRufusStep)
    {
        ShowHeroPopup(step, text);
        return;
    }
    // The order of the tests matters: ShowDialog has to turn to the event page before Highlight
    // looks for the component on it, and a false result from ShowDialog skips Highlight.
    if (ShowDialog(step, text, title) && !Highlight(step) && !step.m_highlightPath.empty() && !text.empty() &&
        text[0] == '*')
    {
        // A highlight alone that lights nothing leaves nothing to tap: its bare blackout would
        // cover the screen and hold every later step back for good.
        PlatformLog(("Tutorial: the step " + step.m_name + " lights nothing at \"" + step.m_highlightPath +
                     "\"; it ends at once")
                        .c_str());
        FinishStep();
    }
}

// The text and pose are written before any animation starts. If the hero is already up, as when
// tutorial_events leads to tutorial_gems, only the speech bubble is revealed again; otherwise the
// pop-up is wound back and the whole entrance plays.
void Tutorial::ShowHeroPopup(const TutorialStep& step, const std::string& text)
{
    WriteTutorialSource("dialog", text);
    WriteTutorialSource("pose", PoseSprite(step.m_pose));
    Component* screen = TUTORIAL_SCREEN.get();
    if (IsVisible(RUFUS_DIALOG))
    {
        if (screen != nullptr)
            screen->PlayAnimation(AsciiString("RevealBubble"), true);
        return;
    }
    if (Component* popup = RUFUS_DIALOG.get())
        popup->AnimationScrubToZero(true);
    if (screen != nullptr)
    {
        screen->StopAllAnimations(true);
        screen->PlayAnimation(AsciiString("RevealRufus"), true);
    }
}

// Fills the dialog and returns whether Highlight may follow. A leading '*' is Translate's mark for
// a key found nowhere: such a step gets no box and is a highlight alone. The controls are shared
// between dialogs, so whatever one step changes, the next has to set again.
bool Tutorial::ShowDialog(const TutorialStep& step, const std::string& text, const std::string& title)
{
    if (!text.empty() && text[0] == '*')
    {
        // A highlight alone: on an event page the events' pages turn to it first.
        if (step.m_highlightPath.find(c_eventsPage) != std::string::npos)
        {
            if (IsVisible(PLAY_SETTINGS))
                return false;
            const int page = HighlightPage(step.m_highlightPath);
            Component* swipie = EVENTS_SWIPIE.get();
            UIPropertyMapEntry<int>* current =
                swipie != nullptr ? swipie->GetPropertyMap().GetProperty<int>(AsciiString("currentPage")) : nullptr;
            // The page is -1 when the path holds no page digit, and then the pages stay where they
            // are.
            if (page >= 0 && current != nullptr && current->GetValue() != page)
                current->SetValue(page);
        }
        return true;
    }

    Enable(TUTORIAL_DIALOG_BOX, true);
    SetText(TUTORIAL_DIALOG_TEXT, text);
    SetText(TUTORIAL_DIALOG_TITLE, title);
    BindDialogButton(TUTORIAL_DIALOG_YES, false);
    BindDialogButton(TUTORIAL_DIALOG_NO, false);
    BindDialogButton(TUTORIAL_DIALOG_DISMISS, true);
    Enable(TUTORIAL_DIALOG_YES_FRAME, !step.m_yesText.empty());
    SetText(TUTORIAL_DIALOG_YES_TEXT, step.m_yesText);
    Enable(TUTORIAL_DIALOG_NO_FRAME, !step.m_noText.empty());
    SetText(TUTORIAL_DIALOG_NO_TEXT, step.m_noText);

    SetSpriteFrame(TUTORIAL_DIALOG_NO_ICON, "icon_cross.png");
    SetSpriteFrame(TUTORIAL_DIALOG_YES_ICON, step.m_yesText == "Try Again" ? "icon_refresh.png" : "icon_tick.png");
    for (UIComponentPath* face : {&TUTORIAL_DIALOG_YES_BUTTON, &TUTORIAL_DIALOG_NO_BUTTON})
        SetSpriteFrame(*face, "btn_stone_rounded_01.png");
    for (UIComponentPath* recess : {&TUTORIAL_DIALOG_YES_FRAME, &TUTORIAL_DIALOG_NO_FRAME})
        SetSpriteFrame(*recess, "btn_stone_rounded_01_recess.png");
    for (UIComponentPath* shadow : {&TUTORIAL_DIALOG_YES_SHADOW, &TUTORIAL_DIALOG_NO_SHADOW})
        SetSpriteFrame(*shadow, "btn_stone_rounded_01_shadow.png");

    // The Yes recess mirrors the No recess about the centre: with No at x 90, Yes goes to -90 at
    // the same height. Without a No caption, Yes sits in the middle at x 0.
    _Vector3<float> noPosition(0.0f, 0.0f, 0.0f);
    if (ComponentVisual* no = TUTORIAL_DIALOG_NO_FRAME.getVisual())
        noPosition = no->GetPosition();
    SetPosition(TUTORIAL_DIALOG_YES_FRAME, step.m_noText.empty() ? 0.0f : -noPosition.x, noPosition.y);

    // In these two steps m_replaceStrings[1] names the image's sprite frame besides filling
    // [STR1], so it must be set before the step shows. BuyWeapon hides its text, and WeaponBought
    // shows m_replaceStrings[0] in place of its own.
    const bool image = step.m_name == "BuyWeapon" || step.m_name == "WeaponBought";
    if (step.m_name == "BuyWeapon")
    {
        SetSpriteFrame(TUTORIAL_DIALOG_IMAGE, m_replaceStrings[1]);
        Enable(TUTORIAL_DIALOG_TEXT, false);
    }
    else if (step.m_name == "WeaponBought")
    {
        SetText(TUTORIAL_DIALOG_TEXT, m_replaceStrings[0]);
        SetPosition(TUTORIAL_DIALOG_TEXT, 0.0f, 32.0f);
        Enable(TUTORIAL_DIALOG_TEXT, true);
        SetSpriteFrame(TUTORIAL_DIALOG_IMAGE, m_replaceStrings[1]);
    }
    if (image)
    {
        Enable(TUTORIAL_DIALOG_IMAGE_PARTS, true);
        SetPosition(TUTORIAL_DIALOG_IMAGE_PARTS, 0.0f, 0.0f);
        Enable(TUTORIAL_DIALOG_IMAGE_GLOW, true);
        Play(TUTORIAL_DIALOG_IMAGE_PARTS, "rays");
    }
    else
    {
        Enable(TUTORIAL_DIALOG_TEXT, true);
        SetPosition(TUTORIAL_DIALOG_TEXT, 0.0f, -10.0f);
        Enable(TUTORIAL_DIALOG_IMAGE_PARTS, false);
    }

    Component* yes = TUTORIAL_DIALOG_YES.get();
    if (yes != nullptr && yes->IsEnabled())
    {
        SetHeight(TUTORIAL_DIALOG_BOX, 340.0f);
        Enable(TUTORIAL_DIALOG_SPINNER, false);
        const float titleY = step.m_name == "BuyWeapon" ? -120.0f : step.m_name == "WeaponBought" ? -133.0f : -100.0f;
        SetPosition(TUTORIAL_DIALOG_TITLE, 0.0f, titleY);
        // Unless m_translate is set, an empty title key comes back as a lone "*", so this is a
        // step without a title, such as thanks_video. Its text moves up into the title and the
        // text line is hidden.
        if (title == "*")
        {
            SetText(TUTORIAL_DIALOG_TITLE, text);
            SetPosition(TUTORIAL_DIALOG_TITLE, 0.0f, -50.0f);
            Enable(TUTORIAL_DIALOG_TEXT, false);
        }
    }
    else
    {
        SetHeight(TUTORIAL_DIALOG_BOX, 160.0f);
        Enable(TUTORIAL_DIALOG_TEXT, false);
        Enable(TUTORIAL_DIALOG_SPINNER, true);
        Play(TUTORIAL_DIALOG_SPINNER, "spin");
        SetPosition(TUTORIAL_DIALOG_TITLE, 40.0f, 0.0f);
    }
    Enable(TUTORIAL_DIALOG_EXTRA_TEXTS, false);

    // This block must come last because it overrides the layout set above: the box grows from 340
    // to 440, the title moves from y -100 to -150, and the image parts just switched off come back
    // with another sprite and no glow.
    if (step.m_name == "ConnectionErrorDesc")
    {
        SetHeight(TUTORIAL_DIALOG_BOX, 440.0f);
        SetPosition(TUTORIAL_DIALOG_TITLE, 0.0f, -150.0f);
        SetPosition(TUTORIAL_DIALOG_TEXT, 0.0f, 50.0f);
        SetPosition(TUTORIAL_DIALOG_YES_FRAME, 0.0f, 150.0f);
        Enable(TUTORIAL_DIALOG_IMAGE, true);
        SetSpriteFrame(TUTORIAL_DIALOG_IMAGE, "phone_offline_sad.png");
        Enable(TUTORIAL_DIALOG_TEXT, true);
        Enable(TUTORIAL_DIALOG_IMAGE_PARTS, true);
        SetPosition(TUTORIAL_DIALOG_IMAGE_PARTS, 0.0f, -20.0f);
        Enable(TUTORIAL_DIALOG_IMAGE_GLOW, false);
    }
    return true;
}

// One handler serves all three buttons, and OnYesPressed tells them apart by the component
// pressed. It is removed before it is added because the buttons outlast a dialog; otherwise a
// second dialog would register it again and one press would run it twice. The plain flag selects
// ComponentButton, the type looked up for the dismiss button.
void Tutorial::BindDialogButton(UIComponentPath& path, bool plain)
{
    const ComponentButtonPush::ButtonPressedEvent::DelegateType handler(this, &Tutorial::OnYesPressed);
    if (plain)
    {
        if (ComponentButton* button = path.getButton())
        {
            button->GetOnButtonPressedEvent().RemoveDelegate(handler);
            button->GetOnButtonPressedEvent().AddDelegate(handler);
        }
        return;
    }
    if (ComponentButtonPush* button = path.getAs<ComponentButtonPush>())
    {
        button->GetOnButtonPressedEvent().RemoveDelegate(handler);
        button->GetOnButtonPressedEvent().AddDelegate(handler);
    }
}

void Tutorial::SetDescendantLayer(Component& component, const char* id, int layer)
{
    if (Component* child = component.GetComponent(AsciiString(id)))
        child->SetDrawLayer(layer);
}

// Returns true only when a component was lit. The blackout goes on in any case, even without a
// highlight path, which is why IsComponentHighLighted also holds for plain dialogs.
bool Tutorial::Highlight(const TutorialStep& step)
{
    Enable(TUTORIAL_DIALOG_BLACKOUT, true);
    if (step.m_highlightPath.empty())
        return false;
    UIComponentPath path(step.m_highlightPath.c_str());
    Component* component = path.get();
    if (component == nullptr)
        return false;
    // One path is remembered at a time, so the old component must get its layers back and lose its
    // handler before m_highlightedPath is overwritten.
    RestoreHighlightedComponent();
    m_highlightedPath = step.m_highlightPath;
    component->SetDrawLayer(c_highlightLayer);
    SetDescendantLayer(*component, "@RewardIcon", c_rewardLayer);
    SetDescendantLayer(*component, "@Explosion1", c_explosionLayer);
    SetDescendantLayer(*component, "@Explosion2", c_explosionLayer);
    if (Singleton<MainMenu>::Exists() && Singleton<MainMenu>::instance->NoDialogShowing())
    {
        if (Component* settings = SETTINGS_BUTTON.get())
            settings->SetDrawLayer(c_highlightLayer);
    }
    component->SetEnabled(true);
    // Pressing a push button ends the step. Another kind of component gets no handler, so its step
    // has to be ended from elsewhere, for instance through FinishStepHighlighting.
    if (ComponentButtonPush* button = Component::TryCast<ComponentButtonPush>(component))
    {
        using Handler = ComponentButtonPush::ButtonPressedEvent::DelegateType;
        void (Tutorial::*finish)(Component*, bool&) = &Tutorial::FinishStep;
        button->GetOnButtonPressedEvent().AddDelegate(Handler(this, finish));
    }
    return true;
}

// Puts the layers back and removes the finish handler. The component is looked up again because
// its path is kept and not its pointer; if it cannot be found, the path stays remembered. A
// component that Highlight enabled stays enabled.
void Tutorial::RestoreHighlightedComponent()
{
    if (m_highlightedPath.empty())
        return;
    UIComponentPath path(m_highlightedPath.c_str());
    Component* component = path.get();
    if (component == nullptr)
        return;
    component->SetDrawLayer(-1);
    if (Component* settings = SETTINGS_BUTTON.get())
        settings->SetDrawLayer(-1);
    m_highlightedPath.clear();
    if (ComponentButtonPush* button = Component::TryCast<ComponentButtonPush>(component))
    {
        using Handler = ComponentButtonPush::ButtonPressedEvent::DelegateType;
        void (Tutorial::*finish)(Component*, bool&) = &Tutorial::FinishStep;
        button->GetOnButtonPressedEvent().RemoveDelegate(Handler(this, finish));
    }
    SetDescendantLayer(*component, "@RewardIcon", c_restoredRewardLayer);
    SetDescendantLayer(*component, "@Explosion1", c_restoredRewardLayer);
    SetDescendantLayer(*component, "@Explosion2", c_restoredRewardLayer);
}

// Taps are ignored while HideRufus plays, so no action runs during it. Otherwise m_onNo runs on
// the tap itself. If no hero step follows, the pop-up is dismissed and OnRufusPopupDismissed does
// the rest.
void Tutorial::OnDismissRufusPopup(ComponentTrigger*, Component*)
{
    Component* screen = TUTORIAL_SCREEN.get();
    if (screen != nullptr && screen->IsAnimationPlaying(AsciiString("HideRufus"), true))
        return;
    if (m_currentStep == nullptr)
    {
        if (screen != nullptr)
        {
            screen->StopAllAnimations(true);
            screen->PlayAnimation(AsciiString("HideRufus"), true);
        }
        return;
    }
    TutorialStep* step = m_currentStep;
    if (step->m_onNo)
        step->m_onNo();
    // The pop-up is not dismissed between two hero steps, so the completion has to run here.
    // m_currentStep must be null before ShowNextStep, or ShowStep would queue the step instead of
    // showing it.
    if (step->m_nextStep != nullptr && step->m_nextStep->m_isRufusStep)
    {
        if (step->m_onYes)
            step->m_onYes();
        m_currentStep = nullptr;
        ShowNextStep(*step);
        return;
    }
    if (screen != nullptr)
    {
        screen->StopAllAnimations(true);
        screen->InvokeCodeTrigger(AsciiString("DismissRufusPopup"));
    }
}

// The completion runs while m_currentStep is still set, so a step it asks for by name is queued
// and not shown over this one.
void Tutorial::OnRufusPopupDismissed(ComponentTrigger*, Component*)
{
    TutorialStep* step = m_currentStep;
    if (step == nullptr)
        return;
    if (step->m_onYes)
        step->m_onYes();
    // No link means the end of the lesson, which is noted once under its first step. A lesson that
    // leads into a dialog, as tutorial_levelup does with TuteForceLevelUp, is not noted here.
    if (step->m_nextStep == nullptr)
    {
        Enable(TUTORIAL_DIALOG, false);
        m_currentStep = nullptr;
        if (!WasReadThrough(m_chainHead.c_str()))
            m_readThrough.push_back(m_chainHead);
        return;
    }
    if (step->m_nextStep->m_isRufusStep)
        return;
    m_currentStep = nullptr;
    ShowNextStep(*step);
}

// The step must have a next step. The empty completion replaces what a following hero step held,
// so a completion belongs to the step it was given for and not to the whole lesson: given to
// tutorial_events, it runs on the change to tutorial_gems.
void Tutorial::ShowNextStep(const TutorialStep& step)
{
    m_chaining = true;
    ShowStep(step.m_nextStep->m_name.c_str(), std::function<void()>());
    m_chaining = false;
}

bool Tutorial::WasReadThrough(const char* first) const
{
    return first != nullptr && std::find(m_readThrough.begin(), m_readThrough.end(), first) != m_readThrough.end();
}

// Dismiss counts as No. HideTutorial comes after the callable and clears m_currentStep, so a step
// that the callable shows by name goes into the queue, and Update brings it up once this dialog is
// hidden.
void Tutorial::OnYesPressed(Component* pressed, bool&)
{
    TutorialStep* step = m_currentStep;
    if (step != nullptr && pressed != nullptr)
    {
        // Copied: the callable may show another step, which must not free the one that runs.
        if (pressed == TUTORIAL_DIALOG_YES.get())
        {
            if (std::function<void()> yes = step->m_onYes)
                yes();
        }
        else if (pressed == TUTORIAL_DIALOG_NO.get() || pressed == TUTORIAL_DIALOG_DISMISS.get())
        {
            if (std::function<void()> no = step->m_onNo)
                no();
        }
    }
    HideTutorial();
}

void Tutorial::FinishStep(Component*, bool&)
{
    FinishStep();
}

void Tutorial::FinishStep()
{
    Enable(TUTORIAL_DIALOG_BLACKOUT, false);
    RestoreHighlightedComponent();
    m_currentStep = nullptr;
}

// Ends a highlight by its path, for callers that do not know the step. Nothing happens if another
// path is lit or if the current step has a different one. With no current step, the lit component
// is still restored. The path must not be null, as it is compared with strings.
void Tutorial::FinishStepHighlighting(const char* path)
{
    if (!Singleton<Tutorial>::Exists())
        return;
    Tutorial& tutorial = *Singleton<Tutorial>::instance;
    if (tutorial.m_highlightedPath != path)
        return;
    if (tutorial.m_currentStep != nullptr && tutorial.m_currentStep->m_highlightPath != path)
        return;
    tutorial.FinishStep();
}

void Tutorial::HideTutorial()
{
    Enable(TUTORIAL_DIALOG, false);
    Enable(TUTORIAL_DIALOG_BOX, false);
    Enable(TUTORIAL_DIALOG_BLACKOUT, false);
    m_currentStep = nullptr;
}

// Drops a step whose dialog was switched off or is gone; left current, it would hold the whole
// queue back.
void Tutorial::ClearTutorialFlag()
{
    Component* dialog = TUTORIAL_DIALOG.get();
    if (dialog == nullptr || !dialog->IsEnabled())
        m_currentStep = nullptr;
}

// Runs neither of the step's callables and does not note the lesson as read. Queued steps stay
// queued.
void Tutorial::CancelRufusPopup()
{
    // The pop-up goes with it: left up inside the dialog, it would come back over the next step
    // shown, with no step behind it.
    Enable(RUFUS_DIALOG, false);
    Enable(TUTORIAL_DIALOG, false);
    Enable(TUTORIAL_DIALOG_BLACKOUT, false);
    RestoreHighlightedComponent();
    m_currentStep = nullptr;
}

bool Tutorial::IsComponentHighLighted()
{
    Component* blackout = TUTORIAL_DIALOG_BLACKOUT.get();
    return (blackout != nullptr && blackout->IsEnabled()) || IsVisible(RUFUS_DIALOG);
}

// Both are checked because the end of a lesson switches off the dialog around the pop-up and not
// the pop-up itself.
bool Tutorial::IsRufusPopupUp()
{
    return IsVisible(RUFUS_DIALOG) && IsVisible(TUTORIAL_DIALOG);
}

// Goes by the levels unlocked, not by the steps shown.
bool Tutorial::HasCompleted() const
{
    return GameHighestUnlockedLevel() >= GameTutorialEndLevel();
}

void Tutorial::AddExtraData(const std::string&)
{
    // The account-update dialog shows no extra lines.
}

void Tutorial::PulseGems()
{
    if (REVEAL_TUTORIAL_BUTTONS)
        Play(MAIN_MENU, "Tutorial2");
}

// The droidState attribute guards the reward: at 0 or 1 the player gets 30 gems and 1000 coins and
// it becomes 2, so running this again pays nothing. The bucket is hidden either way.
void Tutorial::DroidsCollected()
{
    if (GameGetAttr("droidState") <= 1)
    {
        GameSetAttr("droidState", 2);
        GameSaveAttribute("droidState");
        GameAddGems(30);
        GameAddCoins(1000);
        for (const char* bucket : {".MainMenu@CoinBucketButton", ".MainMenu@GemBucketButton"})
        {
            UIComponentPath path(bucket);
            Play(path, "Pulse");
        }
    }
    // Without the menu there is no animation to wait for, so the callback is called directly and
    // the data sources are still brought up to date.
    if (Component* menu = MAIN_MENU.get())
        menu->PlayAnimation(AsciiString("HideDroidBucket"), true, Component::AnimationCallback(&Tutorial_OnDroidBucketHidden));
    else
        Tutorial_OnDroidBucketHidden(AsciiString());
}

void Tutorial::UnlockArmor()
{
    if (Singleton<MainMenu>::Exists())
        Singleton<MainMenu>::instance->TutorialUnlockArmor();
}

void Tutorial::OnYesBuyWeaponPressed()
{
    if (Singleton<MainMenu>::Exists())
        Singleton<MainMenu>::instance->OnYesBuyWeaponPressed();
}

void Tutorial::OnOKWeaponBought()
{
    Play(MAIN_MENU, "SlamIn");
}

void Tutorial::OnMedalQuitQuit()
{
    if (GameContext* game = GameContext::GetInstance())
        game->SetPauseStep(GameContext::PauseExitRun);
    GetGameScreens().ClosePauseMenu();
}

void Tutorial::PostVideoRevive()
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    if (Level* level = game->GetLevel())
    {
        level->DoRevive(*game);
        // The level's flag is set only after the anchor was found and enabled, so a missing anchor
        // is tried again at the next revive.
        if (!level->IsHudAnchorEnabled())
        {
            UIComponentPath anchor(".InGame@HUDOffsetAnchor");
            if (Component* component = anchor.get())
            {
                component->SetEnabled(true);
                level->SetHudAnchorEnabled(true);
            }
        }
    }
    game->StartResumeCountdown();
}

// When m_translate is set, its answer is final. Otherwise the game's texts are asked first and the
// interface's default table second. A key found in neither comes back with '*' in front,
// Connecting as "*Connecting", and ExecuteStep and ShowDialog depend on that mark.
std::string Tutorial::Translate(const std::string& key) const
{
    if (m_translate)
        return m_translate(key);
    // The steps' texts are the game's, not the interface's: its project names its own table
    // (the menu's labels) as the default.
    std::string text;
    if (!key.empty() && GameTranslate(key.c_str(), text))
        return text;
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    StringTable* table = ui != nullptr ? ui->GetDefaultStringTable() : nullptr;
    if (table != nullptr && !key.empty())
    {
        const TranslatedString text(table, key.c_str());
        if (const StringTableData::StringEntry* entry = text.GetValue())
        {
            if (entry->text != nullptr)
                return std::string(entry->text, entry->bytes);
        }
    }
    return "*" + key;
}

void Tutorial::ReplaceFirst(std::string& text, const std::string& key, const std::string& value)
{
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
}

int Tutorial::HighlightPage(const std::string& path)
{
    const size_t at = path.find(c_eventsPage);
    if (at == std::string::npos)
        return -1;
    // The digit after "SwipiePage_": only a path long enough to hold it, and only a digit.
    const size_t digit = at + 24;
    if (digit >= path.size() || !std::isdigit(static_cast<unsigned char>(path[digit])))
        return -1;
    return path[digit] - '0';
}
