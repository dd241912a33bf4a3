// Holds every quoted include of the engine, the online client, the game and the tools to the
// library graph: a file may include headers of its own library and of the libraries below it, and
// nothing else. A call that has to go up goes through an interface the lower library declares.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Library
{
    const char* folder;
    // The folders of the libraries below it that its files may include.
    std::vector<const char*> below;
    // What its tests may include besides: a library whose tests drive it through the program's own
    // start-up names the library of the object that starts it.
    std::vector<const char*> testsAlsoUse = {};
};

const std::vector<const char*> c_engineBelowShell = {
    "engine/core",   "engine/platform/linux", "engine/platform", "engine/platform/particles",
    "engine/image",  "engine/render",         "engine/resources",
    // The platform kits stand on the platform alone: what lies above it may call them.
    "engine/platform/kits/sandbox", "engine/platform/kits/defaults", "engine/platform/kits/store",
    "engine/platform/kits/location", "engine/platform/kits/views",
    "engine/platform/kits/ads",
    "engine/platform/kits/notifications",
    "engine/platform/kits/social",
    "engine/platform/kits/gamekit",
    "engine/platform/kits/signin",
};

std::vector<const char*> With(std::vector<const char*> folders, std::initializer_list<const char*> more)
{
    folders.insert(folders.end(), more);
    return folders;
}

// Lowest first, as the build's library dependencies run.
const std::vector<Library>& Graph()
{
    static const std::vector<Library> s_graph = {
        {"engine/core", {}},
        {"engine/platform/linux", {"engine/core"}},
        {"engine/platform", {"engine/platform/linux", "engine/core"}},
        {"engine/platform/particles", {"engine/core"}},
        // The platform kits: what the providers call of frameworks this platform lacks, each over
        // the sandbox's shared parts.
        {"engine/platform/kits/sandbox", {"engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/defaults",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/store",
         {"engine/platform/kits/defaults", "engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux",
          "engine/core"}},
        {"engine/platform/kits/location",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/views",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/ads",
         {"engine/platform/kits/views", "engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux",
          "engine/core"}},
        {"engine/platform/kits/notifications",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/social",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/gamekit",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/platform/kits/signin",
         {"engine/platform/kits/sandbox", "engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/image", {"engine/core"}},
        {"engine/render",
         {"engine/image", "engine/platform", "engine/platform/linux", "engine/platform/particles", "engine/core"}},
        {"engine/resources",
         {"engine/render", "engine/image", "engine/platform", "engine/platform/linux", "engine/platform/particles",
          "engine/core"}},
        {"engine/audio", {"engine/platform", "engine/platform/linux", "engine/core"}},
        {"engine/ui/core", With(c_engineBelowShell, {"engine/audio"})},
        // The bundles stand on the entity model, the sound manager and the 3D path.
        {"engine/bundles", With(c_engineBelowShell, {"engine/audio", "engine/ui/core"})},
        {"engine/ui/animation", With(c_engineBelowShell, {"engine/audio", "engine/ui/core"})},
        // The modifiers stand on the entity model and the easing curves.
        {"engine/ui/animation/modifiers",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/ui/animation"})},
        {"engine/ui/definitions", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/ui/animation",
                                                            "engine/ui/animation/modifiers"})},
        {"engine/ui/widgets", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/ui/animation",
                                                        "engine/ui/animation/modifiers", "engine/ui/definitions"})},
        // The service framework: providers, services, aggregates, their configuration and the users.
        {"engine/services", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                      "engine/ui/animation", "engine/ui/animation/modifiers",
                                                      "engine/ui/definitions", "engine/ui/widgets"})},
        // The platform's providers, over the framework and the kits.
        {"engine/services/providers/apple",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/twitter",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/gamecenter",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/admediation",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/chartboost",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/kontagent",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/localnotify",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/services/providers/mopub",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services"})},
        {"engine/shell", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                   "engine/ui/animation", "engine/ui/animation/modifiers",
                                                   "engine/ui/definitions", "engine/ui/widgets",
                                                   "engine/services", "engine/services/providers/apple"})},
        // The online service's client knows no engine type.
        {"online/client/core", {}},
        {"online/client/crypto", {"online/client/core"}},
        {"online/client/json", {"online/client/core", "online/client/crypto"}},
        // The machine as the client sees it: files, requests, device facts; key-store values are texts.
        {"online/client/platform", {"online/client/core", "online/client/json"}},
        // The client proper: its sub-systems call each other and the client, so they are one library.
        {"online/client", {"online/client/core", "online/client/crypto", "online/client/json", "online/client/platform"}},
        {"online/adapters", {"online/client/json", "online/client/core", "online/client/crypto", "engine/core"}},
        // The client's platform on this machine, over the engine's HTTP transport, key store and device table.
        {"online/adapters/platform", {"engine/core", "engine/platform", "engine/platform/linux", "online/client/core",
                                      "online/client/platform", "online/client/json"}},
        // The local provider: the service framework's interfaces kept on the device in the client's JSON.
        {"online/adapters/local", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                            "engine/ui/animation", "engine/ui/animation/modifiers",
                                                            "engine/ui/definitions", "engine/ui/widgets",
                                                            "engine/services", "online/adapters", "online/client/json",
                                                            "online/client/core", "online/client/crypto"})},
        // The online provider: the client hosted by the service framework, over its platform here.
        {"online/adapters/aerie", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                            "engine/ui/animation", "engine/ui/animation/modifiers",
                                                            "engine/ui/definitions", "engine/ui/widgets",
                                                            "engine/services", "online/adapters",
                                                            "online/adapters/platform", "online/adapters/local",
                                                            "online/client", "online/client/json",
                                                            "online/client/core", "online/client/crypto",
                                                            "online/client/platform"}),
         // Its store's tests pay through the platform's purchase service and its sandbox store.
         {"engine/services/providers/apple"}},
        // The Facebook provider's sign-in derives from the online provider's.
        {"engine/services/providers/facebook",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services", "online/adapters", "online/adapters/platform",
                                   "online/adapters/local", "online/adapters/aerie", "online/client",
                                   "online/client/json", "online/client/core", "online/client/crypto",
                                   "online/client/platform"})},
        // So does the Google provider's.
        {"engine/services/providers/google",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services", "online/adapters", "online/adapters/platform",
                                   "online/adapters/local", "online/adapters/aerie", "online/client",
                                   "online/client/json", "online/client/core", "online/client/crypto",
                                   "online/client/platform"}),
         // Its sign-in page's tests show the page in the platform's web-view service.
         {"engine/services/providers/apple"}},
        {"game/core", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                "engine/ui/animation", "engine/ui/animation/modifiers",
                                                "engine/ui/definitions", "engine/ui/widgets", "engine/services", "engine/shell"})},
        // The economy stands on the game's foundations, below the run, which calls it directly.
        {"game/economy", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                   "engine/ui/animation", "engine/ui/animation/modifiers",
                                                   "engine/ui/definitions", "engine/ui/widgets", "engine/services", "engine/shell",
                                                   "game/core"}),
         // Its tests run the player's progress over the local provider.
         {"online/adapters/local", "online/adapters", "online/client/json", "online/client/core",
          "online/client/crypto",
          // and the shipped analytics mapping over the Kontagent provider.
          "engine/services/providers/kontagent"}},
        // The run (the level, the play state and, in game/run/actors, the actors) is one library: its
        // parts call each other directly. Its tests that play a real run start it the way the
        // program does, through the game object.
        {"game/run",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services", "engine/shell", "game/core", "game/economy"}),
         {"game/flow"}},
        // The game object: start-up, the frame, pause and quit, over the run and the economy.
        {"game/flow", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                                "engine/ui/animation", "engine/ui/animation/modifiers",
                                                "engine/ui/definitions", "engine/ui/widgets", "engine/services", "engine/shell",
                                                "game/core", "game/economy", "game/run"}),
         // Its tests give the game object a settings service of the online client's values, and the
         // local provider the program registers.
         {"online/adapters", "online/adapters/local", "online/client/json"}},
        // The screens stand on the run, whose actors their anchors place, and the economy; the game
        // object reaches them only through the foundations' screens interface.
        {"game/screens",
         With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles", "engine/ui/animation",
                                   "engine/ui/animation/modifiers", "engine/ui/definitions", "engine/ui/widgets",
                                   "engine/services", "engine/shell", "game/core", "game/economy", "game/run"}),
         {"game/flow"}},
        {"game", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/bundles",
                                           "engine/ui/animation", "engine/ui/animation/modifiers",
                                           "engine/ui/definitions", "engine/ui/widgets", "engine/services",
                                           "engine/services/providers/apple", "engine/services/providers/twitter",
                                           "engine/services/providers/admediation", "engine/services/providers/mopub",
                                           "engine/services/providers/chartboost", "engine/services/providers/kontagent",
                                           "engine/services/providers/localnotify",
                                           "engine/services/providers/facebook",
                                           "engine/services/providers/google",
                                           "engine/services/providers/gamecenter",
                                           "engine/shell", "game/core", "game/economy", "game/run", "game/flow", "game/screens", "online/adapters",
                                           "online/adapters/local", "online/adapters/aerie", "online/client/json", "online/client/core", "online/client/crypto"})},
        // Tools write engine formats offline: they use the engine below the shell and each other.
        {"tools", With(c_engineBelowShell, {"tools"})},
        {"tools/screen_dump", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/ui/definitions", "tools"})},
        {"tools/screen_compiler", With(c_engineBelowShell, {"engine/audio", "engine/ui/core", "engine/ui/animation",
                                                         "engine/ui/definitions", "tools", "tools/screen_dump"})},
        // Sprite sheets are the game's own format: the packer's output is read back through the game.
        {"tools/sprite_sheet_packer", With(c_engineBelowShell, {"tools", "game/core"})},
        // The writers the content build runs that need nothing of the engine; tests anywhere build
        // their fixtures with them (see IsTest).
        {"tools/asset_packer", {}},
        {"tools/locale_builder", {}},
        {"tools/string_table_compiler", {}},
        {"tools/online_data_tool", {}},
        // The tests' peers stand apart from the code they test: tests anywhere use them (see IsTest).
        {"tests/peers", {}},
        // The loopback online service: the HTTP server and the data tool, nothing of the client.
        {"tests/peers/online", {"tests/peers", "tools/online_data_tool"}},
    };
    return s_graph;
}

// The library a path inside the source tree belongs to: the longest folder it lies in.
const Library* LibraryOf(const std::string& path)
{
    const Library* best = nullptr;
    size_t bestLength = 0;
    for (const Library& library : Graph())
    {
        const std::string folder = std::string(library.folder) + "/";
        if (path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength)
        {
            best = &library;
            bestLength = folder.size();
        }
    }
    return best;
}

bool IsSelfContainedTool(const Library* library)
{
    return library != nullptr && library->below.empty() &&
           std::string(library->folder).compare(0, 6, "tools/") == 0;
}

bool IsTestPeers(const Library* library)
{
    return library != nullptr && std::string(library->folder).rfind("tests/peers", 0) == 0;
}

bool IsTest(const std::string& file)
{
    for (const char* ending : {"_test.cpp", "_bench.cpp", "_fuzz.cpp", "_test_support.h", "_harness.h"})
    {
        const size_t length = std::char_traits<char>::length(ending);
        if (file.size() >= length && file.compare(file.size() - length, length, ending) == 0)
            return true;
    }
    return false;
}

bool IsProjectPath(const std::string& include)
{
    for (const char* root : {"engine/", "online/", "game/", "tools/", "tests/"})
    {
        if (include.compare(0, std::char_traits<char>::length(root), root) == 0)
            return true;
    }
    return false;
}

// The quoted name of an `#include "…"` line; false for any other line.
bool QuotedInclude(const std::string& line, std::string& name)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"')
        return false;
    const size_t end = line.find('"', at + 1);
    if (end == std::string::npos)
        return false;
    name = line.substr(at + 1, end - at - 1);
    return true;
}

// One line per include that breaks the graph: "<file>:<line>: <include>". Sources are searched
// below `root` in the folders the graph names.
std::vector<std::string> FindUpwardIncludes(const fs::path& root)
{
    std::vector<std::string> problems;
    for (const char* top : {"engine", "online", "game", "tools", "tests/peers"})
    {
        if (!fs::is_directory(root / top))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
        {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const Library* library = LibraryOf(file);
            std::ifstream in(entry.path());
            std::string line;
            for (unsigned number = 1; std::getline(in, line); ++number)
            {
                std::string include;
                if (!QuotedInclude(line, include))
                    continue;
                const std::string where = file + ":" + std::to_string(number) + ": " + include;
                // A quoted include must name its library: a bare name could hide any folder.
                if (!IsProjectPath(include))
                {
                    problems.push_back(where + " (not a path from the source root)");
                    continue;
                }
                const Library* target = LibraryOf(include);
                if (library == nullptr || target == nullptr)
                {
                    problems.push_back(where + " (outside the library graph)");
                    continue;
                }
                if (target == library || (IsTest(file) && (IsSelfContainedTool(target) || IsTestPeers(target))))
                    continue;
                // A self-contained writer's tests read back what it wrote through the engine.
                const std::vector<const char*>& allowed =
                    IsTest(file) && IsSelfContainedTool(library) ? c_engineBelowShell : library->below;
                const auto names = [&](const char* folder) { return target->folder == std::string(folder); };
                const bool below = std::any_of(allowed.begin(), allowed.end(), names) ||
                                   (IsTest(file) && std::any_of(library->testsAlsoUse.begin(),
                                                                library->testsAlsoUse.end(), names));
                if (!below)
                    problems.push_back(where + " (" + library->folder + " may not include " + target->folder + ")");
            }
        }
    }
    std::sort(problems.begin(), problems.end());
    return problems;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}
} // namespace

TEST(Layering, EveryIncludeGoesDownTheLibraryGraph)
{
    const std::vector<std::string> problems = FindUpwardIncludes(PLINTH_SOURCE_DIR);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The checker itself, on a small tree with one include of each kind.
TEST(Layering, PlantedIncludesThatGoUpOrOutAreReported)
{
    const fs::path root = fs::temp_directory_path() / ("layering-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "engine/image/pixels.cpp", "#include \"engine/image/pixels.h\"\n#include \"engine/core/file.h\"\n"
                                            "  #  include \"engine/render/texture.h\"\n#include <GLES2/gl2.h>\n");
    Write(root / "engine/render/draw.cpp", "#include \"engine/image/pixels.h\"\n#include \"engine/shell/plinth_game.h\"\n");
    Write(root / "engine/shell/start.cpp", "#include \"engine/render/texture.h\"\n#include \"game/game.h\"\n");
    Write(root / "online/client/json/reader.cpp",
          "#include \"online/client/core/text.h\"\n#include \"engine/core/string_hash.h\"\n");
    Write(root / "tools/packer/packer.cpp", "#include \"engine/resources/font.h\"\n#include \"pixels.h\"\n"
                                            "// #include \"engine/shell/plinth_game.h\" is only a comment\n");
    // A test may build its fixtures with a writer that needs nothing of the engine; its source may not.
    Write(root / "engine/core/zip_test.cpp", "#include \"tools/asset_packer/asset_packer.h\"\n");
    Write(root / "engine/core/zip.cpp", "#include \"tools/asset_packer/asset_packer.h\"\n");
    Write(root / "tools/asset_packer/asset_packer.cpp", "#include \"engine/core/file.h\"\n");
    Write(root / "tools/asset_packer/asset_packer_test.cpp", "#include \"engine/core/file.h\"\n");
    // The online peer and its tests may not reach into the client they serve.
    Write(root / "tests/peers/online/online_peer.cpp",
          "#include \"tests/peers/http_peer.h\"\n#include \"online/client/json/json_value.h\"\n");
    Write(root / "tests/peers/online/online_peer_test.cpp", "#include \"online/client/core/clock.h\"\n");
    Write(root / "online/client/json/value_test.cpp", "#include \"tests/peers/online/online_peer.h\"\n");
    const std::vector<std::string> expected = {
        "engine/core/zip.cpp:1: tools/asset_packer/asset_packer.h (engine/core may not include tools/asset_packer)",
        "engine/image/pixels.cpp:3: engine/render/texture.h (engine/image may not include engine/render)",
        "engine/render/draw.cpp:2: engine/shell/plinth_game.h (engine/render may not include engine/shell)",
        "engine/shell/start.cpp:2: game/game.h (engine/shell may not include game)",
        "online/client/json/reader.cpp:2: engine/core/string_hash.h (online/client/json may not include engine/core)",
        "tests/peers/online/online_peer.cpp:2: online/client/json/json_value.h (tests/peers/online may not include "
        "online/client/json)",
        "tests/peers/online/online_peer_test.cpp:1: online/client/core/clock.h (tests/peers/online may not include "
        "online/client/core)",
        "tools/asset_packer/asset_packer.cpp:1: engine/core/file.h (tools/asset_packer may not include engine/core)",
        "tools/packer/packer.cpp:2: pixels.h (not a path from the source root)",
    };
    EXPECT_EQ(Joined(FindUpwardIncludes(root)), Joined(expected));
    fs::remove_all(root);
}
