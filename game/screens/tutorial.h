#pragma once

#include "game/core/singleton.h"
#include "game/screens/ui_component_path.h"

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class Component;
class ComponentTrigger;
} // namespace Plinth

// One named step of the tutorial: a hero step (Rufus pops up with a speech bubble in one of three
// poses) or a dialog step (a box with a title, a text, up to two buttons, or only a highlighted
// component above a blackout). Steps live in the tutorial's list and are referred to by pointer.
struct TutorialStep
{
    enum RufusPose
    {
        POSE_EXCITED = 0,
        POSE_EXPLAINING = 1,
        POSE_DETERMINED = 2,
    };

    // A hero step.
    TutorialStep(const char* name, float delay, RufusPose pose, const char* nextStepName,
                 std::function<void()> action);
    // A dialog step; null texts are empty.
    TutorialStep(const char* name, const char* title, const char* yesText, const char* noText,
                 std::function<void()> onYes, std::function<void()> onNo, const char* highlightPath);

    RufusPose m_pose = POSE_EXCITED;
    int m_isRufusStep = 0;
    std::string m_nextStepName;
    TutorialStep* m_nextStep = nullptr;
    float m_delay = 0.0f;
    float m_timer = 0.0f;
    std::string m_name;
    std::string m_title;
    std::string m_yesText;
    std::string m_noText;
    // A dialog's Yes; a hero step's completion, run when the step ends.
    std::function<void()> m_onYes;
    // A dialog's No and dismiss; a hero step's own action, run each time the player taps past it.
    std::function<void()> m_onNo;
    std::string m_highlightPath;
};

// The game's one channel for guided hints and small modal prompts, shown on the screen "Tutorial":
// one step at a time, further requests queued first in first out and shown as the screen comes
// free. The step list is built once by Initialise (the data file's hero steps, then the steps the
// code defines) and never changes afterwards, so step pointers stay valid. Main thread.
class Tutorial
{
public:
    // Switch for the main menu's tutorial-button animations; nothing sets it.
    static bool REVEAL_TUTORIAL_BUTTONS;
    static constexpr const char* c_stepsFile = "xml/tutorial.xml";

    Tutorial();
    ~Tutorial();

    void Initialise();
    void ShowStep(const char* name, std::function<void()> completion = {});
    void ShowStep(TutorialStep& step, std::function<void()> completion = {});
    void ExecuteStep(TutorialStep& step);
    void ConnectTutorialSteps();
    void Update(float dt);
    void HideTutorial();
    // After the player's account has been synchronised: a step the tutorial still counts as
    // current though nothing of it is on screen any more no longer holds the queue back, as after
    // Initialise. A step on screen keeps its chain and completion.
    void ClearTutorialFlag();
    void CancelRufusPopup();
    void RestoreHighlightedComponent();
    static bool IsComponentHighLighted();
    // The hero's pop-up is on screen (also while it slides in or out).
    static bool IsRufusPopupUp();
    bool HasCompleted() const;
    void AddExtraData(const std::string& line);

    // The screen's triggers and the dialog's buttons.
    void OnDismissRufusPopup(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnRufusPopupDismissed(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnYesPressed(Plinth::Component* pressed, bool& handled);
    void FinishStep(Plinth::Component* pressed, bool& handled);
    // The menu's call before the settings open.
    void FinishStep();
    // The press handler of a lit component that is no push button (whose press the highlight
    // cannot hear) ends the step lighting it; a press while it is not lit, or while another step
    // has the screen, ends nothing.
    static void FinishStepHighlighting(const char* path);

    // The steps' own actions and Yes callables.
    void PulseGems();
    void DroidsCollected();
    // The armour prize's page opens as the hero's word on it is tapped away.
    void UnlockArmor();
    void OnYesBuyWeaponPressed();
    void OnOKWeaponBought();
    void OnMedalQuitQuit();
    void OnAccountUpdateOK() {}
    void PostVideoRevive();

    // The play screen's hints as it opens for an event run: the first event's "evt_play", the
    // hand-over once the fifth event is open (once a save), the events' own warnings (some once a
    // launch) and the forced weapon's introduction (once a launch for each event).
    void DoTutorialPlayScreen();
    // The lesson of the run about to start, for the first two events: the controls, then the coins.
    void DoTutorialInGame();
    // The menu's lesson as the player's progress stands, given the medal held before the run just
    // left and the one it earned (0 none, 1 bronze ... 3 gold); forced by the settings' closing,
    // the first lesson shows whatever covers the menu.
    void DoTutorialMainScreen(int medalTier, int medalAwarded, bool force);

    // The step of that name, or null.
    TutorialStep* FindStep(const char* name);
    TutorialStep* GetCurrentStep() const { return m_currentStep; }
    const std::list<TutorialStep*>& GetPendingSteps() const { return m_pendingSteps; }
    const std::list<TutorialStep>& GetSteps() const { return m_steps; }
    const std::string& GetHighlightedPath() const { return m_highlightedPath; }
    // Whether the hero's words that start with the step of that name were tapped through to
    // their last in this launch (not cut short by the settings or a hide).
    bool WasReadThrough(const char* first) const;
    bool IsInitialised() const { return m_initialised; }

    // The placeholders "[STR0]" to "[STR5]", written by callers before they show a step, and the
    // further tokens ("[TUT_COIN_GOAL]", "[WEAPONNAME]").
    std::string m_replaceStrings[6];
    std::map<std::string, std::string> m_tokens;

    // The text of a string-table key: "*" and the key when the table has none. The running
    // interface's default table unless a caller (a test) gives its own.
    using Translator = std::function<std::string(const std::string& key)>;
    void SetTranslator(Translator translator) { m_translate = std::move(translator); }
    std::string Translate(const std::string& key) const;

    // The texts a step shows, with its placeholders replaced: the first occurrence of each.
    static void ReplaceFirst(std::string& text, const std::string& key, const std::string& value);
    // The page digit of a highlight path on the events' pages; -1 when the path names none.
    static int HighlightPage(const std::string& path);

private:
    // The data file's hero steps, appended to the list; false (logged once) when it does not read.
    bool LoadStepsFile();
    void AddCodeSteps();
    bool SettingsOpen();
    void ShowHeroPopup(const TutorialStep& step, const std::string& text);
    // False when the step waits behind the play screen's settings panel.
    bool ShowDialog(const TutorialStep& step, const std::string& text, const std::string& title);
    void BindDialogButton(UIComponentPath& path, bool plain);
    // False when the step's path lights nothing.
    bool Highlight(const TutorialStep& step);
    void SetDescendantLayer(Plinth::Component& component, const char* id, int layer);
    // The step that follows one tapped past, shown as the same lesson going on.
    void ShowNextStep(const TutorialStep& step);

    std::list<TutorialStep> m_steps;
    std::string m_highlightedPath;
    TutorialStep* m_currentStep = nullptr;
    std::vector<std::string> m_extraLines;
    std::list<TutorialStep*> m_pendingSteps;
    // What the play screen's hints have shown in this launch.
    bool m_shownPowerUps = false;
    bool m_shownLostVampires = false;
    bool m_shownApocalypse = false;
    bool m_shownWinter = false;
    bool m_shownNoEnergy = false;
    std::vector<std::string> m_forcedWeaponEvents;
    // The first step of the lesson on screen, and the lessons read to their end in this launch.
    std::string m_chainHead;
    bool m_chaining = false;
    std::vector<std::string> m_readThrough;
    Translator m_translate;
    bool m_initialised = false;
};
