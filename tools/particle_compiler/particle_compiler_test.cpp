/*
 * Checks the compiler from both ends: the content's source is compiled to a file and played
 * through the kit, and short sources in memory are parsed for their errors and resulting model.
 * The first test reads the compiled bytes back, walks their folders with the kit's calls, then
 * loads and runs two emitters. Those calls work on a current folder kept for the open file, so the
 * tests set it before each search or load. The other two tests need only ParseSource and touch no
 * files.
 */
#include "tools/particle_compiler/particle_compiler.h"

#include "engine/platform/particles/particle_kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every emitter of the open file by name, with the folder path it was found in. Walks the way the
// renderer's wrapper does: into each folder as the walk of its parent meets it, then back with "..".
void Walk(int file, const std::string& name, const std::string& path,
          std::map<std::string, std::string>& found, int depth = 0)
{
    // Stops a folder tree that never ends. An ASSERT leaves only the current call, so the outer
    // levels of the walk carry on.
    ASSERT_LT(depth, 8);
    ASSERT_EQ(Magic_SetCurrentFolder(file, name.c_str()), Magic_Success) << path;
    MagicFindRecord find;
    for (const char* item = Magic_FindFirst(file, &find, MagicFind_Emitter | MagicFind_Folder); item;
         item = Magic_FindNext(file, &find))
    {
        // The recursion moves the file's current folder, and the ".." at its end has to bring it
        // back before this loop asks for the next item. The path grows from "" to "game" to
        // "game/hits".
        if (find.kind == MagicFind_Folder)
            Walk(file, item, path.empty() ? item : path + "/" + item, found, depth + 1);
        else
            found[item] = path;
    }
    Magic_SetCurrentFolder(file, "..");
}

TEST(ParticleCompiler, ContentSourceCompilesAndPlaysThroughTheKit)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("ptc_compile_" + std::to_string(getpid()))).string();
    const std::string output = folder + "/particles/particles.ptc";
    std::string error;
    ASSERT_TRUE(ParticleCompiler::CompileFile(PLINTH_PARTICLE_SOURCE, output, error)) << error;
    const std::string bytes = ReadText(output);
    // The temporary file must be gone after a successful compile, since the rename turns it into
    // the output.
    EXPECT_FALSE(std::filesystem::exists(output + "tmp"));
    std::filesystem::remove_all(folder);

    const int file = Magic_OpenFileInMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_GE(file, 1);
    std::map<std::string, std::string> emitters;
    Walk(file, "", "", emitters);
    // Indexing a missing name adds it with an empty path, so a lost emitter shows as a failed
    // comparison. The map is keyed by name alone, so the count further down is of distinct names.
    EXPECT_EQ(emitters["heart_hit"], "game/hits");
    EXPECT_EQ(emitters["cogling_hit"], "game/hits");
    EXPECT_EQ(emitters["cogling_sparkles"], "game/ambient");
    EXPECT_EQ(emitters.size(), 6u);

    // The game's one-shot hit ends by itself; the sparkle keeps going.
    ASSERT_EQ(Magic_SetCurrentFolder(file, "/game/hits"), Magic_Success);
    const int hit = Magic_LoadEmitter(file, "heart_hit");
    ASSERT_EQ(Magic_SetCurrentFolder(file, "/game/ambient"), Magic_Success);
    const int sparkles = Magic_LoadEmitter(file, "cogling_sparkles");
    ASSERT_GE(hit, 1);
    ASSERT_GE(sparkles, 1);
    int frames = 0;
    // The cap ends the loop for an emitter that never finishes, and the upper bound below then
    // fails. At 16 ms a step, the accepted 11 to 99 frames are 176 to 1584 ms.
    while (Magic_Update(hit, 16.0) && frames < 1000)
        ++frames;
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 100);
    // 300 steps of 16 ms are 4.8 seconds, about three times the longest run allowed for the hit.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Magic_Update(sparkles, 16.0));
    Magic_UnloadEmitter(hit);
    Magic_UnloadEmitter(sparkles);
    Magic_CloseAllFiles();
}

TEST(ParticleCompiler, ErrorsNameTheLine)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    // Messages are compared whole, so a change of wording in the parser must be made here too.
    // Several rows put a valid line first, which shows that the number follows the failing line.
    const Case cases[] = {
        {"image a disc size=8\ntype image=a\n", "line 2: type before any emitter"},
        {"emitter e\ntype image=missing\n", "line 2: bad type setting 'image=missing'"},
        {"image a blob\n", "line 1: unknown shape 'blob'"},
        {"image a disc size=8\nemitter e loop=sometimes\n", "line 2: bad emitter setting 'loop=sometimes'"},
        {"image a disc\nemitter e\ntype image=a colour=fff\n", "line 3: bad type setting 'colour=fff'"},
        {"particle x\n", "line 1: unknown statement 'particle'"},
    };
    for (const Case& c : cases)
    {
        Plinth::Ptc::File file;
        std::string error;
        EXPECT_FALSE(ParticleCompiler::ParseSource(c.source, file, error)) << c.source;
        EXPECT_EQ(error, c.message);
    }
    // Limits of the file itself are checked too: an emitter without types, a name used twice.
    Plinth::Ptc::File file;
    std::string error;
    EXPECT_FALSE(ParticleCompiler::ParseSource("emitter lonely\n", file, error));
    EXPECT_FALSE(ParticleCompiler::ParseSource(
        "image a disc\nemitter e\ntype image=a\nemitter e\ntype image=a\n", file, error));
    // Both emitters are in the root folder, and the error comes from the check after the last
    // line, not from the emitter statement.
    EXPECT_NE(error.find("duplicate"), std::string::npos);
}

TEST(ParticleCompiler, FileImagesNameAPathInsideTheContent)
{
    Plinth::Ptc::File file;
    std::string error;
    ASSERT_TRUE(ParticleCompiler::ParseSource(
        "image ember file=particles/ember.png size=16\nemitter e\ntype image=ember\n", file, error))
        << error;
    ASSERT_EQ(file.images.size(), 1u);
    EXPECT_EQ(file.images[0].shape, Plinth::Ptc::ImageShape::File);
    EXPECT_EQ(file.images[0].file, "particles/ember.png");
    EXPECT_EQ(file.images[0].size, 16);
    // Both sources get through every statement and are refused by the final check: one for a path
    // that climbs out with "..", one for a param on a file image. The word "limit" comes from the
    // text ParseSource puts before that check's reason.
    for (const char* source : {"image x file=../ember.png size=16\nemitter e\ntype image=x\n",
                               "image x file=particles/ember.png size=16 param=0.5\nemitter e\ntype image=x\n"})
    {
        EXPECT_FALSE(ParticleCompiler::ParseSource(source, file, error)) << source;
        EXPECT_NE(error.find("limit"), std::string::npos) << error;
    }
}
} // namespace
