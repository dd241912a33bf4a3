// The built program over a copy of the built content with one thing broken at a time, as a player
// who edits or loses a file would meet it. What the program needs and cannot read is named in the
// log with the reason, each file once; content the game cannot run without stops start-up with
// status 1; a texture that cannot be had is drawn as the magenta placeholder; a sound that cannot be
// had plays as silence; an option's file that cannot be read or written fails the run.

#include "engine/platform/linux/frame_capture.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The copy links every file of the built content, so making one costs no copying; a damaged file
// is unlinked and written anew, never written through its link.
void LinkCopy(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from))
    {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else
            fs::create_symlink(entry.path(), target);
    }
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Replace(const fs::path& path, const std::string& bytes)
{
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes no reader takes for anything, the same every run.
std::string Garbage(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 0x2545F491u;
    for (char& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Elements nested far deeper than any parser that recurses survives.
std::string Nested(const std::string& open, const std::string& element, const std::string& close)
{
    std::string text = open;
    for (int i = 0; i < 200000; ++i)
        text += "<" + element + ">";
    for (int i = 0; i < 200000; ++i)
        text += "</" + element + ">";
    return text + close;
}

// The content's files under a folder whose names hold a part, as paths from the bundle.
std::vector<std::string> FilesLike(const fs::path& bundle, const char* folder, const char* part)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(bundle / folder))
    {
        if (entry.path().filename().string().find(part) != std::string::npos)
            names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
    return names;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The pixels of a saved frame that are the placeholder's magenta.
size_t MagentaPixels(const fs::path& png, std::string& error)
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!Plinth::Linux::ReadPngRGBA(png.string(), pixels, width, height, &error))
        return 0;
    size_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] > 200;
    return count;
}

using Lines = std::vector<std::string>;
using Step = std::function<Lines(const fs::path& bundle, const fs::path& folder)>;

struct Row
{
    const char* name;
    // Breaks the copy (or leaves it) and answers the log lines that must each appear exactly once.
    Step damage;
    // Program options; a "--bundle" here replaces the copy.
    Step options = nullptr;
    int status = 0;
    // Lines of the log starting so must all differ, and there is at least one.
    const char* eachOnce = nullptr;
    // Texts no line may hold.
    Lines absent = {};
    // Whether the frame shows the placeholder.
    bool placeholder = false;
};

const std::string c_deep = " is refused: its elements nest deeper than 256\n";

const Row c_rows[] = {
    {.name = "nothing broken",
     .damage = [](const fs::path&, const fs::path&) { return Lines{}; },
     .absent = {"cannot be", "refused", "placeholder", "start-up stopped"}},

    // Textures: each missing or damaged file logged once and drawn as the placeholder.
    {.name = "the far backgrounds missing",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Lines lines;
         for (const std::string& name : FilesLike(bundle, "textures", "farbg"))
         {
             fs::remove(bundle / name);
             lines.push_back("Texture " + name +
                             " cannot be loaded (no such file); a placeholder is drawn\n");
         }
         return lines;
     },
     .placeholder = true},
    {.name = "the middle backgrounds truncated",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Lines lines;
         for (const std::string& name : FilesLike(bundle, "textures", "midbg"))
         {
             const std::string bytes = Read(bundle / name);
             Replace(bundle / name, bytes.substr(0, bytes.size() / 2));
             lines.push_back("Texture " + name + " cannot be loaded (its data is damaged");
         }
         return lines;
     },
     .placeholder = true},
    {.name = "the hero's textures garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Lines lines;
         for (const std::string& name : FilesLike(bundle, "textures", "rufus_"))
         {
             Replace(bundle / name, Garbage(4096));
             lines.push_back("Texture " + name + " cannot be loaded (its data is damaged");
         }
         return lines;
     },
     .placeholder = true},
    {.name = "the characters file missing",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         fs::remove(bundle / "xml/characters.xml");
         return Lines{"Characters: cannot read xml/characters.xml (no such file)\n"};
     },
     .placeholder = true},

    // Content the game cannot work without: start-up stops and says what.
    {.name = "two of the display's shaders garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "shaders/gles2/gles1_vertex_unlit.fs", "garbage {{\n");
         Replace(bundle / "shaders/gles2/gles1_vertex_simple2d.vs", Garbage(300));
         return Lines{"Shader shaders/gles2/gles1_vertex_unlit.fs does not compile: ",
                      "Shader shaders/gles2/gles1_vertex_simple2d.vs does not compile: ",
                      "grave-runner: start-up stopped: the shader shaders/gles2/gles1_vertex_unlit.fs does "
                      "not compile: "};
     },
     .status = 1},
    {.name = "an interface effect's shader garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "shaders/gles2/addColour.fs", "void main() { gl_FragColor = ; }\n");
         return Lines{
             "grave-runner: start-up stopped: the shader shaders/gles2/addColour.fs does not compile: "};
     },
     .status = 1},
    {.name = "the input map missing",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         fs::remove(bundle / "xml/Input.txt");
         return Lines{"grave-runner: start-up stopped: the input map xml/Input.txt cannot be loaded (no such "
                      "file)\n"};
     },
     .status = 1},
    {.name = "the online provider's offline objects with a byte flipped",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         const fs::path objects = bundle / "aerie/cloudObjects.offline";
         std::string bytes = Read(objects);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
         Replace(objects, bytes);
         const std::string refused =
             "the offline static data " + (bundle / "aerie").string() + "/cloudObjects.offline is refused: ";
         return Lines{"Provider_Aerie: " + refused, "grave-runner: start-up stopped: " + refused};
     },
     .status = 1},

    // Sounds: each logged once, the run goes on in silence.
    {.name = "a song and an effect garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "sound/music_menu.ogg", Garbage(5000));
         Replace(bundle / "sound/Player_jump.ogg", "OggS");
         const std::string damaged = " cannot be played (its data is damaged or not Ogg Vorbis); it plays as "
                                     "silence\n";
         return Lines{"Sound sound/music_menu.ogg" + damaged, "Sound sound/Player_jump.ogg" + damaged};
     }},
    {.name = "every sound removed",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         for (const std::string& name : FilesLike(bundle, "sound", ".ogg"))
             fs::remove(bundle / name);
         return Lines{"Sound sound/music_menu.ogg cannot be played (no such file); it plays as silence\n"};
     },
     .eachOnce = "Sound sound/"},

    // The content's default profile: the build packs it into the shipped offline set, which holds the
    // starting state, and the program no longer reads it, so neither damage reaches a run.
    {.name = "the content's player profile garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "xml/player_profile.json", "{\"attributes\": {\"characterIndex\": ");
         return Lines{};
     },
     .absent = {"is not a profile"}},
    {.name = "the content's player profile of the wrong types",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "xml/player_profile.json",
                 R"({"attributes": [0], "balances": {"coins": "many", "energy": 6000},)"
                 R"( "highestUnlockedLevel": 1.5})");
         return Lines{};
     },
     .absent = {"is not a profile"}},

    // The analytics mapping: a file that does not parse leaves the game without analytics lines, named
    // once in the log, and the run plays on.
    {.name = "the analytics mapping garbage",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "xml/Services/Provider_Kontagent.xml", "<provider><IAnalyticsService><event trigger=");
         return Lines{"Analytics: xml/Services/Provider_Kontagent.xml cannot be read or has no "
                      "IAnalyticsService element; no analytics mapping\n"};
     }},

    // Options naming files the program cannot use fail the run.
    {.name = "a run profile that cannot be read",
     .damage =
         [](const fs::path&, const fs::path& folder)
     {
         return Lines{"grave-runner: the player profile " + (folder / "absent.json").string() +
                      " cannot be read (No such file or directory)\n"};
     },
     .options =
         [](const fs::path&, const fs::path& folder) {
             return Lines{"--run-profile", (folder / "absent.json").string()};
         },
     .status = 1},
    {.name = "a sound recording that cannot be written",
     .damage =
         [](const fs::path&, const fs::path& folder)
     {
         return Lines{"grave-runner: the sound output cannot be recorded to " +
                      (folder / "absent/out.wav").string() + ": No such file or directory\n"};
     },
     .options =
         [](const fs::path&, const fs::path& folder) {
             return Lines{"--audio-wav", (folder / "absent/out.wav").string()};
         },
     .status = 1},
    {.name = "a content folder that does not exist",
     .damage =
         [](const fs::path&, const fs::path& folder)
     {
         return Lines{"grave-runner: start-up stopped: the content folder \"" + (folder / "absent").string() +
                      "\" does not exist\n"};
     },
     .options =
         [](const fs::path&, const fs::path& folder) {
             return Lines{"--bundle", (folder / "absent").string()};
         },
     .status = 1,
     .absent = {"assets.zip", "weapons.xml"}},
    {.name = "a content folder that is a file",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         return Lines{"grave-runner: start-up stopped: the content folder \"" +
                      (bundle / "xml/weapons.xml").string() + "\" is not a folder\n"};
     },
     .options =
         [](const fs::path& bundle, const fs::path&) {
             return Lines{"--bundle", (bundle / "xml/weapons.xml").string()};
         },
     .status = 1,
     .absent = {"assets.zip", "cannot be loaded"}},

    // The interface's files nested too deep for the parser: refused unparsed, named.
    {.name = "the interface's project nested 200 000 deep",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         Replace(bundle / "SkuLayout.xml", Nested("<lattice>", "projectinfo", "</lattice>"));
         return Lines{"UI: the project configuration SkuLayout.xml" + c_deep};
     }},
    {.name = "the interface's component types, a style and a style set nested 200 000 deep",
     .damage =
         [](const fs::path& bundle, const fs::path&)
     {
         const std::string definition =
             Nested("<componentDefinition>", "propertyDefinition", "</componentDefinition>");
         Replace(bundle / "ui/components/component.xml", definition);
         Replace(bundle / "ui/components/componentvisual.xml", definition);
         Replace(bundle / "ui/styles/DemoButton.uistyle", Nested("<component>", "component", "</component>"));
         Replace(bundle / "ui/styles/Demo.lss", Nested("<styles>", "component", "</styles>"));
         return Lines{"UI: the component definition ui/components/component.xml" + c_deep,
                      "UI: the component definition ui/components/componentvisual.xml" + c_deep,
                      "UI: the style file ui/styles/DemoButton.uistyle" + c_deep,
                      "UI: the style file ui/styles/Demo.lss" + c_deep};
     },
     // The interface's demonstration is what reads them.
     .options = [](const fs::path&, const fs::path&) { return Lines{"--ui-demo"}; }},
};

class ContentDamage : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        char folderTemplate[] = "/tmp/grave_runner_damage_XXXXXX";
        const char* made = mkdtemp(folderTemplate);
        ASSERT_NE(made, nullptr);
        m_folder = made;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path m_folder;
};

TEST_P(ContentDamage, IsNamedInTheLogAndEndsTheRunAsItShould)
{
    const Row& row = c_rows[GetParam()];
    SCOPED_TRACE(row.name);
    const fs::path bundle = m_folder / "content";
    LinkCopy(GRAVE_RUNNER_CONTENT_DIR, bundle);
    const Lines expected = row.damage(bundle, m_folder);

    const fs::path frame = m_folder / "frame.png";
    // The runs' content is what is damaged: they start at once, without the splash and the menu.
    Lines arguments = {GRAVE_RUNNER_PROGRAM, "--headless",
                       "--classic-runs",
                       "--frames",           "120",
                       "--frame-interval",   "0.016666",
                       "--save-frame",       "100:" + frame.string(),
                       "--documents",        (m_folder / "documents").string(),
                       "--caches",           (m_folder / "caches").string()};
    Lines options = row.options ? row.options(bundle, m_folder) : Lines{};
    bool bundleGiven = false;
    for (const std::string& option : options)
        bundleGiven = bundleGiven || option == "--bundle";
    if (!bundleGiven)
        options.insert(options.begin(), {"--bundle", bundle.string()});
    arguments.insert(arguments.end(), options.begin(), options.end());
    const fs::path logPath = m_folder / "log.txt";
    const int status = RunProgram(arguments, nullptr, logPath.c_str());
    // The sound library's own probing of devices is not the program's.
    std::string log;
    {
        std::istringstream lines(Read(logPath));
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("ALSA lib", 0) != 0 && line.rfind("AL lib", 0) != 0)
                log += line + "\n";
        }
    }

    EXPECT_EQ(status, row.status) << log;
    for (const std::string& line : expected)
        EXPECT_EQ(Count(log, line), 1u) << "once in the log: " << line << "\n" << log;
    for (const std::string& text : row.absent)
        EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    if (row.eachOnce != nullptr)
    {
        std::map<std::string, int> seen;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind(row.eachOnce, 0) == 0)
                ++seen[line];
        }
        EXPECT_FALSE(seen.empty()) << log;
        for (const auto& [line, times] : seen)
            EXPECT_EQ(times, 1) << line;
    }
    if (row.status == 0)
    {
        std::string error;
        const size_t magenta = MagentaPixels(frame, error);
        EXPECT_TRUE(error.empty()) << error;
        // The hero alone covers some hundreds of pixels; the content itself has none of that colour.
        if (row.placeholder)
        {
            EXPECT_GT(magenta, 200u);
        }
        else
        {
            EXPECT_LT(magenta, 20u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ContentDamage, ::testing::Range<size_t>(0, std::size(c_rows)),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         {
                             std::string name;
                             for (const char* c = c_rows[info.param].name; *c != '\0'; ++c)
                             {
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                                 else if (!name.empty() && name.back() != '_')
                                     name += '_';
                             }
                             return name;
                         });
} // namespace
