/*
 * Builds, shares, binds and draws with GLES2 shader programs on a live GL context and checks the
 * results through GL queries, log text and read-back pixels. For each test that uses the fixture,
 * the process-wide shader manager is emptied and an in-memory file system mounted; a test then
 * writes sources as text, loads them by name and index, and looks at the program that comes back.
 * Tests of the content shaders mount a folder from disk beside it. The shader manager, display
 * manager and matrix stacks are shared by the whole run, so the drawing and binding tests put the
 * display's draw colour and alpha test back at their end. The last three tests do without the
 * fixture and check the text helpers, the define list and the device-dependent choices.
 */
#include "engine/render/shader_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Plinth::AsciiString;
using Plinth::DefineList;
using Plinth::GLES2Program;
using Plinth::GLES2ShaderManager;

// One context for the whole program: the shader manager is process-wide and its GL names belong to
// the context it was first used in. Made before the manager, so it outlives it.
Plinth::RenderTestContext& Context()
{
    // The drawing tests depend on this size: their orthographic projection spans 0 to 32 on both
    // axes, so a quad with corners at 0 and 32 covers the whole target and every pixel can be
    // checked.
    return Plinth::Testing::ProgramContext(32, 32);
}

// The first call constructs the manager, which asks GL for its limits, so Context() has to come
// before it. The fixture's SetUp and the device test both begin with Context() for that reason.
GLES2ShaderManager* Shaders()
{
    return GLES2ShaderManager::GetInstance();
}

using Plinth::Testing::BuiltContentFolder;

// The smallest vertex shader the tests link: one attribute, one uniform and no varying, so it
// pairs with a fragment shader that reads no varying.
const char* const c_vertex = "attribute vec4 IN_position;\n"
                             "uniform mat4 worldmatrix;\n"
                             "void main()\n{\n    gl_Position = worldmatrix * IN_position;\n}\n";
// It does not mention DISPLAY_ALPHA_TEST, so loading it into a fixed slot makes no second,
// alpha-testing build.
const char* const c_fragment = "precision mediump float;\n"
                               "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";
// The statement has no semicolon before the closing brace, which is a syntax error, so this text
// fails at the compile step and not at the link.
const char* const c_brokenFragment = "precision mediump float;\nvoid main() { gl_FragColor = 1.0 }\n";

// Uses every standard uniform, so the linker keeps them all.
const char* const c_probeVertex =
    "attribute vec4 IN_position;\n"
    "attribute vec2 IN_uv;\n"
    "uniform mat4 worldmatrix;\n"
    "uniform mat3 worldmatrixrot;\n"
    "uniform mat4 viewmatrix;\n"
    "uniform mat4 projectionmatrix;\n"
    "uniform mat4 texturematrix;\n"
    "uniform float znear;\n"
    "uniform float zfar;\n"
    "varying vec4 v_value;\n"
    "void main()\n{\n"
    "    vec4 p = projectionmatrix * viewmatrix * worldmatrix * IN_position;\n"
    "    v_value = texturematrix * vec4(IN_uv, worldmatrixrot[0].x, znear + zfar);\n"
    "    gl_Position = p;\n}\n";
// The two alpha-test uniforms are multiplied into the colour instead of being compared, which is
// enough to keep them active. As the define's name does not occur here, the same program stays
// bound whether the display's alpha test is on or off.
const char* const c_probeFragment =
    "precision mediump float;\n"
    "uniform vec4 displaycolour;\n"
    "uniform sampler2D diffusetexture;\n"
    "uniform float alphatestfunc;\n"
    "uniform float alphatestref;\n"
    "varying vec4 v_value;\n"
    "void main()\n{\n"
    "    gl_FragColor = displaycolour * texture2D(diffusetexture, v_value.xy) *"
    " (alphatestfunc + alphatestref);\n}\n";

// Gives each test an empty shader manager and an empty in-memory file system to fill. Without
// that, a program left in a fixed slot would be returned for a later load of that slot, whatever
// name was asked for.
class ShaderPrograms : public ::testing::Test
{
protected:
    static constexpr unsigned c_mount = 0x5AD3u;

    void SetUp() override
    {
        // This check comes first because the next line may construct the shader manager, which
        // needs a current context.
        ASSERT_TRUE(Context().IsValid());
        // Besides freeing the slots, clearing starts the custom indexes again and forgets the
        // first failure. Tests that expect index 7 or an empty failure text rely on both.
        Shaders()->ClearPrograms();
        m_files = new Plinth::FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, c_mount, 5);
    }

    // gtest runs this even when an ASSERT has ended the test body early, so the programs and the
    // mounted sources do not leak into the next test.
    void TearDown() override
    {
        Shaders()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // CreateFile hands back a buffer of the requested size, which is then filled in place. The
    // size leaves out the string's terminator, so the file holds exactly the bytes of the text. A
    // failed ASSERT returns only from this helper; the calling test goes on.
    void Put(const char* name, const std::string& text)
    {
        void* buffer = m_files->CreateFile(name, static_cast<int>(text.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, text.data(), text.size());
    }

    // The base is the full path without extension. The folder part matters, because it decides
    // which of the loader's candidate places the pair is found at.
    void PutPair(const std::string& base, const std::string& vertex, const std::string& fragment)
    {
        Put((base + ".vs").c_str(), vertex);
        Put((base + ".fs").c_str(), fragment);
    }

    // Reads the value GL itself holds, so a test sees what was really uploaded and not what the
    // manager remembers. The values start at -1234, so a uniform the linker dropped fails the
    // comparison instead of passing as zero. The count must cover all components of the uniform,
    // 16 for a mat4 and 9 for a mat3, since GL writes them all.
    static std::vector<float> UniformValues(const GLES2Program* program, const char* name, size_t count)
    {
        std::vector<float> values(count, -1234.0f);
        const GLint location = glGetUniformLocation(program->GetGLProgram(), name);
        if (location >= 0)
            glGetUniformfv(program->GetGLProgram(), location, values.data());
        return values;
    }

    // Keeps the memory order of the matrix, which is also the order glGetUniformfv returns for an
    // upload without transpose. Uploaded values can therefore be compared for exact equality.
    static std::vector<float> Floats(const _Matrix44<float>& m) { return std::vector<float>(m.m, m.m + 16); }

    // Kept after mounting so that Put can add files in the middle of a test and TearDown can name
    // the system to remove.
    Plinth::FileSystem_BasicMemFS* m_files = nullptr;
};

// Elements 12 to 14 are the last column in GL's column-major layout, so the shader's matrix *
// vector adds x, y and z to a point with w = 1.
_Matrix44<float> Translation(float x, float y, float z)
{
    _Matrix44<float> m = _Matrix44<float>::Identity;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Loads the content shaders into their slots and checks which standard inputs survived linking. It
// then checks that a device reset keeps the program objects while replacing their GL programs, and
// that the display fills slots 0, 2 and 3 by itself.
TEST_F(ShaderPrograms, TheContentProgramsBuildWithTheirStandardInputs)
{
    const std::string content = BuiltContentFolder();
    // The in-memory system is mounted too but stays empty in this test, so the sources can only
    // come from this folder.
    auto* folder = new Plinth::FileSystem_Direct();
    folder->Initialise(content.c_str(), true);
    FileManager::GetInstance()->AddSystem(folder, 0xC0u, 1);

    struct Expectation
    {
        Plinth::PROGRAM_INDEX index;
        const char* name;
        // When true, both the uv attribute and the diffuse sampler must be present; when false,
        // neither may be.
        bool textured;
        bool vertexColour;
    };
    const Expectation programs[] = {
        {0, "gles1_vertex_unlit", true, true},
        {2, "gles1_vertex_unlit_notexture", false, true},
        {3, "gles1_vertex_simple2d", true, false},
    };
    for (const Expectation& e : programs)
    {
        SCOPED_TRACE(e.name);
        GLES2Program* program = Shaders()->LoadProgram(e.name, e.index, nullptr);
        ASSERT_NE(program, nullptr) << "content folder " << content;
        // Found at the first candidate: the (empty) shader subfolder under shaders/gles2/.
        EXPECT_EQ(program->GetVertexPath(), std::string("shaders/gles2//") + e.name + ".vs");
        EXPECT_EQ(program->GetIndex(), e.index);
        // A location of 0 is valid. Only a negative one means that the linker dropped the input or
        // that the source lacks it.
        EXPECT_GE(program->GetStandardLocation(GLES2Program::IN_POSITION), 0);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::U_WORLDMATRIX), 0);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::U_PROJECTIONMATRIX), 0);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::U_DISPLAYCOLOUR), 0);
        // The alpha test is built into a second program of the same slot only.
        EXPECT_LT(program->GetStandardLocation(GLES2Program::U_ALPHATESTFUNC), 0);
        const GLES2Program* testing = Shaders()->GetAlphaTestProgram(e.index);
        ASSERT_NE(testing, nullptr);
        EXPECT_EQ(testing->GetIndex(), e.index);
        EXPECT_GE(testing->GetStandardLocation(GLES2Program::U_ALPHATESTFUNC), 0);
        EXPECT_GE(testing->GetStandardLocation(GLES2Program::U_ALPHATESTREF), 0);
        // Comparing the two truth values checks both directions: an input that is present but not
        // expected fails just as a missing one does.
        EXPECT_EQ(program->GetStandardLocation(GLES2Program::IN_UV) >= 0, e.textured);
        EXPECT_EQ(program->GetStandardLocation(GLES2Program::U_DIFFUSETEXTURE) >= 0, e.textured);
        EXPECT_EQ(program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR) >= 0, e.vertexColour);
        const Plinth::GLES2Uniform* sampler = program->FindDeclared("diffusetexture");
        if (e.textured)
        {
            ASSERT_NE(sampler, nullptr);
            EXPECT_EQ(sampler->m_type, "sampler2D");
            EXPECT_FALSE(sampler->m_isAttribute);
            EXPECT_GE(sampler->m_location, 0);
        }
        const Plinth::GLES2Uniform* position = program->FindDeclared("IN_position");
        ASSERT_NE(position, nullptr);
        EXPECT_TRUE(position->m_isAttribute);
        EXPECT_EQ(position->m_type, "vec4");
    }

    // The stock effects are custom programs of their own.
    for (const char* effect : {"addColour", "gles1_vertex_multiply", "gles1_vertex_grayscale"})
    {
        SCOPED_TRACE(effect);
        // Index 6 is a request and not a slot, so the program reports the index it was given,
        // which is above 6.
        GLES2Program* program = Shaders()->LoadProgram(effect, 6, nullptr);
        ASSERT_NE(program, nullptr);
        EXPECT_GT(program->GetIndex(), 6);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::U_DIFFUSETEXTURE), 0);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR), 0);
        // An effect's properties are resolved against its one program, which tests alpha itself.
        EXPECT_EQ(Shaders()->GetAlphaTestProgram(program->GetIndex()), nullptr);
        EXPECT_GE(program->GetStandardLocation(GLES2Program::U_ALPHATESTFUNC), 0);
    }
    // The added colour rides in the normal stream of the user interface's vertices.
    EXPECT_GE(Shaders()->LoadProgram("addColour", 6, nullptr)->GetStandardLocation(GLES2Program::IN_NORMAL),
              0);

    // A reset rebuilds every program in place and forgets the binding.
    ASSERT_TRUE(Shaders()->BindProgram(0));
    // The pointers are taken before the reset because the objects themselves must survive it: code
    // that holds a GLES2Program pointer stays valid, while a stored GL name or location would not.
    GLES2Program* unlit = Shaders()->GetProgram(0);
    GLES2Program* unlitTesting = Shaders()->GetAlphaTestProgram(0);
    const unsigned before = unlit->GetGLProgram();
    const unsigned testingBefore = unlitTesting->GetGLProgram();
    Shaders()->DeviceReset(nullptr);
    EXPECT_EQ(Shaders()->GetBoundProgram(), nullptr);
    EXPECT_EQ(Shaders()->GetProgram(0), unlit);
    EXPECT_NE(unlit->GetGLProgram(), before);
    EXPECT_EQ(glIsProgram(unlit->GetGLProgram()), GL_TRUE);
    EXPECT_EQ(Shaders()->GetAlphaTestProgram(0), unlitTesting);
    EXPECT_NE(unlitTesting->GetGLProgram(), testingBefore);
    EXPECT_EQ(glIsProgram(unlitTesting->GetGLProgram()), GL_TRUE);
    // True shows that the binding was really forgotten. Had index 0 still counted as bound,
    // binding it again would have returned false.
    EXPECT_TRUE(Shaders()->BindProgram(0));

    // The display loads the same three at start-up.
    Shaders()->ClearPrograms();
    {
        // The programs were cleared just before, so a filled slot can only be the work of Init.
        // The inner scope destroys the display while the content folder is still mounted.
        Plinth::DisplayManagerIphone display;
        display.Init(nullptr, "", false);
        EXPECT_NE(Shaders()->GetProgram(0), nullptr);
        EXPECT_NE(Shaders()->GetProgram(2), nullptr);
        EXPECT_NE(Shaders()->GetProgram(3), nullptr);
    }
    FileManager::GetInstance()->RemoveSystem(folder);
}

// Follows the two ways a load finds an existing program: a custom request matches on name plus
// define set, a fixed slot on its index alone.
TEST_F(ShaderPrograms, CustomProgramsAreSharedByNameAndDefinesAndFixedSlotsByIndex)
{
    PutPair("shaders/gles2/plain", c_vertex, c_fragment);
    PutPair("shaders/gles2/other", c_vertex, c_fragment);

    // Both lists end up with the same sorted contents although the names go in by opposite orders,
    // so they must lead to one program.
    DefineList ab;
    ab.AddDefine("B_SIDE");
    ab.AddDefine("A_SIDE");
    DefineList ba;
    ba.AddDefine("A_SIDE");
    ba.AddDefine("B_SIDE");
    DefineList abc = ab;
    abc.AddDefine("C_SIDE");

    // The counter starts at 6 and the first custom program receives 7. A request that finds a
    // match takes no number, which is why the reordered defines leave 8 free for the larger set.
    GLES2Program* first = Shaders()->LoadProgram("plain", 6, &ab);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetIndex(), 7);
    EXPECT_EQ(Shaders()->LoadProgram("plain", 6, &ba), first);
    GLES2Program* more = Shaders()->LoadProgram("plain", 6, &abc);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetIndex(), 8);
    GLES2Program* bare = Shaders()->LoadProgram("plain", 6, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetIndex(), 9);
    EXPECT_EQ(Shaders()->LoadProgram("plain", 6, nullptr), bare);
    // Another name never matches, even with the same defines.
    GLES2Program* other = Shaders()->LoadProgram("other", 6, &ab);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetIndex(), 10);

    // Slot 1 now holds "plain". Asking the same slot for "other" returns the held program without
    // looking at the new name, so replacing a fixed program takes a ClearPrograms first.
    GLES2Program* fixed = Shaders()->LoadProgram("plain", 1, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(Shaders()->LoadProgram("other", 1, nullptr), fixed);

    // A failed custom load still uses up its index; a fixed slot stays free for a later load.
    EXPECT_EQ(Shaders()->LoadProgram("missing", 6, nullptr), nullptr);
    EXPECT_EQ(Shaders()->LoadProgram("plain", 6, &ab)->GetIndex(), 7);
    // Indexes 7 to 10 are in use and the failed load spent 11, so this new combination of name and
    // defines gets 12.
    EXPECT_EQ(Shaders()->LoadProgram("other", 6, nullptr)->GetIndex(), 12);
    EXPECT_EQ(Shaders()->LoadProgram("missing", 4, nullptr), nullptr);
    EXPECT_EQ(Shaders()->GetProgram(4), nullptr);
    EXPECT_NE(Shaders()->LoadProgram("plain", 4, nullptr), nullptr);
    // A negative index is neither a slot nor a request for a new one, so the load is refused even
    // though the source pair is good.
    EXPECT_EQ(Shaders()->LoadProgram("plain", -1, nullptr), nullptr);

    Shaders()->ClearPrograms();
    EXPECT_EQ(Shaders()->GetProgram(7), nullptr);
    // Index 7 again: clearing also sets the custom counter back, so an index kept from before a
    // clear may later mean another program.
    EXPECT_EQ(Shaders()->LoadProgram("plain", 6, nullptr)->GetIndex(), 7);
}

// Separates the failures that move the search on, a missing file or a failed compile, from a
// failed link, which stops it.
TEST_F(ShaderPrograms, CandidatesAreTriedInOrderAndABadLinkEndsTheSearch)
{
    // Only a vertex file at the first place, a fragment that does not compile at the second: both
    // are passed over for the pair in common/.
    Put("shaders/gles2/common/fallback.vs", c_vertex);
    Put("shaders/gles2/common/fallback.fs", c_fragment);
    Put("shaders/gles2/fallback.vs", c_vertex);
    GLES2Program* program = Shaders()->LoadProgram("fallback", 0, nullptr);
    ASSERT_NE(program, nullptr);
    // The vertex file from the first place would have compiled, yet it is not combined with the
    // fragment from common/. Both halves have to come from the same place.
    EXPECT_EQ(program->GetVertexPath(), "shaders/gles2/common/fallback.vs");
    EXPECT_EQ(program->GetFragmentPath(), "shaders/gles2/common/fallback.fs");

    Put("shaders/gles2/fallback.fs", c_brokenFragment);
    // Slot 0 still holds the program found above and would be returned as it is. Emptying it
    // forces a new search that meets the broken fragment.
    Shaders()->ClearPrograms();
    program = Shaders()->LoadProgram("fallback", 0, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetFragmentPath(), "shaders/gles2/common/fallback.fs");

    // Nothing anywhere builds.
    PutPair("shaders/gles2/broken", c_vertex, c_brokenFragment);
    EXPECT_EQ(Shaders()->LoadProgram("broken", 1, nullptr), nullptr);

    // Both compile but do not link (a varying the vertex shader never declares): that is final, the
    // good pair in common/ is not tried.
    PutPair("shaders/gles2/unlinked", c_vertex,
            "precision mediump float;\nvarying vec4 v_missing;\nvoid main()\n{\n    gl_FragColor = "
            "v_missing;\n}\n");
    PutPair("shaders/gles2/common/unlinked", c_vertex, c_fragment);
    EXPECT_EQ(Shaders()->LoadProgram("unlinked", 2, nullptr), nullptr);
    // The failed link leaves nothing behind in the slot, so a later load can still fill it.
    EXPECT_EQ(Shaders()->GetProgram(2), nullptr);
}

// Checks the two ways a failure is reported: the log, which gives each distinct reason once, and
// the first failure, which later failures and successes do not overwrite.
TEST_F(ShaderPrograms, AProgramThatDoesNotBuildNamesItsFileOnceAndStaysTheFirstFailure)
{
    EXPECT_EQ(Shaders()->GetFirstFailure(), "");
    PutPair("shaders/gles2/garbled", c_vertex, "garbage {{");
    PutPair("shaders/gles2/also_garbled", "garbage {{", c_fragment);
    // The log lines are read from stderr, so the capture has to surround all four loads.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Shaders()->LoadProgram("garbled", 6, nullptr), nullptr);
    // The repeat is intended. A failed program is not kept, so this load fails afresh with the
    // same reason, and that reason must not be logged a second time.
    EXPECT_EQ(Shaders()->LoadProgram("garbled", 6, nullptr), nullptr);
    EXPECT_EQ(Shaders()->LoadProgram("also_garbled", 1, nullptr), nullptr);
    EXPECT_EQ(Shaders()->LoadProgram("nowhere", 2, nullptr), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();

    const std::string garbled = "Shader shaders/gles2/garbled.fs does not compile: ";
    const size_t first = log.find(garbled);
    // An ASSERT, because the position found here is the starting point of the next search.
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from one character past the first match finds only a second occurrence, so npos
    // means the line was logged exactly once.
    EXPECT_EQ(log.find(garbled, first + 1), std::string::npos) << "logged once: " << log;
    EXPECT_NE(log.find("Shader shaders/gles2/also_garbled.vs does not compile: "), std::string::npos) << log;
    EXPECT_NE(log.find("Shader program nowhere has no .vs and .fs pair under shaders/gles2"),
              std::string::npos)
        << log;
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // stored text lacks the leading "Shader " of the log line, and it still names the first
    // program although two others failed after it.
    EXPECT_EQ(Shaders()->GetFirstFailure().rfind("shaders/gles2/garbled.fs does not compile: ", 0), 0u)
        << Shaders()->GetFirstFailure();

    // A source whose alpha-testing build does not compile is refused whole, and named.
    Shaders()->ClearPrograms();
    // The garbage lies inside the #ifdef, so the plain build compiles. Naming the define also
    // makes the manager build the source a second time with it defined, and only that build meets
    // the garbage.
    const std::string testedOnly = std::string("precision mediump float;\n#ifdef DISPLAY_ALPHA_TEST\n") +
                                   "garbage {{\n#endif\nvoid main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";
    PutPair("shaders/gles2/garbled_test", c_vertex, testedOnly);
    testing::internal::CaptureStderr();
    // The index has to be a fixed slot: custom programs get no second build, so there this source
    // would load.
    EXPECT_EQ(Shaders()->LoadProgram("garbled_test", 4, nullptr), nullptr);
    // The text is not needed; the call ends the capture and keeps the expected error out of the
    // test output.
    testing::internal::GetCapturedStderr();
    // The plain build had succeeded by itself, but it must not stay in the slot without its
    // partner.
    EXPECT_EQ(Shaders()->GetProgram(4), nullptr);
    EXPECT_EQ(Shaders()->GetAlphaTestProgram(4), nullptr);
    EXPECT_EQ(Shaders()->GetFirstFailure().rfind("shaders/gles2/garbled_test.fs does not compile: ", 0), 0u)
        << Shaders()->GetFirstFailure();

    // A program that builds leaves the first failure as it was; clearing the programs forgets it.
    PutPair("shaders/gles2/fine", c_vertex, c_fragment);
    EXPECT_NE(Shaders()->LoadProgram("fine", 6, nullptr), nullptr);
    EXPECT_NE(Shaders()->GetFirstFailure(), "");
    Shaders()->ClearPrograms();
    EXPECT_EQ(Shaders()->GetFirstFailure(), "");
}

// Covers how file text and define lines are joined into one source: no byte lost at the end,
// define values passed through, and define text limited to c_defineSpace.
TEST_F(ShaderPrograms, SourceAssemblyKeepsEveryByteAndBoundsTheDefines)
{
    // The last byte of a file is part of the source, even without a final line break; carriage
    // returns are spaces.
    PutPair("shaders/gles2/noend", c_vertex,
            "precision mediump float;\r\nvoid main()\r\n{\r\n gl_FragColor = vec4(1.0);\r\n}");
    // The closing brace of main is the very last byte of the file. If it were lost, the function
    // would stay open and the compile would fail.
    EXPECT_NE(Shaders()->LoadProgram("noend", 0, nullptr), nullptr);

    // Defines reach both shaders as lines ahead of the text.
    PutPair("shaders/gles2/needs", c_vertex,
            std::string("#ifndef USE_RED\n#error needs USE_RED\n#endif\n") + c_fragment);
    // Without the define the #error line stops the compile. The failure does not stand in the way
    // of the next load, which asks for the same name with another define set.
    EXPECT_EQ(Shaders()->LoadProgram("needs", 6, nullptr), nullptr);
    DefineList red;
    red.AddDefine("USE_RED");
    EXPECT_NE(Shaders()->LoadProgram("needs", 6, &red), nullptr);
    // Values ride along in the define text.
    PutPair("shaders/gles2/sized", c_vertex,
            "precision mediump float;\nuniform vec4 slots[SLOTS];\nvoid main()\n{\n    gl_FragColor = "
            "slots[SLOTS - 1];\n}\n");
    DefineList slots;
    // Name and value are one entry. In the shader SLOTS then stands for 3, so the array has three
    // elements and slots[SLOTS - 1] reads the last, slots[2].
    slots.AddDefine("SLOTS 3");
    GLES2Program* sized = Shaders()->LoadProgram("sized", 6, &slots);
    ASSERT_NE(sized, nullptr);
    // The variable is recorded under "slots", without its array brackets, so a lookup must leave
    // them out too.
    EXPECT_NE(sized->FindDeclared("slots"), nullptr);

    // More define text than the room ahead of the source is refused, not written past the buffer.
    DefineList many;
    // Each name has 38 characters of prefix, one or two digits and 24 X, so 63 or 64. Forty of
    // them make 2550 characters, beyond the 2048 of c_defineSpace even before the directive words
    // are added.
    for (int i = 0; i < 40; ++i)
        many.AddDefine(AsciiString(
            (std::string("USE_A_RATHER_LONG_FEATURE_NAME_NUMBER_") + std::to_string(i) + std::string(24, 'X'))
                .c_str()));
    EXPECT_EQ(Shaders()->LoadProgram("needs", 6, &many), nullptr);
    // Cutting the vector from the end keeps it sorted and free of duplicates, so it can be changed
    // directly here. Eight names need at most 512 characters, which fits, and USE_RED is then
    // inserted in its place.
    many.m_defines.resize(8);
    many.AddDefine("USE_RED");
    EXPECT_NE(Shaders()->LoadProgram("needs", 6, &many), nullptr);
}

// Checks the table that the source scan fills: precision words are left out of the type, array
// brackets out of the name, and a declaration that is commented out is not recorded.
TEST_F(ShaderPrograms, DeclarationsAreRecordedByExactName)
{
    // The run of spaces, the tab, the highp words and the array are there to try the line
    // splitting. The shader uses every variable it declares, so each one also has a location after
    // linking.
    PutPair("shaders/gles2/declared",
            "attribute highp vec4 IN_position;\n"
            "uniform   mat4\tbones[4];\n"
            "uniform highp vec4 colour;\n"
            "uniform vec4 Tint;\n"
            "uniform vec4 tint;\n"
            "// uniform vec4 commented;\n"
            "void main()\n{\n    gl_Position = bones[1] * IN_position + colour + Tint + tint * 2.0;\n}\n",
            c_fragment);
    GLES2Program* program = Shaders()->LoadProgram("declared", 0, nullptr);
    ASSERT_NE(program, nullptr);
    const auto& table = program->GetDeclaredVariables();
    struct Case
    {
        const char* name;
        const char* type;
        bool attribute;
    };
    const Case cases[] = {
        {"IN_position", "vec4", true}, {"bones", "mat4", false}, {"colour", "vec4", false},
        {"Tint", "vec4", false},       {"tint", "vec4", false},
    };
    // The fragment shader declares nothing, so these five are the whole table. An entry for
    // "commented" would make it six.
    EXPECT_EQ(table.size(), std::size(cases));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Plinth::GLES2Uniform* entry = program->FindDeclared(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_name, c.name);
        EXPECT_EQ(entry->m_type, c.type);
        EXPECT_EQ(entry->m_isAttribute, c.attribute);
        EXPECT_GE(entry->m_location, 0);
    }
    // Names that differ only in case are separate GL uniforms with separate locations.
    EXPECT_NE(program->FindDeclared("Tint")->m_location, program->FindDeclared("tint")->m_location);
    EXPECT_EQ(program->FindDeclared("TINT"), nullptr);
    // GetUniform asks GL directly, while FindDeclared returns the location stored at link time.
    // The two must agree.
    EXPECT_EQ(program->GetUniform("colour"), program->FindDeclared("colour")->m_location);
}

// Follows one program through a first bind, a repeated bind after some state changed, and a switch
// away and back, reading the uniforms from GL after each to see which were sent.
TEST_F(ShaderPrograms, BindingUploadsOnlyWhatChanged)
{
    PutPair("shaders/gles2/probe", c_probeVertex, c_probeFragment);
    PutPair("shaders/gles2/plain", c_vertex, c_fragment);
    GLES2Program* probe = Shaders()->LoadProgram("probe", 1, nullptr);
    GLES2Program* plain = Shaders()->LoadProgram("plain", 2, nullptr);
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(plain, nullptr);
    for (unsigned i = 0; i < GLES2Program::STANDARD_INPUT_COUNT; ++i)
    {
        const auto input = static_cast<GLES2Program::StandardInput>(i);
        // The enum lists the attributes first and the uniforms from U_WORLDMATRIX on. The probe
        // reads just two attributes but every uniform, so one comparison covers the whole second
        // part.
        const bool used = input == GLES2Program::IN_POSITION || input == GLES2Program::IN_UV ||
                          input >= GLES2Program::U_WORLDMATRIX;
        EXPECT_EQ(probe->GetStandardLocation(input) >= 0, used) << GLES2Program::GetStandardInputName(input);
    }

    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    // The colour is packed as alpha, red, green, blue: 0x80 is alpha 128, 0xFF red 255, 0x40 green
    // 64, and blue is 0. The upload is expected in the order red, green, blue, alpha, divided by
    // 255.
    display->SetDrawColour(Colour(0x80FF4000u));
    display->SetAlphaTest(false);
    // Used below as the view matrix; the world matrix is the scale that follows.
    const _Matrix44<float> world = Translation(1.0f, 2.0f, 3.0f);
    _Matrix44<float> scaled = _Matrix44<float>::Identity;
    // Three unequal scales without rotation. Normalising turns the row (2, 0, 0) into (1, 0, 0)
    // and the others likewise, so worldmatrixrot must come out as the identity while worldmatrix
    // keeps 2, 3 and 4.
    scaled.m[0] = 2.0f;
    scaled.m[5] = 3.0f;
    scaled.m[10] = 4.0f;
    Shaders()->SetWorldMatrix(&scaled);
    Shaders()->SetViewMatrix(&world);
    Shaders()->SetTextureMatrix(&_Matrix44<float>::Identity);
    // This also passes the matrix stacks' own matrices to the shader manager, replacing the world
    // just set. World and view are therefore set a second time before binding.
    MatrixManager::m_instance.SetupPerspective(std::sin(0.5f), std::cos(0.5f), 1.5f, 1.0f, 100.0f, nullptr);
    // The manager has no setter for the two distances, only SetProjectionMatrix, so they are
    // compared with a tolerance.
    EXPECT_NEAR(Shaders()->GetZNear(), 1.0f, 1e-3f);
    EXPECT_NEAR(Shaders()->GetZFar(), 100.0f, 0.1f);
    // The matrix stacks handed their current matrices over: the world is identity again.
    EXPECT_TRUE(Shaders()->GetWorldMatrix().Equals(_Matrix44<float>::Identity));
    Shaders()->SetWorldMatrix(&scaled);
    Shaders()->SetViewMatrix(&world);

    ASSERT_TRUE(Shaders()->BindProgram(1));
    EXPECT_TRUE(probe->IsBound());
    // Binding switches on the attribute arrays the program uses. The drawing tests depend on this:
    // they call glVertexAttribPointer but do not enable an array themselves.
    GLint enabled = 0;
    glGetVertexAttribiv(static_cast<GLuint>(probe->GetStandardLocation(GLES2Program::IN_UV)),
                        GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    EXPECT_EQ(UniformValues(probe, "worldmatrix", 16), Floats(scaled));
    EXPECT_EQ(UniformValues(probe, "viewmatrix", 16), Floats(world));
    EXPECT_EQ(UniformValues(probe, "projectionmatrix", 16), Floats(Shaders()->GetProjectionMatrix()));
    // The rotation is the world's upper 3x3 with each row normalised.
    EXPECT_EQ(UniformValues(probe, "worldmatrixrot", 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_NEAR(UniformValues(probe, "znear", 1)[0], 1.0f, 1e-3f);
    EXPECT_NEAR(UniformValues(probe, "zfar", 1)[0], 100.0f, 0.1f);
    const std::vector<float> colour = UniformValues(probe, "displaycolour", 4);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
    // With the alpha test off the comparison is sent as -1. A new program's remembered value is
    // -2, which differs, so the first bind does send it.
    EXPECT_EQ(UniformValues(probe, "alphatestfunc", 1)[0], -1.0f);

    // Overwrite the world behind the manager's back: an unchanged world is not sent again, so the
    // stray value stays; a changed view is sent, and the colour always is.
    const _Matrix44<float> stray = Translation(9.0f, 9.0f, 9.0f);
    // glUniform calls act on the program in use, which is still the probe, so no bind is needed
    // here. Adding one would not help the test either, as it is the next bind that is under
    // examination.
    glUniformMatrix4fv(probe->GetStandardLocation(GLES2Program::U_WORLDMATRIX), 1, GL_FALSE, stray.m);
    const _Matrix44<float> view2 = Translation(-4.0f, 0.0f, 0.0f);
    Shaders()->SetViewMatrix(&view2);
    display->SetDrawColour(Colour(0xFF0000FFu));
    display->SetAlphaTest(true);
    display->SetAlphaFunc(Plinth::DisplayManager::COMPARE_GREATER_EQUAL, 51);
    // A source that does not ask for a build of its own to test alpha in tests it by the uniforms.
    EXPECT_EQ(Shaders()->GetAlphaTestProgram(1), nullptr);
    // False because the same program was bound already. The uniforms are refreshed all the same,
    // as the checks below show, so callers must not take false to mean that nothing was sent.
    EXPECT_FALSE(Shaders()->BindProgram(1));
    EXPECT_EQ(UniformValues(probe, "worldmatrix", 16), Floats(stray));
    EXPECT_EQ(UniformValues(probe, "viewmatrix", 16), Floats(view2));
    EXPECT_EQ(UniformValues(probe, "displaycolour", 4), (std::vector<float>{0, 0, 1, 1}));
    // The comparison reaches the shader as a number, 6 for this one, and the reference is scaled
    // from 0 to 255 down to 0 to 1: 51 / 255 = 0.2.
    EXPECT_EQ(UniformValues(probe, "alphatestfunc", 1)[0], 6.0f);
    EXPECT_FLOAT_EQ(UniformValues(probe, "alphatestref", 1)[0], 0.2f);

    // A switch forces everything into the newly bound program.
    ASSERT_TRUE(Shaders()->BindProgram(2));
    EXPECT_FALSE(probe->IsBound());
    EXPECT_TRUE(plain->IsBound());
    ASSERT_TRUE(Shaders()->BindProgram(1));
    // Nobody set the world matrix again, yet the stray translation is gone. After a switch the
    // manager cannot rely on what it last sent, so it uploads all of it.
    EXPECT_EQ(UniformValues(probe, "worldmatrix", 16), Floats(scaled));

    // An empty slot leaves nothing bound.
    EXPECT_FALSE(Shaders()->BindProgram(5));
    // Here false means that the slot is empty, while earlier it meant already bound. Only
    // GetBoundProgram tells the two apart.
    EXPECT_EQ(Shaders()->GetBoundProgram(), nullptr);
    EXPECT_FALSE(probe->IsBound());
    // The display outlives this test, so its alpha test and draw colour go back to the values the
    // other tests start from.
    display->SetAlphaTest(false);
    display->SetDrawColour(Colour(0xFFFFFFFFu));
}

// Draws a full-target quad with a known alpha of 153 under several comparisons and checks that it
// appears, or that the clear colour remains.
TEST_F(ShaderPrograms, TheUntexturedProgramDrawsAndAlphaTests)
{
    const std::string content = BuiltContentFolder();
    auto* folder = new Plinth::FileSystem_Direct();
    folder->Initialise(content.c_str(), true);
    FileManager::GetInstance()->AddSystem(folder, 0xC0u, 1);
    ASSERT_NE(Shaders()->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr), nullptr);

    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.Init();
    matrices.SetupOrtho(0.0f, 32.0f, 0.0f, 32.0f, 0.0f, 1.0f, nullptr);
    // Four x, y, z, w corners in strip order: (0, 0), (32, 0), (0, 32), (32, 32). The two
    // triangles share the middle pair and fill the square.
    const float positions[] = {0, 0, 0, 1, 32, 0, 0, 1, 0, 32, 0, 1, 32, 32, 0, 1};
    // Vertex colours are on the 0 to 255 scale.
    const float colours[] = {255, 127.5f, 0, 153, 255, 127.5f, 0, 153,
                             255, 127.5f, 0, 153, 255, 127.5f, 0, 153};
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();

    struct Case
    {
        bool alphaTest;
        Plinth::DisplayManager::PlinthComparison comparison;
        unsigned reference;
        // Whether a fragment with alpha 153 passes "alpha comparison reference". 153 > 152 is
        // drawn and 153 > 153 is not. With the test off even COMPARE_NEVER draws, and the last
        // case repeats that to check the way back from the testing build.
        bool drawn;
    };
    // 0.6 is 153 of 255.
    const Case cases[] = {
        {false, Plinth::DisplayManager::COMPARE_NEVER, 0, true},
        {true, Plinth::DisplayManager::COMPARE_GREATER, 152, true},
        {true, Plinth::DisplayManager::COMPARE_GREATER, 153, false},
        {true, Plinth::DisplayManager::COMPARE_GREATER_EQUAL, 153, true},
        {true, Plinth::DisplayManager::COMPARE_EQUAL, 153, true},
        {true, Plinth::DisplayManager::COMPARE_LESS, 153, false},
        {true, Plinth::DisplayManager::COMPARE_NEVER, 0, false},
        {false, Plinth::DisplayManager::COMPARE_NEVER, 0, true},
    };
    // Without blending the target holds the shader's own output, alpha included. Depth test and
    // culling are off so that only the alpha test can remove the quad.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.comparison << " " << c.reference);
        display->SetAlphaTest(c.alphaTest);
        display->SetAlphaFunc(c.comparison, c.reference);
        display->SetDrawColour(Colour(0xFFFFFFFFu));
        // Clearing to all zeros makes a discarded quad recognisable: its pixels read 0, 0, 0, 0,
        // which the drawn colour cannot produce.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Has to follow the display settings above, because the bind chooses between the slot's
        // two builds and uploads the comparison, reference and colour at that moment.
        Shaders()->BindProgram(2);
        // The slot stays bound from case to case: a change of the display's test swaps its programs.
        const GLES2Program* program = Shaders()->GetBoundProgram();
        ASSERT_EQ(program, c.alphaTest ? Shaders()->GetAlphaTestProgram(2) : Shaders()->GetProgram(2));
        ASSERT_NE(program, nullptr);
        // Locations are taken from the program that is actually bound. The two builds are linked
        // separately, so an attribute need not have the same location in both.
        const GLuint position = static_cast<GLuint>(program->GetStandardLocation(GLES2Program::IN_POSITION));
        const GLuint colour =
            static_cast<GLuint>(program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR));
        glVertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(colour, 4, GL_FLOAT, GL_FALSE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The vertex colours are divided by 255 in the shader, so green 127.5 becomes 0.5, which
        // is stored as 128 in an 8-bit channel.
        const std::string wrong = c.drawn ? Context().CheckEveryPixel(255, 128, 0, 153, "shader_notexture")
                                          : Context().CheckEveryPixel(0, 0, 0, 0, "shader_notexture");
        EXPECT_EQ(wrong, "");
    }
    display->SetAlphaTest(false);
    Shaders()->ClearPrograms();
    FileManager::GetInstance()->RemoveSystem(folder);
}

// Checks that both textured programs read texture unit 0 and multiply the texel by the draw
// colour, and by the vertex colour where the program has one.
TEST_F(ShaderPrograms, TheTexturedProgramsSampleUnitZeroAndModulate)
{
    const std::string content = BuiltContentFolder();
    auto* folder = new Plinth::FileSystem_Direct();
    folder->Initialise(content.c_str(), true);
    FileManager::GetInstance()->AddSystem(folder, 0xC0u, 1);
    ASSERT_NE(Shaders()->LoadProgram("gles1_vertex_unlit", 0, nullptr), nullptr);
    ASSERT_NE(Shaders()->LoadProgram("gles1_vertex_simple2d", 3, nullptr), nullptr);

    // A raw 1x1 texture on unit 0: the programs' sampler is set to that unit when they are bound.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Three different values, so swapped channels would show up in the result.
    const uint8_t texel[4] = {200, 100, 50, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Nearest filtering returns the texel as it is and keeps mipmaps out of the sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.Init();
    matrices.SetupOrtho(0.0f, 32.0f, 0.0f, 32.0f, 0.0f, 1.0f, nullptr);
    const float positions[] = {0, 0, 0, 1, 32, 0, 0, 1, 0, 32, 0, 1, 32, 32, 0, 1};
    // With a single texel every coordinate gives the same colour, so the result tests the sampler
    // and the modulation and not the mapping.
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float colours[] = {127.5f, 255, 255, 255, 127.5f, 255, 255, 255,
                             127.5f, 255, 255, 255, 127.5f, 255, 255, 255};
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->SetAlphaTest(false);
    // White without blue: the zero blue channel must wipe out the texel's 50 in both programs.
    display->SetDrawColour(Colour(0xFFFFFF00u));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    struct Case
    {
        Plinth::PROGRAM_INDEX index;
        // Expected bytes. For slot 0 red is 200 * 0.5 = 100, green 100 * 1 = 100 and blue 50 * 0 =
        // 0. Slot 3 ignores the vertex colour, so its red stays 200.
        uint8_t red, green, blue;
    };
    // The unlit program takes the vertex colour (half red) and the draw colour (no blue); the 2D
    // program has no vertex colour, only the draw colour.
    const Case cases[] = {{0, 100, 100, 0}, {3, 200, 100, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Shaders()->BindProgram(c.index);
        // The slot's own program is the bound one here because the display's alpha test was
        // switched off above. With it on, the bound program could be the alpha-testing build.
        const GLES2Program* program = Shaders()->GetProgram(c.index);
        const GLint position = program->GetStandardLocation(GLES2Program::IN_POSITION);
        const GLint uv = program->GetStandardLocation(GLES2Program::IN_UV);
        const GLint colour = program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR);
        glVertexAttribPointer(static_cast<GLuint>(position), 4, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 0, uvs);
        // The 2D program has no vertex colour, so its location is -1. Cast to GLuint that would be
        // a huge index, which GL rejects.
        if (colour >= 0)
            glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_FLOAT, GL_FALSE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(Context().CheckEveryPixel(c.red, c.green, c.blue, 255, "shader_textured"), "");
    }
    Shaders()->ClearPrograms();
    glDeleteTextures(1, &texture);
    display->SetDrawColour(Colour(0xFFFFFFFFu));
    FileManager::GetInstance()->RemoveSystem(folder);
}

// Fixes how the three text helpers treat the edges: empty lines, text without a final line break,
// runs of blanks, and names with or without brackets.
TEST(ShaderText, LinesTokensAndArrays)
{
    const char* cursor = "one\n\ntwo three";
    std::string line;
    EXPECT_TRUE(Plinth::GetNextLine(cursor, line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(Plinth::GetNextLine(cursor, line));
    EXPECT_EQ(line, "");
    // False does not mean that nothing was read: the last piece of text is still in the line. A
    // caller has to handle the line before it stops on the result.
    EXPECT_FALSE(Plinth::GetNextLine(cursor, line));
    EXPECT_EQ(line, "two three");
    // At the end of the text a further call is harmless and gives an empty line.
    EXPECT_FALSE(Plinth::GetNextLine(cursor, line));
    EXPECT_EQ(line, "");

    using Tokens = std::vector<std::string>;
    EXPECT_EQ(Plinth::Tokenize("  uniform \t mat4  bones[40] ", true),
              (Tokens{"uniform", "mat4", "bones[40]"}));
    // The opening bracket counts as a separator and disappears, but the closing one is kept, so
    // the size arrives as the token "40]".
    EXPECT_EQ(Plinth::Tokenize("  uniform \t mat4  bones[40] ", false),
              (Tokens{"uniform", "mat4", "bones", "40]"}));
    EXPECT_EQ(Plinth::Tokenize(" \t ", false), Tokens{});

    std::string name = "bones[40]";
    Plinth::TrimOffArray(name);
    EXPECT_EQ(name, "bones");
    name = "plain";
    Plinth::TrimOffArray(name);
    EXPECT_EQ(name, "plain");
}

// Six adds of four different names leave four entries. Their order goes by length before spelling,
// so "B" comes ahead of "AA"; that serves comparing two lists, not showing them alphabetically.
TEST(ShaderText, DefineListsStaySortedAndUnique)
{
    DefineList list;
    for (const char* define : {"USE_SKINNING", "B", "USE_FOG", "B", "AA", "USE_FOG"})
        list.AddDefine(define);
    ASSERT_EQ(list.GetDefines().size(), 4u);
    // Strictly less for each neighbouring pair proves the order and the absence of duplicates in
    // one pass, since two equal names would end up next to each other.
    for (size_t i = 1; i < list.GetDefines().size(); ++i)
        EXPECT_LT(list.GetDefines()[i - 1].Compare(list.GetDefines()[i]), 0);
    // Shorter first.
    EXPECT_EQ(std::string(list.GetDefines()[0]._GetPtr()), "B");
    EXPECT_EQ(std::string(list.GetDefines()[1]._GetPtr()), "AA");
}

// The replacement choice is a static function of two strings, so other devices can be tried
// without having one. The bone count is taken from the current context and then proved by a real
// link.
TEST(ShaderDevice, TokenReplacementsAndTheBonePalette)
{
    struct Case
    {
        const char* manufacturer;
        const char* model;
        bool highp;
    };
    // Both strings have to match, and the manufacturer is compared with case: "Samsung" gets
    // nothing. A null for either one gives an empty map, not a crash.
    const Case cases[] = {
        {"samsung", "SM-G920F", true},  {"samsung", "SM-N910C", true}, {"samsung", "GT-I9300", false},
        {"Samsung", "SM-G920F", false}, {"LGE", "SM-G920F", false},    {nullptr, "SM-G920F", false},
        {"samsung", nullptr, false},
    };
    for (const Case& c : cases)
    {
        const auto replacements = GLES2ShaderManager::MakeTokenReplacements(c.manufacturer, c.model);
        EXPECT_EQ(replacements.size(), c.highp ? 1u : 0u) << (c.model ? c.model : "null");
        if (c.highp)
        {
            EXPECT_EQ(replacements.at("mediump"), "highp");
        }
    }

    ASSERT_TRUE(Context().IsValid());
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    // A mat4 takes four of the vec4 slots GL counts. If the limit were 128, the check below would
    // allow at most 24 bones: 4 * 24 + 32 = 128.
    const int bones = Shaders()->GetMaximumBoneCount();
    EXPECT_GT(bones, 0);
    // Four vectors per bone matrix, with room left for the other uniforms.
    EXPECT_LE(4 * bones + 32, vectors);
    // The device running the test has no replacement for this token, so it comes back unchanged.
    EXPECT_EQ(Shaders()->ReplaceTokenIfNeeded("mediump"), "mediump");

    // A palette of that size really compiles and links on this device.
    auto* files = new Plinth::FileSystem_BasicMemFS();
    FileManager::GetInstance()->AddSystem(files, 0x77u, 5);
    // The bone index comes from an attribute, so the linker cannot tell which elements are used
    // and has to keep the whole array. The palette is then counted at full size beside the three
    // other matrices.
    const std::string vertex =
        "attribute vec4 IN_position;\nattribute vec4 IN_boneIndexs;\n"
        "uniform mat4 worldmatrix;\nuniform mat4 viewmatrix;\nuniform mat4 projectionmatrix;\n"
        "uniform mat4 bones[MAX_BONES_TOTAL];\n"
        "void main()\n{\n    gl_Position = projectionmatrix * viewmatrix * worldmatrix *"
        " bones[int(IN_boneIndexs.x)] * IN_position;\n}\n";
    for (const auto& [name, text] : {std::pair{"shaders/gles2/skinned.vs", vertex},
                                     std::pair{"shaders/gles2/skinned.fs", std::string(c_fragment)}})
    {
        void* buffer = files->CreateFile(name, static_cast<int>(text.size()));
        std::memcpy(buffer, text.data(), text.size());
    }
    DefineList defines;
    // The define carries the bone count into the array size, for example "MAX_BONES_TOTAL 24", so
    // the shader declares exactly the number the manager reported.
    defines.AddDefine(AsciiString((std::string("MAX_BONES_TOTAL ") + std::to_string(bones)).c_str()));
    EXPECT_NE(Shaders()->LoadProgram("skinned", 6, &defines), nullptr);
    // There is no fixture here, so the test itself has to empty the manager and unmount its files.
    Shaders()->ClearPrograms();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
