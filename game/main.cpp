// The program: the game object, run by the application shell.

#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/render/draw_state_record.h"
#include "engine/services/providers/kontagent/analytics_service_kontagent.h"
#include "engine/shell/run_game.h"
#include "game/classic_runs.h"
#include "game/grave_runner_game.h"
#include "game/road_trace.h"
#include "game/screens/main_menu.h"
#include "online/adapters/aerie/provider_aerie.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Handed to RunGame as the last argument of main. The parsing below does not read this text, so an
// option added to or removed from the chain in main has to be changed here by hand as well.
// --frame-interval is mentioned but not described, because main passes it on to the shell.
const char c_developerUsage[] =
    "Developer options:\n"
    "  --ui-demo              show the interface's demonstration menu instead of the game\n"
    "  --demo-scene           show the engine's demo scene instead of the game\n"
    "  --no-demo-scene        show neither the game nor a demonstration\n"
    "  --splash               the game from its start-up splash cards (as without an option)\n"
    "  --classic-runs         classic runs back to back, without the splash and the menu\n"
    "  --classic-run          one scripted classic run, then exit (at a fixed frame interval of\n"
    "                         1/60 s unless --frame-interval says otherwise)\n"
    "  --run-profile FILE     the player profile the game starts from (JSON), in every mode\n"
    "  --run-touches FILE     touches by game frame in the runs: lines \"FRAME left|right [FRAMES]\"\n"
    "                         (with \"start FRAME\" for the classic runs); alone it plays the classic\n"
    "                         runs, with --splash the road's runs\n"
    "  --run-trace FILE       write the runs' trace: a line per frame and per event; alone it plays\n"
    "                         the classic runs, with --splash it traces the road's runs\n"
    "  --screen-trace FILE    write the screens' trace as it goes: a line \"FRAME KIND NAME\" per\n"
    "                         screen shown or removed, trigger fired, game script callback\n"
    "                         answered, game-state switch, fade and tutorial step shown\n"
    "  --debug-callbacks      let screen scripts unlock and lock events and play rewards\n"
    "  --check-draw-states    log each draw in a GL state the loading warm-up did not draw (\"Drew a\n"
    "                         state the loading warm-up missed\"); every draw reads its state back\n"
    "  --no-menu-lessons      the menu without the tutorial's lessons (the hero's pop-ups and the\n"
    "                         lit events), for a road through the menu that taps something else\n"
    "  --platform-sandbox FILE what the platform's sandboxes answer: JSON, a member per kit\n"
    "                         (\"device\", \"store\", \"ads\", \"gamekit\", \"social\", \"signin\",\n"
    "                         \"views\", \"location\", \"notifications\")\n"
    "  --legacy-state 3|4|5   once the menu shows, enter the older end screen (3), credits (4) or\n"
    "                         statistics (5) as the menu would\n"
    "  --universe URL         the online service's universe for this run, over the build's and the\n"
    "                         remote configuration's (https, or http to 127.0.0.0/8; anything else\n"
    "                         keeps the game offline)\n"
    "  --analytics-uri URL    the analytics service's base URI for this run, until the remote\n"
    "                         configuration names one (https, or http to 127.0.0.0/8)\n"
    "  --analytics-key KEY    the analytics service's API key for this run\n";

// "--name value" or "--name=value"; true when argument i is the option, with its value taken.
bool TakeValue(int argc, char** argv, int& i, const char* name, std::string& value, bool& missing)
{
    const size_t length = std::strlen(name);
    // Compares only the first characters, so the character after them decides. With the name
    // "--run-trace", the argument "--run-traces" passes this test but has an 's' at position 11,
    // neither '=' nor the end, and is refused below.
    if (std::strncmp(argv[i], name, length) != 0)
        return false;
    if (argv[i][length] == '=')
    {
        // "--name=" leaves an empty string here, which the last test counts as missing.
        value = argv[i] + length + 1;
    }
    else if (argv[i][length] == '\0')
    {
        // The option is the last argument: i stays on it and value keeps what it had.
        if (i + 1 >= argc)
        {
            missing = true;
            return true;
        }
        // Moves the caller's loop index too, so the value is not looked at again as an option.
        // Whatever follows is taken: "--run-trace --splash" names a file "--splash" and does not
        // choose the road.
        value = argv[++i];
    }
    else
    {
        return false;
    }
    missing = missing || value.empty();
    // True even when the value is missing: the argument was recognised, so the caller reports it
    // instead of letting it fall through to the shell.
    return true;
}
} // namespace

// Sorts the arguments into the program's own and the shell's, settles what to show, hands the
// settings to the classes that use them and only then starts the shell. The exit code is 2 for a
// wrong use of the options or a screen trace that cannot be made, 1 for a platform sandbox file
// that is refused, and otherwise what RunGame returns.
int main(int argc, char** argv)
{
    // The developer options are the program's own; the shell is given the rest.
    std::vector<char*> kept;
    // Filled piece by piece in the loop and handed over once, after the mode is settled, since its
    // road field depends on the mode.
    ClassicRuns::Options runs;
    // The last of the options that choose what the program shows; without one, the road, unless
    // the runs' touches or trace ask for the classic runs.
    const char* modeOption = nullptr;
    Demonstration mode = Demonstration::Road;
    // Each mode option goes through here, so the last one wins completely. Clearing once matters
    // for "--classic-run --splash": without it the road would keep the single-run setting and get
    // the fixed frame interval.
    const auto choose = [&](Demonstration chosen, const char* option)
    {
        mode = chosen;
        // Serves twice: null means that no mode was asked for, and otherwise it is the name shown
        // in the error about runs. It points at string literals, so it stays valid after the loop.
        modeOption = option;
        runs.once = false;
    };
    // Only remembers that the option was seen, so that main does not add its own interval; the
    // shell reads the value.
    bool frameIntervalGiven = false;
    std::string screenTracePath;
    std::string legacyState;
    std::string sandboxPath;
    std::string universe;
    std::string analyticsUri;
    std::string analyticsKey;
    bool analyticsGiven = false;
    for (int i = 0; i < argc; ++i)
    {
        // The program's name stays first, so the shell gets an argument list of the usual shape.
        if (i == 0)
        {
            kept.push_back(argv[i]);
            continue;
        }
        // Starts afresh for each argument, because TakeValue only ever raises it.
        bool missing = false;
        // The options without a value are compared whole, which keeps "--classic-run" and
        // "--classic-runs" apart; a prefix test would take one for the other.
        if (std::strcmp(argv[i], "--demo-scene") == 0)
            choose(Demonstration::EngineScene, "--demo-scene");
        else if (std::strcmp(argv[i], "--no-demo-scene") == 0)
            choose(Demonstration::None, "--no-demo-scene");
        else if (std::strcmp(argv[i], "--ui-demo") == 0)
            choose(Demonstration::UserInterface, "--ui-demo");
        else if (std::strcmp(argv[i], "--splash") == 0)
            choose(Demonstration::Road, "--splash");
        else if (std::strcmp(argv[i], "--debug-callbacks") == 0)
            MainMenu::debugCallbacks = true;
        else if (std::strcmp(argv[i], "--check-draw-states") == 0)
            Plinth::DrawStateRecord::Get().SetEnabled(true);
        else if (std::strcmp(argv[i], "--no-menu-lessons") == 0)
            MainMenu::menuLessons = false;
        else if (std::strcmp(argv[i], "--classic-runs") == 0)
            choose(Demonstration::ClassicRuns, "--classic-runs");
        else if (std::strcmp(argv[i], "--classic-run") == 0)
        {
            choose(Demonstration::ClassicRuns, "--classic-run");
            // Must follow choose, which clears it.
            runs.once = true;
        }
        else if (TakeValue(argc, argv, i, "--legacy-state", legacyState, missing))
        {
            // Compares the text instead of converting it, so "03" and "3x" are refused along with
            // other numbers.
            if (missing || (legacyState != "3" && legacyState != "4" && legacyState != "5"))
            {
                std::fprintf(stderr, "grave-runner: --legacy-state takes 3, 4 or 5\n");
                return 2;
            }
            // The text is known to be one digit here: '4' - '0' gives 4.
            MainMenu::legacyState = legacyState[0] - '0';
        }
        else if (TakeValue(argc, argv, i, "--platform-sandbox", sandboxPath, missing))
        {
            if (missing)
            {
                std::fprintf(stderr, "grave-runner: %s needs a file\n", argv[i]);
                return 2;
            }
            std::string error;
            // Loaded while the arguments are still being read, so a file that fails ends the
            // program before the later arguments are seen.
            if (!Plinth::Kits::SandboxAnswers::Get().Load(sandboxPath, error))
            {
                std::fprintf(stderr, "grave-runner: the platform sandbox %s cannot be read (%s)\n",
                             sandboxPath.c_str(), error.c_str());
                return 1;
            }
            // The ads kit's answers are checked before the run: a wrong one would quietly fill
            // every request instead of what the file asked for.
            Plinth::Kits::Ads::AdsAnswers ads;
            if (!Plinth::Kits::Ads::ReadAdsAnswers(Plinth::Kits::SandboxAnswers::Get().Member("ads"), ads, error))
            {
                std::fprintf(stderr, "grave-runner: the platform sandbox %s: %s\n", sandboxPath.c_str(),
                             error.c_str());
                return 1;
            }
        }
        else if (TakeValue(argc, argv, i, "--universe", universe, missing))
        {
            if (missing)
            {
                std::fprintf(stderr, "grave-runner: --universe needs a URL\n");
                return 2;
            }
        }
        else if (TakeValue(argc, argv, i, "--analytics-uri", analyticsUri, missing) ||
                 TakeValue(argc, argv, i, "--analytics-key", analyticsKey, missing))
        {
            if (missing)
            {
                std::fprintf(stderr, "grave-runner: %s needs a value\n", argv[i]);
                return 2;
            }
            // One of the two options is enough; the other's string stays empty and is passed on as
            // null further down.
            analyticsGiven = true;
        }
        else if (TakeValue(argc, argv, i, "--screen-trace", screenTracePath, missing))
        {
            if (missing)
            {
                std::fprintf(stderr, "grave-runner: %s needs a file\n", argv[i]);
                return 2;
            }
        }
        else if (TakeValue(argc, argv, i, "--run-profile", runs.profilePath, missing) ||
                 TakeValue(argc, argv, i, "--run-touches", runs.touchesPath, missing) ||
                 TakeValue(argc, argv, i, "--run-trace", runs.tracePath, missing))
        {
            // A value that is present is already stored in runs by TakeValue. The profile goes
            // with every mode, so unlike the touches and the trace it plays no part in the checks
            // after the loop.
            if (missing)
            {
                std::fprintf(stderr, "grave-runner: %s needs a file\n", argv[i]);
                return 2;
            }
        }
        else
        {
            // 16 is the length of "--frame-interval", so both "--frame-interval 0.02" and
            // "--frame-interval=0.02" are noticed. Neither is consumed: a separate "0.02" matches
            // no option on the next turn and is kept as well, right behind its name.
            if (std::strncmp(argv[i], "--frame-interval", 16) == 0)
                frameIntervalGiven = true;
            // An argument unknown here is not an error at this point; it goes to the shell in its
            // original order.
            kept.push_back(argv[i]);
        }
    }
    // Touches and a trace belong to runs: alone they play the classic runs, without the menu; with
    // the road they go to the runs its menu starts; a demonstration has no runs to give them to.
    const bool runOptions = !runs.touchesPath.empty() || !runs.tracePath.empty();
    // "--run-trace t.txt" alone switches to the classic runs, while "--splash --run-trace t.txt"
    // keeps the road, although the mode is Road in both cases before this test. That is why
    // modeOption is asked and not mode.
    if (runOptions && modeOption == nullptr)
        mode = Demonstration::ClassicRuns;
    // modeOption cannot be null inside this branch: without a mode option the test above has just
    // chosen the classic runs. The message may therefore print it.
    if (runOptions && mode != Demonstration::ClassicRuns && mode != Demonstration::Road)
    {
        std::fprintf(stderr, "grave-runner: %s plays no runs: --run-touches and --run-trace go with the road "
                             "(--splash) or the classic runs\n", modeOption);
        return 2;
    }
    // Read from the final mode, after the touches and the trace have had their say.
    runs.road = mode == Demonstration::Road;
    // Has to come before RunGame, which starts the game that shows the choice.
    SetDemonstration(mode);
    // Made before anything else happens, so a trace that cannot be written stops the program with
    // nothing done.
    if (!screenTracePath.empty())
    {
        std::string error;
        // Comes after the checks on the options, so a refused command line does not create the
        // trace file.
        if (!RoadTrace::Open(screenTracePath, error))
        {
            std::fprintf(stderr, "grave-runner: the screen trace %s cannot be made: %s\n", screenTracePath.c_str(),
                         error.c_str());
            return 2;
        }
    }
    // One command, one run: the scripted run's frames do not follow the machine's clock.
    static char frameInterval[] = "--frame-interval=0.016666";
    // An interval given by the user wins over the scripted run's own. The text is a static char
    // array because kept holds char pointers, to which a string literal does not convert.
    if (runs.once && !frameIntervalGiven)
        kept.push_back(frameInterval);
    ClassicRuns::Get().SetOptions(runs);
    // Called with or without the option; without it the string is empty.
    Plinth::Provider_Aerie::SetUniverseOverride(universe);
    // Null stands for the half that was not given. The strings are locals of main and so live
    // until RunGame has returned.
    if (analyticsGiven)
        Plinth::AnalyticsService_Kontagent::SetRunTargets(analyticsUri.empty() ? nullptr : analyticsUri.c_str(),
                                                          analyticsKey.empty() ? nullptr : analyticsKey.c_str());
    // Counted before the closing null is added, as argc does not include it: with two kept
    // arguments count is 2 and kept[2] is null.
    const int count = static_cast<int>(kept.size());
    // May move the vector's storage, so data() is taken only afterwards.
    kept.push_back(nullptr);
    return Plinth::RunGame(ReturnsAnInstanceOfThisPlinthGame(), count, kept.data(), c_developerUsage);
}
