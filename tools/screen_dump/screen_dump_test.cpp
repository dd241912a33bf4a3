/*
 * Pins what the screen dumper prints and reports by comparing its results with fixed expectations.
 * WriteScreenFile turns a RichFile of a chosen version into bytes, and Dump turns those into a
 * text and a message that the tests check. The damage cases start from one good file and overwrite
 * a word or cut the end off, so the expected message follows from one known change. The last test
 * runs the built program on files on disk and holds its output to the same golden text as the
 * first test, so a change of the dump format shows up in both.
 */
#include "tools/screen_dump/screen_dump.h"

#include "engine/core/test_temp_folder.h"
#include "engine/ui/definitions/screen_file_test_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// The sample file of the engine's test writer: every packet kind once.
const char* const c_sampleDump =
        "screen file\n"
        "  byte order big-endian\n"
        "  version 0x01011101\n"
        "  reserved 0x00000000\n"
        "  identifier 00000000005a0000000000000000000000000000000000000000000000000000\n"
        "  workspace 480 x 320\n"
        "  screen version \"1.4\"\n"
        "  names skus (3): \"~base\" \"~iPad\" \"~iPhone5\"\n"
        "  names templates (2): \"ComponentScreen\" \"ComponentVisual\"\n"
        "  names names (0):\n"
        "  names ids (0):\n"
        "  names properties (3): \"alpha\" \"position\" \"count\"\n"
        "  names events (2): \"OnTap\" \"ShowScreen\"\n"
        "  names component ids (2): \"root\" \"button\"\n"
        "  names animations (1): \"fadeIn\"\n"
        "  components 3\n"
        "component 0\n"
        "  template child 0 reserved 0x00000000\n"
        "  id \"root\"\n"
        "  parent -1\n"
        "  template 0 \"ComponentScreen\"\n"
        "  reserved 0xffffffff second \"\"\n"
        "  style \"~default.panel\"\n"
        "  properties: SPMF\n"
        "    vector3 \"scale\": value (0, 0, 0)\n"
        "      sku 2: (1, 2, 3)\n"
        "    rotation \"rotation\": value (0, 0, 0)\n"
        "      sku 0: (0, 0, 90)\n"
        "    vector4 \"margins\": value (0, 0, 0, 0)\n"
        "      sku 1: (1, 2, 3, 4)\n"
        "  animations (1)\n"
        "    @6:0=\"fadeIn\" (2)\n"
        "      UISA sku 1 loop 0 next \"\" ghost frame 0 reserved 0x00000000\n"
        "        colour track \"tint\" ghost lerp 0\n"
        "          UIKG 0 ms lerp 0 ghost 0: (128.899994, 64, 0.5, 255)\n"
        "      UISB sku 0 loop -1 next \"idle\" ghost frame 1 reserved 0x00000000\n"
        "        float track @2:0=\"alpha\" ghost lerp 38\n"
        "          UIKG 0 ms lerp 39 ghost 0: 0\n"
        "          UIKF 100 ms lerp 38: 0.5\n"
        "          UIKG 200 ms lerp 37 ghost 1: 1\n"
        "        uint track \"mask\" ghost lerp 0\n"
        "          UIKG 0 ms lerp 0 ghost 0: 7\n"
        "        event UIKG 250 ms lerp 0 ghost 0 \"\"\n"
        "          \"PlaySound\" \"click\"\n"
        "        event UIKG 400 ms lerp 0 ghost 0 \"\"\n"
        "  events (0)\n"
        "  states (0)\n"
        "  bindings (0)\n"
        "component 1\n"
        "  template child 1 reserved 0x00000000\n"
        "  id @5:1=\"button\"\n"
        "  parent 0\n"
        "  template 1 \"ComponentVisual\"\n"
        "  reserved 0xffffffff second \"\"\n"
        "  style \"\"\n"
        "  properties: SPME\n"
        "  animations (0)\n"
        "  events (1)\n"
        "    @4:0=\"OnTap\"\n"
        "      \"ShowScreen\" \"options\" \"true\"\n"
        "  states (1)\n"
        "    \"down\" at (0, 0): SPMC\n"
        "  bindings (1)\n"
        "    \"text\" <- \"scores[0].name\"\n"
        "component 2\n"
        "  template child 0 reserved 0x00000000\n"
        "  id \"label\"\n"
        "  parent 1\n"
        "  template 1 \"ComponentVisual\"\n"
        "  reserved 0xffffffff second \"\"\n"
        "  style \"\"\n"
        "  properties: SPME\n"
        "  animations (0)\n"
        "  events (0)\n"
        "  states (0)\n"
        "  bindings (0)\n"
        "end word 0x55495345\n";

// Compares the whole text, so a change of wording, order or spacing in the dump fails here. The
// second half writes the same content in the other byte order and expects the same values back.
TEST(ScreenDump, TheSampleDumpsToItsGoldenText)
{
    std::string text;
    std::string message;
    // ASSERT ends the test on a failed read and shows the message, so a partial dump is not
    // compared with the golden text.
    ASSERT_TRUE(ScreenDump::Dump(WriteScreenFile(RichFile(c_screenFileCurrentVersion)), text, message)) << message;
    EXPECT_EQ(text, c_sampleDump);
    EXPECT_TRUE(message.empty());

    // The little-endian twin differs in its byte-order line only.
    std::string little;
    ASSERT_TRUE(ScreenDump::Dump(WriteScreenFile(RichFile(c_screenFileCurrentVersion), Endian::Little), little,
                                 message));
    std::string expected = c_sampleDump;
    // 10 is the length of "big-endian". The golden text holds that phrase once, so find lands on
    // the byte-order line.
    expected.replace(expected.find("big-endian"), 10, "little-endian");
    EXPECT_EQ(little, expected);
}

TEST(ScreenDump, OlderVersionsShowWhatTheyCarry)
{
    // A reference prints as "@list:index=name": in the golden text "@5:1" is index 1 of the
    // component ids, which is "button".
    std::string text;
    std::string message;
    ASSERT_TRUE(ScreenDump::Dump(WriteScreenFile(RichFile(0x01010801u)), text, message)) << message;
    EXPECT_EQ(text.find("identifier"), std::string::npos);
    // The two leading spaces are the indent of a component's own lines, so this looks for the
    // style line itself.
    EXPECT_EQ(text.find("  style"), std::string::npos);
    EXPECT_NE(text.find("template child 0 reserved 0x00000000 extra 0x00000000"), std::string::npos);
    // No list 7 in files of this age: the reference stays unresolved.
    EXPECT_NE(text.find("id @5:1=?"), std::string::npos);
}

// Overwrites four bytes with a word, most significant byte first, to match the big-endian files
// WriteScreenFile makes by default: 0x12345678 at 0 gives 12 34 56 78. The bytes come in by value,
// so the caller's good file stays intact for the next case. The four bytes from `at` must lie
// inside the string, since the indexing is unchecked.
std::string Damaged(std::string bytes, size_t at, unsigned int word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((word >> (24 - 8 * i)) & 0xFFu);
    return bytes;
}

TEST(ScreenDump, DamagedFilesSayWhatIsWrong)
{
    const std::string good = WriteScreenFile(RichFile(c_screenFileCurrentVersion));
    // The search is case-sensitive, so template names such as "ComponentScreen" do not match the
    // list marker.
    const size_t componentsAt = good.find("COMP");
    ASSERT_NE(componentsAt, std::string::npos);
    // Searching from four characters past the first marker skips it, which finds the packet
    // printed as component 1.
    const size_t secondPacketAt = good.find("UICH", good.find("UICH") + 4);
    ASSERT_NE(secondPacketAt, std::string::npos);
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* message;
        int printed; // components printed before the damage
    };
    // 0x434F4D51 is "COMQ", one letter off the real marker, and the word after the marker is the
    // component count. The cut case keeps the second packet's marker but not its whole body, which
    // is why it expects "cut short" where the zeroed marker expects "damaged".
    const Case cases[] = {
        {"empty", "", "too short for a screen file header", 0},
        {"magic", Damaged(good, 0, 0x12345678u), "not a screen file (magic 0x12345678)", 0},
        {"version", Damaged(good, 4, 0x01011102u), "unsupported version 0x01011102", 0},
        {"body marker", Damaged(good, 52, 0), "the body header is damaged (body or string-table marker)", 0},
        {"list marker", Damaged(good, componentsAt, 0x434F4D51u), "the component list marker is missing", 0},
        {"second packet", Damaged(good, secondPacketAt, 0), "component packet 1 is damaged", 1},
        {"cut in the second packet", good.substr(0, secondPacketAt + 30), "component packet 1 is cut short", 1},
        // The packets that are there are read; the end word is no packet.
        {"count beyond the data", Damaged(good, componentsAt + 4, 1000000u), "component packet 3 is damaged", 3},
    };
    for (const Case& c : cases)
    {
        std::string text;
        std::string message;
        EXPECT_FALSE(ScreenDump::Dump(c.bytes, text, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        // Runs one past the expected number: components below `printed` must be in the text and
        // the one at `printed` must not. With 1 printed, "component 0" is required and "component
        // 1" is forbidden.
        for (int i = 0; i <= c.printed; ++i)
        {
            // The newline keeps "component 1" from matching a longer number such as "component
            // 10".
            const std::string heading = "component " + std::to_string(i) + "\n";
            EXPECT_EQ(text.find(heading) != std::string::npos, i < c.printed) << c.what << " " << i;
        }
    }

    // The end word is not needed; bytes after it are reported, not refused.
    std::string text;
    std::string message;
    // The end word is the last four bytes, so this removes it and nothing else.
    EXPECT_TRUE(ScreenDump::Dump(good.substr(0, good.size() - 4), text, message));
    EXPECT_NE(text.find("end word missing"), std::string::npos);
    EXPECT_TRUE(ScreenDump::Dump(good + "xy", text, message));
    EXPECT_NE(text.find("trailing bytes 2"), std::string::npos);
}

// Covers what the in-process tests cannot: the exit code and what reaches standard output.
TEST(ScreenDump, TheProgramPrintsAndExitsByWhatItRead)
{
    Plinth::Testing::TempFolder folder("screen-dump");
    const std::string good = (folder.Path() / "good.uiscreen").string();
    const std::string bad = (folder.Path() / "bad.uiscreen").string();
    const std::string out = (folder.Path() / "out.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(good, std::ios::binary) << WriteScreenFile(RichFile(c_screenFileCurrentVersion));
    std::ofstream(bad, std::ios::binary) << "UISF";
    // Runs the program through the shell, with its output sent to `out` and its error text
    // dropped. The quotes keep paths with spaces in one piece.
    auto run = [&](const std::string& file) {
        const std::string command = std::string("'") + SCREEN_DUMP_PROGRAM + "' '" + file + "' >'" + out + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code itself. A program ended by a signal
        // gives -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(good), 0);
    // Has to be read before the next run, because the shell's redirection empties `out` each time.
    std::ifstream printed(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c_sampleDump);
    EXPECT_EQ(run(bad), 1);
    // Nothing creates this file, so this covers the path where the input cannot be opened.
    EXPECT_EQ(run((folder.Path() / "missing.uiscreen").string()), 1);
}
} // namespace
