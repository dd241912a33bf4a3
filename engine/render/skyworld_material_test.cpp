// The sky-world scene and the materials' define lists, built as a bundle job builds them: no GL.

#include "engine/render/skyworld_material.h"

#include "engine/render/bin_model_file.h"
#include "engine/render/game_model.h"
#include "engine/render/model_test_bytes.h"
#include "engine/render/skin_model_file.h"
#include "engine/render/anim_data_file.h"
#include "engine/render/skyworld_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::Testing::ChunkBytes;
using Defines = std::set<std::string>;

// Turns the list into a set, so the comparisons ignore the order of the defines and would not
// notice one that was added twice.
Defines AsSet(const DefineList& list)
{
    Defines out;
    for (const AsciiString& d : list.GetDefines())
        out.insert(d._GetPtr());
    return out;
}

// The bone limit is read from the skin model file code, so the expected define follows a change of
// that limit. Name and number need the single space between them to match the list's text.
std::string BoneMax()
{
    return "MAX_BONES_TOTAL " + std::to_string(SkinModelFile::GetMaximumBoneCount());
}

// A texture object that needs no GL: only its identity and alpha flag are read here.
class StubTexture : public Texture2D
{
public:
    // The resource base is virtual, so this most derived class has to initialise it itself, and it
    // does so before Texture2D is built.
    explicit StubTexture(bool alpha) : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(0) { m_hasAlpha = alpha ? 1u : 0u; }
    void Set() override {}
    void UnSet(bool) override {}
    // Every stub gives the same hash, so tests tell two stubs apart by pointer.
    uint32_t GetHash() const override { return 7; }
    uint32_t GetHandle() override { return 0; }
};

// Each call makes a new object owned by the returned pointer. A test that checks identity has to
// keep that pointer.
SmartPtr<Texture2D> Stub(bool alpha = false)
{
    return SmartPtr<Texture2D>(new StubTexture(alpha));
}

// Each row sets a few properties on a fresh material and compares both define lists as whole sets,
// so a surplus define fails just as a missing one does.
TEST(SkyworldMaterial, DefineListsFollowTheMaterialsProperties)
{
    struct Case
    {
        const char* what;
        bool skinned;
        unsigned bones;
        std::function<void(RendererMaterial&)> set;
        // The count asked for, which may be above the compiled limit: the row with 4 expects
        // OMNILIGHT_COUNT 3.
        int omniLights;
        Defines colour;
        Defines depth;
    };
    const std::string max = BoneMax();
    const std::vector<Case> cases = {
        {"plain static", false, 0, [](RendererMaterial&) {}, 0, {"USE_STATIC", "USE_IMAGE_BASED_LIGHTING"},
         {"USE_STATIC", "USE_DEPTH_RENDERING"}},
        {"fullbright static", false, 0, [](RendererMaterial& m) { m.m_selfIllumination = 1.0f; }, 0, {"USE_STATIC"},
         {"USE_STATIC", "USE_DEPTH_RENDERING"}},
        {"math specular, toon, four omni lights", false, 0,
         [](RendererMaterial& m) {
             m.m_specularScale = 0.5f;
             // The method name picks the extra specular define: this one gives USE_SPECULAR_MATH,
             // while the faceted name in the next row gives USE_SPECULAR_SKIPPING.
             m.m_specularMethodName = AsciiString("mathbasedperpixel");
             m.m_toonTexture = Stub();
         },
         4,
         {"USE_STATIC", "USE_IMAGE_BASED_LIGHTING", "USE_SPECULAR", "USE_SPECULAR_MATH", "USE_TOON_SHADING",
          "USE_PP_LIGHTING", "OMNILIGHT_COUNT 3"},
         {"USE_STATIC", "USE_DEPTH_RENDERING"}},
        {"faceted specular just above the threshold", false, 0,
         [](RendererMaterial& m) {
             // This row and the one after it pin the threshold from both sides: 0.011 turns
             // USE_SPECULAR on and 0.01 leaves it off.
             m.m_specularScale = 0.011f;
             m.m_specularMethodName = AsciiString("imagebasedperpixel_faceted");
         },
         1, {"USE_STATIC", "USE_IMAGE_BASED_LIGHTING", "USE_SPECULAR", "USE_SPECULAR_SKIPPING", "USE_PP_LIGHTING",
             "OMNILIGHT_COUNT 1"},
         {"USE_STATIC", "USE_DEPTH_RENDERING"}},
        {"specular 0.01 is off", false, 0, [](RendererMaterial& m) { m.m_specularScale = 0.01f; }, 0,
         {"USE_STATIC", "USE_IMAGE_BASED_LIGHTING"}, {"USE_STATIC", "USE_DEPTH_RENDERING"}},
        {"textures, scrolling, rim, alpha test", false, 0,
         [](RendererMaterial& m) {
             m.m_diffuseTexture = Stub();
             m.m_secondDiffuseTexture = Stub();
             m.m_glossMapTexture = Stub();
             // The offset is negative on purpose: USE_UV_ANIMATION has to appear for scrolling in
             // either direction. Of all the properties in this row, only the diffuse texture and
             // the alpha test reach the depth list.
             m.m_textureOffsetU = -0.25f;
             m.m_rimScale = 0.4f;
             m.m_alphaTest = true;
         },
         0,
         {"USE_STATIC", "USE_DIFFUSE_TEXTURE", "USE_IMAGE_BASED_LIGHTING", "USE_UV_ANIMATION", "USE_RIM_SHADING",
          "USE_ALPHA_TEST", "USE_TERRAIN_BLENDING", "USE_GLOSS_MAP"},
         {"USE_STATIC", "USE_DEPTH_RENDERING", "USE_DIFFUSE_TEXTURE", "USE_ALPHA_TEST"}},
        {"skinned, two bone weights", true, 2, [](RendererMaterial& m) { m.m_diffuseTexture = Stub(); }, 0,
         {"USE_SKINNING", "BONEWEIGHTS_USED_2", "USE_DIFFUSE_TEXTURE", max, "USE_IMAGE_BASED_LIGHTING"},
         {max, "USE_SKINNING", "BONEWEIGHTS_USED_2", "USE_DEPTH_RENDERING", "USE_DIFFUSE_TEXTURE"}},
        {"skinned without weights, alpha tested", true, 0, [](RendererMaterial& m) { m.m_alphaTest = true; }, 0,
         {max, "USE_IMAGE_BASED_LIGHTING", "USE_ALPHA_TEST"}, {max, "USE_ALPHA_TEST", "USE_DEPTH_RENDERING"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RendererMaterial source;
        c.set(source);
        SmartPtr<SkyworldMaterial> material;
        if (c.skinned)
        {
            auto* skinned = new GameScene_Skyworld_CoreMaterial_Skinmodel(source);
            // Has to come before the refresh, which reads the count: 2 gives USE_SKINNING and
            // BONEWEIGHTS_USED_2, while 0 leaves both out and keeps only the bone maximum. The
            // setter exists on the skinned class alone, hence the typed pointer.
            skinned->SetBonesUsed(c.bones);
            material = SmartPtr<SkyworldMaterial>(skinned);
        }
        else
        {
            material = SmartPtr<SkyworldMaterial>(new Skyworld_CoreMaterial_Static(source));
        }
        // Set before the refresh because the refresh derives the compiled count and the light
        // defines from it.
        material->SetNumOmniLights(c.omniLights);
        // Deferred: defines only, no GL.
        EXPECT_TRUE(material->RefreshShaders(true, true));
        EXPECT_EQ(AsSet(material->GetPass(0).m_defines), c.colour);
        EXPECT_EQ(AsSet(material->GetPass(1).m_defines), c.depth);
        // The limit is written out as 3, so raising c_maxCompiledOmniLights makes the four-light
        // row fail until its expectations are updated too.
        EXPECT_EQ(material->GetNumCompiledOmniLights(), c.omniLights > 3 ? 3 : c.omniLights);
        EXPECT_EQ(material->GetPass(0).m_program, nullptr);
    }
}

// The steps share one material and build on each other, so their order matters.
TEST(SkyworldMaterial, RefreshAndLightCountsFollowTheDirtyFlag)
{
    // The braces matter: with parentheses this line would declare a function. The temporary source
    // is gone after this statement, which is fine because the constructor copies its properties.
    Skyworld_CoreMaterial_Static material{RendererMaterial()};
    EXPECT_TRUE(material.IsDirty());
    EXPECT_TRUE(material.RefreshShaders(false, true));
    EXPECT_FALSE(material.IsDirty());
    EXPECT_FALSE(material.RefreshShaders(false, true));
    // The count already is 0, so setting it again must not mark the material dirty and cause a
    // needless rebuild. The change to 2 must.
    material.SetNumOmniLights(0);
    EXPECT_FALSE(material.IsDirty());
    material.SetNumOmniLights(2);
    EXPECT_TRUE(material.IsDirty());
    // The setter stores 5 as given, with no clamp. The next refresh, due because the light count
    // changed, overwrites it with the smaller of 2 and the limit 3.
    material.SetNumCompiledOmniLights(5);
    EXPECT_EQ(material.GetNumCompiledOmniLights(), 5);
    EXPECT_TRUE(material.RefreshShaders(false, true));
    EXPECT_EQ(material.GetNumCompiledOmniLights(), 2);

    // Every one of the 44 inputs is in both passes' name maps.
    for (int pass = 0; pass < 2; ++pass)
    {
        // A map collapses equal keys, so a full size also proves that no two slots share a name.
        EXPECT_EQ(material.GetPass(pass).m_names.size(), size_t(SkyworldMaterial::InputSlotCount));
        EXPECT_EQ(material.GetPass(pass).m_names.count(AsciiString("IN_diffuse_L2m1")), 1u);
    }
}

TEST(SkyworldMaterial, AlphaAndDepthWritesFollowTheFlags)
{
    struct Case
    {
        const char* what;
        // The rows fill these flags by position and they all have one type, so a swapped pair
        // would still compile.
        bool alphaTest, textureAlpha, textureHasAlpha, alphaBlend, vertexAlpha;
        float alpha;
        bool depthWrites;
        bool needsAlpha, canWrite;
    };
    // The two answers are separate. Texture alpha without an alpha channel needs no blending yet
    // still blocks depth writes, and alpha testing cancels both effects. Blending at 0.5 needs
    // alpha but keeps depth writes, while 0.995 already counts as opaque.
    const Case cases[] = {
        {"opaque", false, false, false, false, false, 1.0f, true, false, true},
        {"texture alpha", false, true, true, false, false, 1.0f, true, true, false},
        {"texture without alpha channel", false, true, false, false, false, 1.0f, true, false, false},
        {"alpha tested texture", true, true, true, false, false, 1.0f, true, false, true},
        {"blended at 0.5", false, false, false, true, false, 0.5f, true, true, true},
        {"blended at 0.995", false, false, false, true, false, 0.995f, true, false, true},
        {"vertex alpha", false, false, false, false, true, 1.0f, true, true, false},
        {"no depth writes", false, false, false, false, false, 1.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RendererMaterial source;
        source.m_alphaTest = c.alphaTest;
        source.m_useTextureAlpha = c.textureAlpha;
        source.m_diffuseTexture = Stub(c.textureHasAlpha);
        source.m_alphaBlend = c.alphaBlend;
        source.m_useVertexAlpha = c.vertexAlpha;
        source.m_alpha = c.alpha;
        source.m_canUseDepthWrites = c.depthWrites;
        // Both questions are answered from the copied properties, with no shader refresh
        // beforehand.
        Skyworld_CoreMaterial_Static material(source);
        EXPECT_EQ(material.NeedsAlphaThisFrame(), c.needsAlpha);
        EXPECT_EQ(material.CanUseDepthWritesThisFrame(), c.canWrite);
    }
}

TEST(GameScene_Skyworld, StartsWithThreeNormalisedLights)
{
    GameScene_Skyworld scene(AsciiString("textures/skyworld/outdoorSky.tex"),
                             AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f);
    ASSERT_EQ(scene.m_directionalLights.size(), 3u);
    // Directions before normalising. The first has length 1.414, so the light should hold about
    // (0, 0.707, -0.707).
    const float directions[3][3] = {{0, 1, -1}, {2, -1, -0.5f}, {-2, -1, -0.5f}};
    const uint32_t colours[3] = {0x00FFFFF0u, 0x00C8C8FFu, 0x00DCDCFFu};
    for (int i = 0; i < 3; ++i)
    {
        const auto& light = scene.m_directionalLights[i];
        const float length = std::sqrt(directions[i][0] * directions[i][0] + directions[i][1] * directions[i][1] +
                                       directions[i][2] * directions[i][2]);
        EXPECT_NEAR(light.m_direction.x, directions[i][0] / length, 1e-6f);
        EXPECT_NEAR(light.m_direction.y, directions[i][1] / length, 1e-6f);
        EXPECT_NEAR(light.m_direction.z, directions[i][2] / length, 1e-6f);
        EXPECT_EQ(light.m_colour.PlatformColour(), colours[i]);
        EXPECT_EQ(light.m_specularColour.PlatformColour(), colours[i]);
        EXPECT_EQ(light.m_brightness, 1.0f);
    }
    EXPECT_EQ(scene.m_sceneGraph.m_owner, &scene);
    // Materials are handed only the scene graph when they draw, so its owner pointer has to lead
    // back to the scene.
    EXPECT_EQ(GameScene_Skyworld::FromScenegraph(&scene.m_sceneGraph), &scene);
    EXPECT_EQ(scene.m_sceneValue, 0.4f);
    EXPECT_EQ(scene.m_ambientScale, 1.0f);
    EXPECT_FALSE(scene.m_diffuseCoefficients);
    EXPECT_FALSE(scene.m_fallbackTexture);
    EXPECT_EQ(scene.m_sceneBounds[3], 10000.0f);
}

// File-level state, because the loaders are plain functions with nowhere else to record calls. A
// test has to reset it before use.
std::vector<std::string> s_requested;
SmartPtr<Texture2D> s_delegateTexture;
SmartPtr<Texture2D> ByDelegate(const AsciiString& name)
{
    s_requested.push_back(name._GetPtr());
    return s_delegateTexture;
}
int s_fileLoads = 0;
// Returns an empty pointer, so the counter is the only sign that it was asked.
SmartPtr<Texture2D> ByFile(const char*)
{
    ++s_fileLoads;
    return SmartPtr<Texture2D>();
}

ChunkBytes TwoMeshIsland()
{
    ChunkBytes b;
    b.Tag("CorvaneMesh").Tag("Version").F(1.0f);
    // Both meshes name the same textures, so a request for any other name must come from a
    // material set on the surface later.
    for (const char* name : {"ground", "water"})
    {
        b.Tag("Name").Str(name).Tag("verts").F(3).F(0).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
        b.Tag("PlinthMat").F(1).Str("s_DiffuseTex").Str("grass.tex").Str("s_ToonTex").Str("none").Str("MatEnd");
    }
    return b.Trailer();
}

TEST(GameScene_Skyworld, LoadModelResourcesGivesEveryMeshACoreMaterial)
{
    // The file loader is shared by all scenes, so the test has to clear it again at the end.
    GameScene_Skyworld::SetTextureFileLoader(&ByFile);
    GameScene_Skyworld scene(AsciiString("a"), AsciiString("b"), 0.4f);
    s_requested.clear();
    s_fileLoads = 0;
    s_delegateTexture = Stub();

    // Without a delegate the file loader is asked; with one, never.
    EXPECT_FALSE(scene.LoadTexture(AsciiString("x.tex")));
    EXPECT_EQ(s_fileLoads, 1);
    scene.m_textureLoader = GameScene_Skyworld::TextureLoader(&ByDelegate);

    const ChunkBytes bytes = TwoMeshIsland();
    SmartPtr<BinModelFile> file = BinModelFile::LoadBinModelFileFromMemory("island", bytes.Data(), bytes.Size());
    ASSERT_TRUE(file);
    SmartPtr<GameBinModel> model = file->CreateGameBinModel();
    ASSERT_EQ(model->m_drawSurfaces.size(), 2u);
    // Carries a texture name but no texture, so loading has to go by the name.
    SmartPtr<RendererMaterial> previous(new RendererMaterial());
    previous->m_diffuseColour = _Vector3<float>(0.5f, 0.25f, 1.0f);
    previous->m_diffuseTextureName = AsciiString("sand.tex");
    model->m_drawSurfaces[1].m_sceneMaterial = previous;
    scene.LoadModelResources(model, true);

    EXPECT_EQ(s_fileLoads, 1);
    // "none" loads nothing; the second surface is built from the material it carried.
    EXPECT_EQ(s_requested, (std::vector<std::string>{"grass.tex", "sand.tex"}));
    // Back to the local reference alone: the surface has let go of the old material, and the new
    // one copied from it without keeping it.
    EXPECT_EQ(previous->GetRefCount(), 1u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The cast is unchecked, and the assertion below catches only null, not a material of
        // another class.
        auto* material = static_cast<Skyworld_CoreMaterial_Static*>(model->m_drawSurfaces[i].m_sceneMaterial.GetPtr());
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->UsedInRenderPass(RendererMaterial::RenderPass_Colour));
        EXPECT_FALSE(material->UsedInRenderPass(static_cast<RendererMaterial::RenderPass>(2)));
        // The material holds a plain pointer to its surface, so the surfaces must not move in
        // memory while it is in use.
        EXPECT_EQ(material->m_mesh, &model->m_drawSurfaces[i]);
        EXPECT_EQ(material->m_diffuseTexture.GetPtr(), s_delegateTexture.GetPtr());
        EXPECT_FALSE(material->m_toonTexture);
        // Loading fills in the defines but creates no vertex or index buffers, which lets this run
        // without GL.
        EXPECT_FALSE(material->BuffersCreated());
        EXPECT_EQ(AsSet(material->GetPass(0).m_defines).count("USE_DIFFUSE_TEXTURE"), 1u);
    }
    EXPECT_EQ(static_cast<SkyworldMaterial*>(model->m_drawSurfaces[1].m_sceneMaterial.GetPtr())->m_diffuseColour.y,
              0.25f);
    GameScene_Skyworld::SetTextureFileLoader(nullptr);
    // Drops the stub here, so it does not live on in file-level state until the program exits.
    s_delegateTexture = SmartPtr<Texture2D>();
}
} // namespace
