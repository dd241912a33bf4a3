// The sky-world materials drawn on the headless context through a draw loop of the test's own (the
// system has none): eye, view and projection, draw lists sorted back to front, a pose on skinned
// models, a depth pass and a colour pass, and the scene's sky specular texture, fallback texture and
// lighting coefficients filled. Frames are held against golden images in testdata/skyworld/; run
// with PLINTH_UPDATE_GOLDENS=1 to rewrite them after a deliberate change.

#include "engine/render/skyworld_material.h"

#include "engine/image/texture_loader.h"
#include "engine/render/anim_data_file.h"
#include "engine/render/animation.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/counting_test_texture.h"
#include "engine/render/display_manager.h"
#include "engine/render/game_model.h"
#include "engine/render/gl_calls.h"
#include "engine/render/model_test_bytes.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/skin_model_file.h"
#include "engine/render/skyworld_scene.h"
#include "engine/render/skyworld_test_draw_loop.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::Testing::ChunkBytes;
using V3 = _Vector3<float>;
using M44 = _Matrix44<float>;
using Testing::PassCounts;

constexpr int c_side = 64;
// A reference to the function instantiated for this frame size, not to a context: each use calls
// it as Context(), and the template arguments are written once.
constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
// Golden comparisons and frame-to-frame comparisons both use these settings, so a change of
// tolerance affects the tests that compare two live frames as well as those that read stored
// images.
constexpr Plinth::Testing::FrameCheck c_check{
    .width = c_side, .height = c_side, .tolerance = 4, .subFolder = "skyworld/", .colourOnly = true, .updatable = true};

// ---------------------------------------------------------------------------------------------------
// Textures and models

using Texels = std::vector<std::array<uint8_t, 4>>;

// Calls texel row by row, so the texel at (x, y) lands at index y * width + x. It makes GL calls
// and therefore needs the context current on the calling thread.
SmartPtr<Texture2D> MakeTexture(int width, int height, const std::function<std::array<uint8_t, 4>(int, int)>& texel,
                                bool alpha = false, bool repeat = true)
{
    Texels texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels.push_back(texel(x, y));
    SmartPtr<Texture2D> texture(new Testing::CountingTexture(width, height, texels, alpha ? 1u : 0u));
    if (repeat)
    {
        // glTexParameteri acts on the bound texture, hence the bind and the unbind around it.
        // OpenGL ES 2.0 allows GL_REPEAT only on power-of-two sizes; with another size the texture
        // would be incomplete and sample as black, so keep the sizes in FillLibrary to 1, 2, 4 or
        // 8.
        glBindTexture(GL_TEXTURE_2D, texture->GetHandle());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return texture;
}

// One map serves the whole suite. The loading test's workers search it from four threads without a
// lock, which holds only while nobody inserts or erases; it is filled in SetUp before the workers
// exist and cleared at suite teardown.
std::map<std::string, SmartPtr<Texture2D>>& Library()
{
    static std::map<std::string, SmartPtr<Texture2D>> s_library;
    return s_library;
}

// Uses find rather than operator[], so an unknown name gives a null texture and leaves the map
// unchanged. The missing-texture test depends on the null, and the worker threads on the map not
// being written.
SmartPtr<Texture2D> FromLibrary(const AsciiString& name)
{
    auto found = Library().find(name._GetPtr());
    return found == Library().end() ? SmartPtr<Texture2D>() : found->second;
}

void FillLibrary()
{
    // SetUp reaches this for each test, but the textures are made once. Teardown empties the map,
    // so a repeated run of the suite fills it again.
    if (!Library().empty())
        return;
    Library()["grass.tex"] = MakeTexture(4, 4, [](int x, int y) {
        return (x + y) % 2 ? std::array<uint8_t, 4>{90, 200, 80, 255} : std::array<uint8_t, 4>{60, 150, 50, 255};
    });
    Library()["rock.tex"] = MakeTexture(2, 2, [](int x, int) {
        return x ? std::array<uint8_t, 4>{150, 140, 130, 255} : std::array<uint8_t, 4>{110, 100, 95, 255};
    });
    Library()["sand.tex"] = MakeTexture(1, 1, [](int, int) { return std::array<uint8_t, 4>{240, 220, 150, 255}; });
    Library()["cloth.tex"] = MakeTexture(2, 2, [](int, int y) {
        return y ? std::array<uint8_t, 4>{230, 230, 240, 255} : std::array<uint8_t, 4>{200, 90, 60, 255};
    });
    Library()["toon.tex"] = MakeTexture(4, 1, [](int x, int) {
        // The four steps of the ramp are 60, 120, 180 and 240, which still fit a byte; a fifth
        // column would reach 300 and wrap. This is the one texture here made without repeat
        // wrapping.
        const uint8_t v = static_cast<uint8_t>(60 + 60 * x);
        return std::array<uint8_t, 4>{v, v, v, 255};
    }, false, false);
    // A latitude-longitude sky: bright at the zenith, deep blue at the horizon.
    Library()["textures/skyworld/outdoorskyspecular.tex"] = MakeTexture(8, 4, [](int, int y) {
        // Rows 0 to 3 give 255, 195, 135 and 75 for red and green while blue stays at 255, so the
        // colour deepens row by row.
        const uint8_t v = static_cast<uint8_t>(255 - 60 * y);
        return std::array<uint8_t, 4>{v, v, 255, 255};
    });
    Library()["fallback"] = MakeTexture(2, 2, [](int x, int y) {
        return (x + y) % 2 ? std::array<uint8_t, 4>{255, 0, 255, 255} : std::array<uint8_t, 4>{20, 20, 20, 255};
    });
}

// Sky light: a grey ambient brighter from above.
void FillScene(GameScene_Skyworld& scene)
{
    // The lookups below return null from an empty library, so it has to be filled first.
    FillLibrary();
    scene.m_textureLoader = GameScene_Skyworld::TextureLoader(&FromLibrary);
    // Looked up by the name the scene was constructed with; SetUp passes the same string that
    // FillLibrary uses as its key, and changing one without the other would leave this texture
    // null.
    scene.m_skySpecularTexture = FromLibrary(scene.m_skySpecularTextureName);
    scene.m_fallbackTexture = FromLibrary(AsciiString("fallback"));
    // Nine coefficients in groups of three channels: coefficient k, channel c sits at 3 * k + c.
    // The loop writes groups 0, 2 and 3; group 1, entries 3 to 5, and the groups after 3 remain
    // zero.
    float coefficients[27] = {};
    for (int c = 0; c < 3; ++c)
    {
        coefficients[c] = 0.9f;          // L00
        coefficients[6 + c] = 0.35f;     // L10: from +z
        coefficients[9 + c] = 0.1f;      // L11: from +x
    }
    // Index 2 is the blue channel of the first group. The line follows the loop because it
    // replaces the 0.9 written there.
    coefficients[2] = 1.0f; // a little bluer overall
    scene.SetDiffuseCoefficients(coefficients);
}

// Twelve floats in the order position, normal, texture coordinates, colour. AddVertex writes them
// to the file bytes in that same order, and the brace initialisers below rely on it too.
struct Vertex
{
    float x, y, z, nx, ny, nz, u, v, r, g, b, a;
};

ChunkBytes& AddVertex(ChunkBytes& b, const Vertex& v)
{
    return b.Fs({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, v.r, v.g, v.b, v.a});
}

// Writes one mesh chunk without an index list: the count is that of the expanded triangle corners,
// so a quad is 6 vertices and a pyramid 12. The count goes out as a float.
ChunkBytes& AddMesh(ChunkBytes& b, const char* name, const std::vector<Vertex>& vertices)
{
    b.Tag("Name").Str(name).Tag("verts").F(float(vertices.size())).F(0);
    for (const Vertex& v : vertices)
        AddVertex(b, v);
    return b;
}

// A quad in a plane of constant z, counter-clockwise seen from +z.
std::vector<Vertex> FlatQuad(float x0, float y0, float x1, float y1, float z, float uvScale,
                             const std::array<std::array<float, 4>, 4>& colours)
{
    // The corners run counter-clockwise from (x0, y0), with texture coordinates from 0 to uvScale,
    // so a scale of 2 repeats the texture twice along each side. The colour fields are
    // placeholders until the loop copies in the corner's entry from colours.
    const Vertex c[4] = {{x0, y0, z, 0, 0, 1, 0, 0, 0, 0, 0, 0},
                         {x1, y0, z, 0, 0, 1, uvScale, 0, 0, 0, 0, 0},
                         {x1, y1, z, 0, 0, 1, uvScale, uvScale, 0, 0, 0, 0},
                         {x0, y1, z, 0, 0, 1, 0, uvScale, 0, 0, 0, 0}};
    std::vector<Vertex> out;
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal and keep the winding of the corner list.
    // Corners 0 and 2 are therefore written twice, with their colours.
    for (int i : {0, 1, 2, 0, 2, 3})
    {
        Vertex v = c[i];
        v.r = colours[i][0], v.g = colours[i][1], v.b = colours[i][2], v.a = colours[i][3];
        out.push_back(v);
    }
    return out;
}

// A four-sided pyramid whose vertex alpha runs from 0 at the base to 1 at the top, the second
// texture's share in terrain blending.
std::vector<Vertex> Pyramid(float cx, float cy, float half, float height)
{
    // The base lies at z = 0 and gets no faces of its own, so the result is four triangles, open
    // from below.
    const V3 top(cx, cy, height);
    const V3 base[4] = {V3(cx - half, cy - half, 0), V3(cx + half, cy - half, 0), V3(cx + half, cy + half, 0),
                        V3(cx - half, cy + half, 0)};
    std::vector<Vertex> out;
    for (int side = 0; side < 4; ++side)
    {
        const V3 a = base[side];
        // The modulo closes the ring: side 3 runs from corner 3 back to corner 0.
        const V3 b = base[(side + 1) % 4];
        const V3 e1 = b - a;
        const V3 e2 = top - a;
        // The cross product of the base edge and the edge to the top. With the base
        // counter-clockwise from above it points outwards: for the island's hill, side 0 has e1 =
        // (1.6, 0, 0) and e2 = (0.8, 0.8, 1.4), giving (0, -2.24, 1.28), towards -y and up.
        // Reversing the corner order would turn the normals inwards.
        V3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n.Normalise();
        out.push_back({a.x, a.y, a.z, n.x, n.y, n.z, 0, 0, 1, 1, 1, 0});
        out.push_back({b.x, b.y, b.z, n.x, n.y, n.z, 1, 0, 1, 1, 1, 0});
        out.push_back({top.x, top.y, top.z, n.x, n.y, n.z, 0.5f, 1, 1, 1, 1, 1});
    }
    return out;
}

// Builds the file's bytes afresh on each call and touches no shared data of this test file, so the
// worker threads call it as well. The meshes are written as ground, hill, water; DressIsland and
// the tests address them as surfaces 0, 1 and 2, so the order matters.
SmartPtr<BinModelFile> IslandFile()
{
    ChunkBytes b;
    b.Tag("CorvaneMesh").Tag("Version").F(1.0f);
    AddMesh(b, "ground", FlatQuad(-2, -2, 2, 2, 0, 2, {{{1, 0.7f, 0.7f, 1}, {0.7f, 1, 0.7f, 1}, {1, 1, 1, 1}, {0.7f, 0.7f, 1, 1}}}));
    AddMesh(b, "hill", Pyramid(0.6f, 0.6f, 0.8f, 1.4f));
    // Two layers of water, red under blue, both half transparent.
    std::vector<Vertex> water = FlatQuad(-1.9f, -1.9f, -0.1f, -0.1f, 0.3f, 1, {{{1, 0.1f, 0.1f, 0.5f}, {1, 0.1f, 0.1f, 0.5f}, {1, 0.1f, 0.1f, 0.5f}, {1, 0.1f, 0.1f, 0.5f}}});
    const std::vector<Vertex> upper = FlatQuad(-1.9f, -1.9f, -0.1f, -0.1f, 0.6f, 1, {{{0.1f, 0.2f, 1, 0.5f}, {0.1f, 0.2f, 1, 0.5f}, {0.1f, 0.2f, 1, 0.5f}, {0.1f, 0.2f, 1, 0.5f}}});
    // Both layers go into one mesh, and so into one surface and one draw call. Sorting surfaces
    // cannot put them in order; the faces inside the mesh have to be drawn in the right order,
    // which the transparency test checks.
    water.insert(water.end(), upper.begin(), upper.end());
    AddMesh(b, "water", water);
    b.Trailer();
    return BinModelFile::LoadBinModelFileFromMemory("models/island.binmodel", b.Data(), b.Size());
}

// The island's materials, set on the surfaces before the scene turns them into core materials.
void DressIsland(GameBinModel& island)
{
    // Surfaces are addressed by index in the order IslandFile writes the meshes.
    RendererMaterial& ground = island.m_drawSurfaces[0].m_material;
    ground.m_name = AsciiString("ground");
    ground.m_diffuseTextureName = AsciiString("grass.tex");
    RendererMaterial& hill = island.m_drawSurfaces[1].m_material;
    hill.m_name = AsciiString("hill");
    hill.m_diffuseTextureName = AsciiString("rock.tex");
    hill.m_secondDiffuseTextureName = AsciiString("sand.tex");
    // The vertex alpha is the sand's share, not transparency, as the reader takes it when the file
    // names a second texture.
    hill.m_useVertexAlpha = false;
    hill.m_specularScale = 0.3f;
    hill.m_rimScale = 0.8f;
    hill.m_rimPower = 2.0f;
    hill.m_rimColour = V3(1.0f, 0.6f, 0.2f);
    RendererMaterial& water = island.m_drawSurfaces[2].m_material;
    water.m_name = AsciiString("water");
    water.m_useVertexAlpha = true;
    // The water quads face +z, and one test looks at them from underneath, where a one-sided
    // material would show only culled back faces.
    water.m_twoSided = true;
    water.m_selfIllumination = 1.0f;
}

// Holds the files together with the bindings made from them. The bindings are plain pointers that
// this struct does not release, and they stay null unless the model and both animations loaded.
struct Figure
{
    SmartPtr<SkinModelFile> file;
    SmartPtr<AnimDataFile> idle;
    SmartPtr<AnimDataFile> wave;
    AnimationBinding* idleBinding = nullptr;
    AnimationBinding* waveBinding = nullptr;
};

// Valid frames are 0 to 19. The colour ramp divides by one less than this, so the count must be at
// least 2.
constexpr int c_waveFrames = 20;

// Writes both animations with the same bones and frame count. With waving false the angle is zero
// in every frame and no material track is written, so the idle animation is one pose held for 20
// frames.
ChunkBytes FigureAnimation(bool waving)
{
    ChunkBytes b;
    b.Tag("CorvaneAnimData").Tag("Version").F(1.0f).Tag("Compressed").F(1);
    // Two bones, each a name followed by its parent's name. The frame data below lists its
    // transforms in the same order, root and then arm.
    b.Tag("Bones").U32(2).U32(0).Str("root").Str("-sceneroot-").Str("arm").Str("root");
    b.Tag("FrameCount").U32(c_waveFrames);
    for (int f = 0; f < c_waveFrames; ++f)
    {
        // The arm turns 0.13 radians a frame: 0 at frame 0, 1.56 at frame 12, close to a right
        // angle, and 2.47 at frame 19.
        const float angle = waving ? float(f) * 0.13f : 0.0f;
        // Ten floats a bone: a rotation quaternion with w last, three scales and a translation.
        // The root gets the identity; the arm below turns about y, hence the half angles, and sits
        // at (0.4, 0, 1.5), the offset MakeFigure binds it with. That match makes the idle pose
        // equal the bind pose.
        b.Fs({0, 0, 0, 1, 1, 1, 1, 0, 0, 0});
        b.Fs({0, std::sin(angle / 2), 0, std::cos(angle / 2), 1, 1, 1, 0.4f, 0, 1.5f});
    }
    if (waving)
    {
        // The cloth warms from white to red as the arm goes up.
        b.Tag("MaterialAnim").U32(1).U32(c_waveFrames);
        for (int f = 0; f < c_waveFrames; ++f)
        {
            // Runs from 0 to exactly 1 at the last frame. The colour starts at (255, 255, 255) and
            // ends at (255, 76.5, 51).
            const float t = float(f) / float(c_waveFrames - 1);
            // The track names "skin", the same material name that MakeFigure writes into the
            // model; renaming one side alone would separate the track from its material.
            b.Str("skin").F(1).Str("s_Matname").Str("skin").Str("rgb_diffuseColourMod").Fs({255, 255 * (1 - 0.7f * t), 255 * (1 - 0.8f * t)});
            b.Str("MatEnd");
        }
    }
    return b.Trailer();
}

// Builds the skinned model and its two animations in memory. On failure it still returns a Figure,
// with null members, so callers check the binding they need before going on. The worker threads
// call it too, each with its own bytes.
Figure MakeFigure()
{
    ChunkBytes b;
    b.Tag("Version").F(2.0f).Tag("Name").Str("body");
    b.Tag("PlinthMat").F(1).Str("s_Matname").Str("skin").Str("s_DiffuseTex").Str("cloth.tex").Str("MatEnd");
    // A torso on the root and an arm hanging from the shoulder at (0.4, 0, 1.5), facing -y.
    struct Corner
    {
        float x, z, v;
        std::vector<std::pair<uint32_t, float>> weights;
    };
    // One entry per triangle corner, with its weights beside it. The vertex chunk and the skin
    // chunk are both written from this list, which keeps them in step.
    std::vector<Corner> corners;
    auto quad = [&](float x0, float z0, float x1, float z1, const std::vector<std::pair<uint32_t, float>>& bottom,
                    const std::vector<std::pair<uint32_t, float>>& top) {
        // Texture v is 0 along the bottom edge and 1 along the top, and each edge shares one
        // weight list between its two corners.
        const Corner c[4] = {{x0, z0, 0, bottom}, {x1, z0, 0, bottom}, {x1, z1, 1, top}, {x0, z1, 1, top}};
        for (int i : {0, 1, 2, 0, 2, 3})
            corners.push_back(c[i]);
    };
    quad(-0.4f, 0.0f, 0.4f, 1.6f, {{1, 1.0f}}, {{1, 1.0f}});
    // Bones are counted from 1 in the order the BONES chunk lists them: 1 is the root, 2 the arm.
    // The shoulder edge is split 0.7 to the arm and 0.3 to the root, so it bends with the wave,
    // and it gives the mesh the two influences a vertex that the wave test expects of the
    // material.
    quad(0.4f, 0.5f, 0.6f, 1.5f, {{2, 1.0f}}, {{2, 0.7f}, {1, 0.3f}});
    b.Tag("verts").F(float(corners.size())).F(0);
    // The figure is flat at y = 0 with normals towards -y. Texture u is x + 0.5, so the torso
    // spans 0.1 to 0.9 and the arm 0.9 to 1.1; the part past 1 relies on the cloth texture
    // repeating.
    for (const Corner& c : corners)
        AddVertex(b, {c.x, 0, c.z, 0, -1, 0, c.x + 0.5f, c.v, 1, 1, 1, 1});
    // One weight record per vertex, in the order the vertices were written: a count, then that
    // many pairs of bone and weight.
    b.Tag("SKINMODIFIER").U32(uint32_t(corners.size()));
    for (const Corner& c : corners)
    {
        b.U32(uint32_t(c.weights.size()));
        for (const auto& [bone, weight] : c.weights)
            b.U32(bone).F(weight);
    }
    b.Tag("BONES").F(2);
    // Each bone carries two transforms, nine floats of rotation and three of translation. The
    // second undoes the first: the arm has (0.4, 0, 1.5) and then (-0.4, 0, -1.5), so a moved
    // shoulder needs both changed, and the arm's translation in FigureAnimation as well.
    b.Str("root").Str("-sceneroot-").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    b.Str("arm").Str("root").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.4f, 0, 1.5f}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, -0.4f, 0, -1.5f});
    b.Trailer();

    Figure figure;
    // The bone limit comes from the shader manager created in SetUpTestSuite, and it governs how
    // the mesh is split into batches.
    figure.file = SkinModelFile::LoadSkinModelFileFromMemory("models/figure.skinmodel", b.Data(), b.Size(), true,
                                                             SkinModelFile::GetMaximumBoneCount());
    const ChunkBytes idle = FigureAnimation(false);
    const ChunkBytes wave = FigureAnimation(true);
    figure.idle = AnimDataFile::LoadAnimDataFileFromMemory("anims/idle.animdata", idle.Data(), idle.Size());
    figure.wave = AnimDataFile::LoadAnimDataFileFromMemory("anims/wave.animdata", wave.Data(), wave.Size());
    // Nothing is attached unless all three loads succeeded, so a test on one binding also covers
    // the model file and both animation files.
    if (figure.file && figure.idle && figure.wave)
    {
        figure.idleBinding = figure.file->AddAnimationFromAnimDataFile(figure.idle.GetPtr(), false);
        figure.waveBinding = figure.file->AddAnimationFromAnimDataFile(figure.wave.GetPtr(), false);
    }
    return figure;
}

// ---------------------------------------------------------------------------------------------------

class SkyworldDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // Recorded before the managers are set up, so that they start on a thread already known as
        // the render thread.
        s_renderThreadID = AbstractGenericThread::GetCurrentThreadID();
        s_content = Testing::MountBuiltContent(0xC1u);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        // Made on the render thread: publishes the bone limit the skinned loader batches for.
        GLES2ShaderManager::GetInstance();
    }
    static void TearDownTestSuite()
    {
        // The static map would otherwise hold its textures until the program exits; emptying it
        // here releases the library's references while the suite is still being taken down in
        // order.
        Library().clear();
        GLES2ShaderManager::GetInstance()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(s_content);
    }

    void SetUp() override
    {
        // A new scene for each test means its draw lists start empty and its graph statistics
        // start afresh, which is what lets a test compare those counters with absolute numbers.
        m_scene = SmartPtr<GameScene_Skyworld>(new GameScene_Skyworld(
            AsciiString("textures/skyworld/outdoorSky.tex"), AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f));
        FillScene(*m_scene);
    }

    SmartPtr<GameBinModel> AddIsland()
    {
        SmartPtr<BinModelFile> file = IslandFile();
        EXPECT_TRUE(file);
        if (!file)
            return SmartPtr<GameBinModel>();
        // The fixture keeps the file as long as the scene's models. Each call loads a separate
        // file, so two calls give two islands that share no surfaces or materials.
        m_files.push_back(file);
        SmartPtr<GameBinModel> island = file->CreateGameBinModel();
        DressIsland(*island);
        // As the bundle job does: deferred, then the programs once the model is in.
        m_scene->LoadModelResources(island, true);
        // The deferred load above leaves the programs out; this step on the render thread supplies
        // them, and the sharing test reads them before anything is drawn.
        for (auto& surface : island->m_drawSurfaces)
            surface.m_sceneMaterial->RefreshShaders(true, false);
        m_scene->m_binModels.push_back(island);
        return island;
    }

    // Unlike AddIsland this loads without deferring, so no separate shader step follows. A figure
    // whose file failed to load records a test failure and returns null, which callers assert on.
    SmartPtr<GameSkinModel> AddFigure(Figure& figure)
    {
        SmartPtr<GameSkinModel> model = figure.file ? figure.file->CreateGameSkinModel() : SmartPtr<GameSkinModel>();
        EXPECT_TRUE(model);
        if (!model)
            return model;
        m_scene->LoadModelResources(model, false);
        m_scene->m_skinModels.push_back(model);
        return model;
    }

    static Renderer::Scenegraph& Graph(GameScene_Skyworld& scene) { return scene.m_sceneGraph; }

    static FileSystem_Direct* s_content;
    SmartPtr<GameScene_Skyworld> m_scene;
    std::vector<SmartPtr<BinModelFile>> m_files;
};
FileSystem_Direct* SkyworldDraw::s_content = nullptr;

// No pixels are passed in, so the comparison works on what the context holds at that moment: call
// it after Draw and before the next one. The result is text, so a failed EXPECT_EQ prints the
// reason.
std::string Golden(const char* name)
{
    return Testing::CompareWithGolden(__FILE__, name, c_check);
}

TEST_F(SkyworldDraw, TheIslandDrawsItsLitTexturedSurfaces)
{
    SmartPtr<GameBinModel> island = AddIsland();
    ASSERT_TRUE(island);
    // Hiding the water leaves ground and hill, the two draws expected in each pass.
    island->m_drawSurfaces[2].m_visible = false;
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(-1.0f, -5.5f, 4.0f), V3(0, 0, 0.4f));
    const PassCounts counts = loop.Draw();
    // One draw per static surface in each pass.
    EXPECT_EQ(counts.depthDraws, 2u);
    EXPECT_EQ(counts.colourDraws, 2u);
    EXPECT_EQ(Golden("island"), "");
}

TEST_F(SkyworldDraw, TransparentLayersDrawInTheOrderTheirSortAxisPicks)
{
    SmartPtr<GameBinModel> island = AddIsland();
    ASSERT_TRUE(island);
    // With ground and hill hidden, only the water surface, both layers in one draw, reaches the
    // frame.
    island->m_drawSurfaces[0].m_visible = false;
    island->m_drawSurfaces[1].m_visible = false;
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    const struct
    {
        const char* golden;
        V3 eye;
        // Both eyes sit on a vertical line through the middle of the water, so the view runs along
        // z and the up vector has to be y; an up along z would be parallel to the view.
        V3 up;
    } views[] = {{"water_from_above", V3(-1.0f, -1.0f, 4.0f), V3(0, 1, 0)},
                 {"water_from_below", V3(-1.0f, -1.0f, -3.5f), V3(0, 1, 0)}};
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.golden);
        // The target's height, 0.45, is halfway between the layers at 0.3 and 0.6, so one eye is
        // above both and the other below both.
        loop.SetEye(view.eye, V3(-1.0f, -1.0f, 0.45f), view.up);
        const PassCounts counts = loop.Draw(0xFF000000u);
        // The transparent surface stays out of the depth pass; its depth would otherwise hide the
        // farther layer.
        EXPECT_EQ(counts.depthDraws, 0u);
        EXPECT_EQ(counts.colourDraws, 1u);
        EXPECT_EQ(Golden(view.golden), "");
    }
    // The two views picked opposite face orders: the layer nearer the eye was drawn last each time.
    const std::vector<uint8_t> frame = Testing::ReadFrame(c_side, c_side);
    // The middle pixel is row 32, column 32, at byte (32 * 64 + 32) * 4 = 8320. The frame is the
    // last one drawn, from below. By vertex colours alone over black, red blended last gives about
    // 0.53 red and 0.30 blue; the wrong order would swap the two.
    const uint8_t* centre = &frame[(c_side / 2 * c_side + c_side / 2) * 4];
    EXPECT_GT(centre[0], centre[2]) << "from below the red layer is nearer";
}

TEST_F(SkyworldDraw, TheFigureWavesAndItsClothChangesColour)
{
    Figure figure = MakeFigure();
    ASSERT_NE(figure.waveBinding, nullptr);
    SmartPtr<GameSkinModel> model = AddFigure(figure);
    ASSERT_TRUE(model);
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(0, -4.0f, 1.2f), V3(0, 0, 1.0f));
    // The loader may split a skinned mesh to keep within the bone limit, so the expected draw
    // count is read from the file rather than written as a number.
    const size_t batches = figure.file->m_meshes[0]->m_batches.size();
    // The start, a nearly level arm and the last frame; the cloth's colour ramp stands at 0, about
    // 0.63 and 1.
    for (int frame : {0, 12, c_waveFrames - 1})
    {
        const std::string golden = "figure_wave_" + std::to_string(frame);
        SCOPED_TRACE(golden);
        Testing::SkyworldTestDrawLoop::SetPose(*model, figure.waveBinding, frame);
        const PassCounts counts = loop.Draw();
        // One draw per skinned batch in each pass.
        EXPECT_EQ(counts.depthDraws, batches);
        EXPECT_EQ(counts.colourDraws, batches);
        EXPECT_EQ(Golden(golden.c_str()), "");
    }
    // The skinned material is built for the mesh's two influences a vertex.
    auto* material = static_cast<GameScene_Skyworld_CoreMaterial_Skinmodel*>(model->m_drawSurfaces[0].m_sceneMaterial.GetPtr());
    // The shoulder corners, shared between arm and root, are what raise this to 2; the other
    // corners have one bone.
    EXPECT_EQ(material->GetBonesUsed(), 2u);
    EXPECT_EQ(material->GetPass(0).m_defines.GetDefines().size(), 5u);
}

TEST_F(SkyworldDraw, ASkinnedModelWithoutAPoseStandsInItsBindPose)
{
    Figure figure = MakeFigure();
    ASSERT_NE(figure.idleBinding, nullptr);
    SmartPtr<GameSkinModel> model = AddFigure(figure);
    ASSERT_TRUE(model);
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(0, -4.0f, 1.2f), V3(0, 0, 1.0f));
    // Dropping the pose makes the draw take the path for a model that was given none.
    model->m_pose = SmartPtr<AnimationPose>();
    const PassCounts counts = loop.Draw();
    EXPECT_EQ(counts.colourDraws, figure.file->m_meshes[0]->m_batches.size());
    // Copied out now because the second draw overwrites the frame it is compared with.
    const std::vector<uint8_t> unposed = Testing::ReadFrame(c_side, c_side);
    // The idle animation holds every bone where the skeleton binds it.
    Testing::SkyworldTestDrawLoop::SetPose(*model, figure.idleBinding, 3);
    // Frame 3 is arbitrary, since the idle frames are identical.
    loop.Draw();
    EXPECT_EQ(Testing::CompareFrame(unposed, "figure_bind_pose", c_check), "");
}

TEST_F(SkyworldDraw, FullbrightToonAndMissingTextureMaterials)
{
    ChunkBytes b;
    b.Tag("CorvaneMesh").Tag("Version").F(1.0f);
    const std::array<std::array<float, 4>, 4> white = {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
    // The three swatches stand side by side along x, from -1.5 to -0.55, around 0 and from 0.55 to
    // 1.5, so one picture covers three kinds of material.
    AddMesh(b, "fullbright", FlatQuad(-1.5f, -0.45f, -0.55f, 0.45f, 0, 1, white));
    AddMesh(b, "toon", Pyramid(0.0f, 0.0f, 0.45f, 0.6f));
    AddMesh(b, "missing", FlatQuad(0.55f, -0.45f, 1.5f, 0.45f, 0, 2, white));
    b.Trailer();
    SmartPtr<BinModelFile> file = BinModelFile::LoadBinModelFileFromMemory("models/swatches.binmodel", b.Data(), b.Size());
    ASSERT_TRUE(file);
    SmartPtr<GameBinModel> model = file->CreateGameBinModel();
    RendererMaterial& fullbright = model->m_drawSurfaces[0].m_material;
    fullbright.m_diffuseTextureName = AsciiString("cloth.tex");
    fullbright.m_selfIllumination = 1.0f;
    RendererMaterial& toon = model->m_drawSurfaces[1].m_material;
    // No diffuse texture is named here, so the colour comes from this value and the shading steps
    // from the toon ramp.
    toon.m_diffuseColour = V3(0.9f, 0.5f, 0.3f);
    toon.m_toonTextureName = AsciiString("toon.tex");
    RendererMaterial& missing = model->m_drawSurfaces[2].m_material;
    // Its diffuse texture cannot be loaded, so it draws untextured; and with the scene's sky
    // specular texture missing too, its specular term samples the scene's fallback checker.
    missing.m_diffuseTextureName = AsciiString("textures/not_there.tex");
    missing.m_selfIllumination = 1.0f;
    missing.m_diffuseColour = V3(0.3f, 0.3f, 0.3f);
    missing.m_specularScale = 1.0f;
    // This changes only the test's own scene; the library keeps its reference and the next SetUp
    // assigns the texture again.
    m_scene->m_skySpecularTexture = SmartPtr<Texture2D>();
    m_scene->LoadModelResources(model, false);
    m_scene->m_binModels.push_back(model);

    auto* missingMaterial = static_cast<SkyworldMaterial*>(model->m_drawSurfaces[2].m_sceneMaterial.GetPtr());
    // The null from FromLibrary has to arrive in the material as null and not be replaced by the
    // fallback texture.
    EXPECT_FALSE(missingMaterial->m_diffuseTexture);
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(0, -2.2f, 2.6f), V3(0, 0, 0));
    loop.Draw();
    EXPECT_EQ(Golden("fullbright_toon_fallback"), "");
}

TEST_F(SkyworldDraw, EqualDefineListsShareOneProgram)
{
    // Two islands from separate files with equal settings: their materials are distinct objects,
    // so equal program pointers can only come from sharing.
    SmartPtr<GameBinModel> first = AddIsland();
    SmartPtr<GameBinModel> second = AddIsland();
    ASSERT_TRUE(first && second);
    auto material = [](GameBinModel& model, int i) {
        return static_cast<SkyworldMaterial*>(model.m_drawSurfaces[i].m_sceneMaterial.GetPtr());
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        for (int pass = 0; pass < 2; ++pass)
        {
            // Checked first because two null programs would also compare equal. Pass 0 is the
            // colour pass and pass 1 the depth pass.
            ASSERT_NE(material(*first, i)->GetPass(pass).m_program, nullptr);
            EXPECT_EQ(material(*first, i)->GetPass(pass).m_program, material(*second, i)->GetPass(pass).m_program);
        }
    }
    // Ground and hill differ in their colour pass but share the depth pass's list and program.
    EXPECT_NE(material(*first, 0)->GetPass(0).m_program, material(*first, 1)->GetPass(0).m_program);
    EXPECT_EQ(material(*first, 0)->GetPass(1).m_program, material(*first, 1)->GetPass(1).m_program);
    // Every input of the table that the program keeps is resolved into its slot.
    const SkyworldMaterial* hill = material(*first, 1);
    for (unsigned slot : {SkyworldMaterial::IN_texture_diffuse, SkyworldMaterial::IN_texture_secondDiffuse,
                          SkyworldMaterial::IN_material_speclevel, SkyworldMaterial::IN_material_rimcolour,
                          SkyworldMaterial::IN_diffuse_L00, SkyworldMaterial::IN_texture_skymap_specular})
    {
        SCOPED_TRACE(SkyworldMaterial::GetInputName(slot));
        ASSERT_NE(hill->GetInput(0, slot), nullptr);
        // A location of -1 is GL's answer for a uniform the linked program does not have, so this
        // shows that the slot's name was found in the program.
        EXPECT_NE(hill->GetInput(0, slot)->m_location, -1);
    }
    // Two islands draw two surfaces each per pass and bind no program twice in a row.
    first->m_drawSurfaces[2].m_visible = false;
    // With the water hidden on both islands, two surfaces on each of two islands give the 4 draws
    // a pass expected below.
    second->m_drawSurfaces[2].m_visible = false;
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(-1.0f, -5.5f, 4.0f), V3(0, 0, 0.4f));
    Renderer::Scenegraph& graph = Graph(*m_scene);
    const PassCounts counts = loop.Draw();
    EXPECT_EQ(counts.depthDraws, 4u);
    EXPECT_EQ(counts.colourDraws, 4u);
    // Four depth draws and four colour draws. The buffers below number 4 and not 8, because a
    // surface creates its buffer once and uses it in both passes; the hidden water creates none.
    EXPECT_EQ(graph.m_stats[Renderer::Scenegraph::Stat_DrawCalls], 8);
    EXPECT_EQ(graph.m_stats[Renderer::Scenegraph::Stat_StaticMaterialsDrawn], 8);
    EXPECT_EQ(graph.m_stats[Renderer::Scenegraph::Stat_VertexBuffersCreated], 4);
}

TEST_F(SkyworldDraw, ANegativeTextureOffsetUploadsItsFraction)
{
    SmartPtr<GameBinModel> island = AddIsland();
    ASSERT_TRUE(island);
    auto* ground = static_cast<SkyworldMaterial*>(island->m_drawSurfaces[0].m_sceneMaterial.GetPtr());
    // The expected values are x - floor(x): -0.25 becomes 0.75 and 1.5 becomes 0.5. Cutting off
    // the whole part instead would leave -0.25, which is why one offset is negative.
    ground->m_textureOffsetU = -0.25f;
    ground->m_textureOffsetV = 1.5f;
    // The offsets are written after the material's resources were loaded, so it is marked dirty
    // for the next draw to take them up.
    ground->SetDirty(true);
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(-1.0f, -5.5f, 4.0f), V3(0, 0, 0.4f));
    loop.Draw();
    const GLES2Uniform* offset = ground->GetInput(0, SkyworldMaterial::IN_material_uvoffset);
    ASSERT_NE(offset, nullptr);
    ASSERT_NE(offset->m_location, -1);
    float uploaded[2] = {};
    // Reads the value back from the program object itself, so the test sees what reached GL and
    // not the material's own fields. It has to follow the draw that uploads it.
    glGetUniformfv(ground->GetPass(0).m_program->GetGLProgram(), offset->m_location, uploaded);
    EXPECT_FLOAT_EQ(uploaded[0], 0.75f);
    EXPECT_FLOAT_EQ(uploaded[1], 0.5f);
}

TEST_F(SkyworldDraw, AfterDeviceLossTheNextDrawRebuildsBuffersAndPrograms)
{
    SmartPtr<GameBinModel> island = AddIsland();
    Figure figure = MakeFigure();
    SmartPtr<GameSkinModel> model = AddFigure(figure);
    ASSERT_TRUE(island && model);
    // Moves the figure away from the island's centre, so that both appear in the compared frame.
    model->m_modelMatrix = M44::Translation(1.2f, 0.5f, 0.0f);
    Testing::SkyworldTestDrawLoop::SetPose(*model, figure.waveBinding, 8);
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(-1.0f, -5.5f, 4.0f), V3(0, 0, 0.4f));
    const PassCounts before = loop.Draw();
    // Taken before the loss; the frame drawn after the rebuild has to match it.
    const std::vector<uint8_t> expected = Testing::ReadFrame(c_side, c_side);

    std::vector<SkyworldMaterial*> materials;
    for (auto& s : island->m_drawSurfaces)
        materials.push_back(static_cast<SkyworldMaterial*>(s.m_sceneMaterial.GetPtr()));
    auto* skinned = static_cast<GameScene_Skyworld_CoreMaterial_Skinmodel*>(model->m_drawSurfaces[0].m_sceneMaterial.GetPtr());
    for (SkyworldMaterial* m : materials)
        static_cast<Skyworld_CoreMaterial_Static*>(m)->DeviceLost(DisplayManager::GetInstance());
    skinned->DeviceLost(DisplayManager::GetInstance());
    // The skinned material joins the list only after the loop above, whose cast to the static
    // material type would be wrong for it. From here on the checks need just the common base.
    materials.push_back(skinned);
    for (SkyworldMaterial* m : materials)
    {
        EXPECT_TRUE(m->IsDirty());
        EXPECT_EQ(m->GetPass(0).m_program, nullptr);
        EXPECT_EQ(m->GetPass(1).m_program, nullptr);
    }
    EXPECT_FALSE(skinned->BuffersCreated());

    Renderer::Scenegraph& graph = Graph(*m_scene);
    // The statistic is a running total that already includes the first draw, so the rebuild is
    // measured as a difference: three island surfaces and one figure surface make 4.
    const int32_t created = graph.m_stats[Renderer::Scenegraph::Stat_VertexBuffersCreated];
    const PassCounts after = loop.Draw();
    EXPECT_EQ(graph.m_stats[Renderer::Scenegraph::Stat_VertexBuffersCreated] - created, 4);
    EXPECT_EQ(after.colourDraws, before.colourDraws);
    for (SkyworldMaterial* m : materials)
    {
        EXPECT_NE(m->GetPass(0).m_program, nullptr);
        EXPECT_NE(m->GetPass(1).m_program, nullptr);
    }
    EXPECT_TRUE(skinned->BuffersCreated());
    EXPECT_EQ(Testing::CompareFrame(expected, "after_device_lost", c_check), "");
}

// The built content's textures, as the texture manager would hand them over.
SmartPtr<Texture2D> FromContent(const AsciiString& name)
{
    // A null here means that no loader could be made for the name, and the caller receives a null
    // texture.
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(name._GetPtr(), nullptr);
    if (!loader)
        return SmartPtr<Texture2D>();
    return Texture2D::Load(SmartPtr<TextureSource>(loader.GetPtr()), 0, Texture::Pad, true);
}

TEST_F(SkyworldDraw, TheShippedIslandAndFigureLoadAndDraw)
{
    SmartPtr<BinModelFile> islandFile = BinModelFile::LoadBinModelFile(AsciiString("models/island.binmodel"));
    SmartPtr<SkinModelFile> figureFile = SkinModelFile::LoadSkinModelFile(AsciiString("models/figure.skinmodel"), true);
    SmartPtr<AnimDataFile> idle = AnimDataFile::LoadAnimDataFile(AsciiString("models/figure/idle.animdata"));
    SmartPtr<AnimDataFile> wave = AnimDataFile::LoadAnimDataFile(AsciiString("models/figure/wave.animdata"));
    // The message names the folder, since the usual cause of a failure here is content that was
    // not built or was not found.
    ASSERT_TRUE(islandFile && figureFile && idle && wave) << "content folder " << Testing::BuiltContentFolder();
    ASSERT_EQ(islandFile->m_meshes.size(), 3u);
    ASSERT_EQ(figureFile->m_meshes.size(), 2u);
    ASSERT_EQ(wave->m_materialAnimations.size(), 1u);
    // The idle binding is only checked for success; the frame below is posed with the wave.
    ASSERT_NE(figureFile->AddAnimationFromAnimDataFile(idle.GetPtr(), false), nullptr);
    AnimationBinding* waving = figureFile->AddAnimationFromAnimDataFile(wave.GetPtr(), false);
    ASSERT_NE(waving, nullptr);
    EXPECT_STREQ(waving->m_name._GetPtr(), "wave");

    // Replaces the library loader set by FillScene. It must happen before LoadModelResources,
    // which looks up the materials' textures; the library's fallback checker stays in place.
    m_scene->m_textureLoader = GameScene_Skyworld::TextureLoader(&FromContent);
    m_scene->m_skySpecularTexture = FromContent(m_scene->m_skySpecularTextureName);
    m_scene->m_skyTexture = FromContent(m_scene->m_skyTextureName);
    EXPECT_TRUE(m_scene->m_skySpecularTexture && m_scene->m_skyTexture);
    SmartPtr<GameBinModel> island = islandFile->CreateGameBinModel();
    SmartPtr<GameSkinModel> figure = figureFile->CreateGameSkinModel();
    ASSERT_TRUE(island && figure);
    figure->m_modelMatrix = M44::Translation(-1.5f, 0.0f, 1.0f);
    m_scene->LoadModelResources(island, false);
    m_scene->LoadModelResources(figure, false);
    m_scene->m_binModels.push_back(island);
    m_scene->m_skinModels.push_back(figure);
    // A surface passes if its texture loaded or if its material names none, so only a named
    // texture that failed to load is reported.
    for (auto& surface : island->m_drawSurfaces)
        EXPECT_TRUE(static_cast<SkyworldMaterial*>(surface.m_sceneMaterial.GetPtr())->m_diffuseTexture ||
                    surface.m_material.m_diffuseTextureName.IsEmpty());
    Testing::SkyworldTestDrawLoop::SetPose(*figure, waving, 15);

    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    // The shipped scene is viewed with y up, whereas the models built in this file stand along z.
    loop.SetEye(V3(2.0f, 6.0f, 9.0f), V3(0, 0.5f, 0), V3(0, 1, 0));
    const PassCounts counts = loop.Draw();
    // The expected colour draws are one for each of the island's three meshes plus one for each
    // batch over the figure's two meshes.
    size_t batches = 0;
    for (auto* mesh : figureFile->m_meshes)
        batches += mesh->m_batches.size();
    EXPECT_EQ(counts.colourDraws, islandFile->m_meshes.size() + batches);
    EXPECT_EQ(Golden("shipped_island_and_figure"), "");
}

// Bundle jobs load models and animations and build their materials on four workers while the
// render thread goes on drawing.
TEST_F(SkyworldDraw, ModelsLoadOnFourWorkersWhileTheMainThreadDraws)
{
    // This island belongs to the fixture's scene, which only the main thread uses; the workers
    // make scenes of their own.
    SmartPtr<GameBinModel> island = AddIsland();
    ASSERT_TRUE(island);
    // A round whose files fail to load raises failures but not loaded, so loaded can then stay
    // below 40 and the frame limit ends the drawing loop.
    std::atomic<int> loaded{0};
    std::atomic<int> failures{0};
    // The workers start once the first frame is under way, so loading and drawing overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
    {
        // The lambda refers to locals of this test by reference, so the threads have to be joined
        // before the test body ends.
        workers.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 10; ++round)
            {
                SmartPtr<BinModelFile> file = IslandFile();
                Figure figure = MakeFigure();
                if (!file || !figure.waveBinding)
                {
                    ++failures;
                    continue;
                }
                // The job's own scene, made and dropped around one model's materials.
                SmartPtr<GameScene_Skyworld> scene(new GameScene_Skyworld(
                    AsciiString("textures/skyworld/outdoorSky.tex"),
                    AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f));
                // Set by hand instead of through FillScene, which may create textures with GL
                // calls; the workers only look up textures that SetUp already made on the render
                // thread.
                scene->m_textureLoader = GameScene_Skyworld::TextureLoader(&FromLibrary);
                SmartPtr<GameBinModel> model = file->CreateGameBinModel();
                // Deferred, and with no RefreshShaders call after it: the programs are GL work
                // that belongs to the render thread, so these materials are built without them.
                scene->LoadModelResources(model, true);
                SmartPtr<GameSkinModel> skinned = figure.file->CreateGameSkinModel();
                scene->LoadModelResources(skinned, true);
                // Rounds 0 to 9 all lie within the 20 frames of the wave, and each round evaluates
                // a different one.
                SmartPtr<AnimationPose> pose = figure.waveBinding->GetPose(round);
                pose->BuildRenderBones();
                if (!model->m_drawSurfaces[0].m_sceneMaterial || !skinned->m_drawSurfaces[0].m_sceneMaterial)
                    ++failures;
                ++loaded;
            }
        });
    }
    Testing::SkyworldTestDrawLoop loop(*m_scene, Context().GetFrameBuffer(), c_side, c_side);
    loop.SetEye(V3(-1.0f, -5.5f, 4.0f), V3(0, 0, 0.4f));
    int frames = 0;
    // The body runs once before the condition is tested, so a frame is drawn before go releases
    // the workers. Drawing then continues until four workers with ten rounds each have counted 40,
    // or the frame limit is reached.
    do
    {
        loop.Draw();
        go.store(true);
        ++frames;
    } while (loaded.load() < 40 && frames < 100000);
    // Joined before the counters are checked, so that late rounds are included and no thread still
    // refers to the locals.
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(loaded.load(), 40);
    EXPECT_GT(frames, 0);
}
} // namespace
