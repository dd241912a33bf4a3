/*
 * Checks materials filled from byte blocks built in memory and through their own setters. Parse
 * wraps a list of keys in the block layout and runs ParseMaterialData, after which the tests look
 * at fields, the dirty flag or the returned result. The equality test works through setters and
 * public fields instead, and the last test picks materials from a frame list whose alpha values
 * tell which frame was chosen.
 */
#include "engine/render/renderer_material.h"

#include "engine/render/model_test_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Plinth::AsciiString;
using Plinth::RendererMaterial;
using Plinth::Testing::ChunkBytes;
using V3 = _Vector3<float>;

// Parses a block of the given keys onto `m`, with "MatEnd" after them.
bool Parse(RendererMaterial& m, const ChunkBytes& keys, bool end = true)
{
    // One float stands ahead of the first key in a block, so it has to be written before the keys
    // are appended.
    ChunkBytes block;
    block.F(1.0f).Append(keys);
    if (end)
        block.Str("MatEnd");
    const unsigned char* cursor = block.Data();
    const bool ok = RendererMaterial::ParseMaterialData(&m, &cursor, block.Data() + block.Size());
    // Holds whether or not the parse succeeds: the cursor may stop at the end but not beyond it.
    EXPECT_LE(cursor, block.Data() + block.Size());
    return ok;
}

TEST(RendererMaterial, DefaultsStartDirty)
{
    RendererMaterial m;
    EXPECT_TRUE(m.IsDirty());
    EXPECT_EQ(m.m_specularPower, 22.0f);
    EXPECT_EQ(m.m_ambientScale, 1.0f);
    EXPECT_EQ(m.m_alpha, 1.0f);
    EXPECT_EQ(m.m_diffuseColour, V3(1, 1, 1));
    EXPECT_TRUE(m.m_canUseDepthWrites);
    EXPECT_TRUE(m.CanUseDepthWritesThisFrame());
    EXPECT_FALSE(m.NeedsUVOffsetsThisFrame());
    EXPECT_FALSE(m.NeedsRimShadingThisFrame());
}

TEST(RendererMaterial, BlockKeysTable)
{
    struct Case
    {
        const char* what;
        std::function<void(ChunkBytes&)> keys;
        std::function<bool(const RendererMaterial&)> check;
    };
    // Colour components are written on a 0 to 255 scale and stored divided by 255, so 51 becomes
    // 0.2. Fields that no key names must keep their defaults.
    const Case cases[] = {
        {"diffuse colour", [](ChunkBytes& b) { b.Str("rgb_diffuseColourMod").Fs({255, 0, 51}); },
         [](const RendererMaterial& m) { return m.m_diffuseColour == V3(1, 0, 0.2f); }},
        {"specular colour", [](ChunkBytes& b) { b.Str("rgb_specularColourMod").Fs({0, 255, 0}); },
         [](const RendererMaterial& m) { return m.m_specularColour == V3(0, 1, 0); }},
        {"rim", [](ChunkBytes& b) { b.Str("rgb_rimColourMod").Fs({255, 255, 255}).Str("f_rimPowerMod").F(2).Str("f_rimScaleMod").F(0.5f); },
         [](const RendererMaterial& m) {
             return m.m_rimColour == V3(1, 1, 1) && m.m_rimPower == 2 && m.m_rimScale == 0.5f &&
                    const_cast<RendererMaterial&>(m).NeedsRimShadingThisFrame();
         }},
        {"specular", [](ChunkBytes& b) { b.Str("f_specularLevelMod").F(0.3f).Str("f_specularPowMod").F(8); },
         [](const RendererMaterial& m) { return m.m_specularScale == 0.3f && m.m_specularPower == 8; }},
        {"alpha 0.5 blends", [](ChunkBytes& b) { b.Str("f_alphaLevelMod").F(0.5f); },
         [](const RendererMaterial& m) { return m.m_alpha == 0.5f && m.m_alphaBlend; }},
        {"alpha back to 1", [](ChunkBytes& b) { b.Str("f_alphaLevelMod").F(0.5f).Str("f_alphaLevelMod").F(1.0f); },
         [](const RendererMaterial& m) { return m.m_alpha == 1.0f && !m.m_alphaBlend; }},
        {"capital prefix reads a float, changes nothing", [](ChunkBytes& b) { b.Str("F_alphaLevelMod").F(0.5f).Str("f_specularPowMod").F(9); },
         [](const RendererMaterial& m) { return m.m_alpha == 1.0f && m.m_specularPower == 9; }},
        {"uv scroll", [](ChunkBytes& b) { b.Str("f_U_uvScrollMod").F(0.25f).Str("f_V_uvScrollMod").F(0.5f); },
         [](const RendererMaterial& m) {
             // U is stored with its sign flipped and V as read: 0.25 and 0.5 give -0.25 and 0.5.
             return m.m_textureOffsetU == -0.25f && m.m_textureOffsetV == 0.5f &&
                    const_cast<RendererMaterial&>(m).NeedsUVOffsetsThisFrame();
         }},
        {"flags", [](ChunkBytes& b) { b.Str("b_twoSidedMod").F(1).Str("b_textureAlphaMod").F(1).Str("b_alphaTestMod").F(1); },
         [](const RendererMaterial& m) { return m.m_twoSided && m.m_useTextureAlpha && m.m_alphaTest; }},
        {"names", [](ChunkBytes& b) {
             b.Str("s_Matname").Str("rock").Str("s_DiffuseTex").Str("rock.tex").Str("s_ToonTex").Str("toon");
             b.Str("s_SecondDiffuseTex").Str("moss").Str("s_GlossMapTex").Str("gloss").Str("s_NormalMapTex").Str("bump");
         },
         [](const RendererMaterial& m) {
             return std::string(m.m_name._GetPtr()) == "rock" && std::string(m.m_diffuseTextureName._GetPtr()) == "rock.tex" &&
                    std::string(m.m_toonTextureName._GetPtr()) == "toon" &&
                    std::string(m.m_secondDiffuseTextureName._GetPtr()) == "moss" &&
                    std::string(m.m_glossMapTextureName._GetPtr()) == "gloss" &&
                    std::string(m.m_normalMapTextureName._GetPtr()) == "bump";
         }},
        {"diffuse none", [](ChunkBytes& b) { b.Str("s_DiffuseTex").Str("a").Str("s_DiffuseTex").Str("none"); },
         [](const RendererMaterial& m) { return m.m_diffuseTextureName.IsEmpty(); }},
        {"fullbright", [](ChunkBytes& b) { b.Str("s_diffuseMethodMod").Str("fullbright"); },
         [](const RendererMaterial& m) { return m.m_selfIllumination == 1.0f && m.m_diffuseMethodName.IsEmpty(); }},
        {"methods", [](ChunkBytes& b) { b.Str("s_diffuseMethodMod").Str("toon").Str("s_specularMethodMod").Str("phong"); },
         [](const RendererMaterial& m) {
             return std::string(m.m_diffuseMethodName._GetPtr()) == "toon" &&
                    std::string(m.m_specularMethodName._GetPtr()) == "phong";
         }},
        {"unknown keys of each prefix are read past",
         [](ChunkBytes& b) {
             // The prefix alone decides how much follows an unknown key: three floats for rgb_,
             // one for f_ or b_, a string for s_ and nothing for a key without a prefix.
             b.Str("rgb_x").Fs({1, 2, 3}).Str("f_x").F(1).Str("b_x").F(1).Str("s_x").Str("y").Str("plain");
             // This key is recognised only if the values before it were skipped by their exact
             // size; a byte too many or too few would leave the power at 22.
             b.Str("f_specularPowMod").F(7);
         },
         [](const RendererMaterial& m) { return m.m_specularPower == 7; }},
    };
    for (const Case& c : cases)
    {
        RendererMaterial m;
        ChunkBytes keys;
        c.keys(keys);
        EXPECT_TRUE(Parse(m, keys)) << c.what;
        EXPECT_TRUE(c.check(m)) << c.what;
    }
}

TEST(RendererMaterial, DirtyMarksFollowTheKeys)
{
    // A new material is dirty, so the flag is cleared before the parse. Despite its name, the
    // lambda returns true when the parse marked the material dirty.
    auto parsedClean = [](const ChunkBytes& keys) {
        RendererMaterial m;
        m.SetDirty(false);
        Parse(m, keys);
        return m.IsDirty();
    };
    // Unchanged values leave it clean, except the keys that always mark.
    EXPECT_FALSE(parsedClean(ChunkBytes().Str("f_specularPowMod").F(22).Str("rgb_diffuseColourMod").Fs({255, 255, 255})));
    EXPECT_TRUE(parsedClean(ChunkBytes().Str("f_specularPowMod").F(23)));
    // Scale 0 and the black rim colour below equal the defaults, yet these keys still mark, so a
    // rim key dirties the material whatever its value.
    EXPECT_TRUE(parsedClean(ChunkBytes().Str("f_rimScaleMod").F(0)));
    EXPECT_TRUE(parsedClean(ChunkBytes().Str("rgb_rimColourMod").Fs({0, 0, 0})));
    EXPECT_TRUE(parsedClean(ChunkBytes().Str("s_specularMethodMod").Str("")));

    RendererMaterial m;
    m.SetDirty(false);
    m.SetToonTextureName("none"); // empty already, still marks
    EXPECT_TRUE(m.IsDirty());
    m.SetDirty(false);
    m.SetSecondDiffuseTextureName("");
    EXPECT_FALSE(m.IsDirty());
    // An empty pointer replaces an empty pointer, and the material is still marked.
    m.SetDiffuseTexture(Plinth::SmartPtr<Plinth::Texture2D>());
    EXPECT_TRUE(m.IsDirty());
}

TEST(RendererMaterial, BlocksCutShortFailWithoutReadingPastTheEnd)
{
    // A string takes its length plus five bytes and a float four. The colour key is 25 bytes with
    // 12 of values, the name key 14 with 10 of value, and the end mark 11, which makes 76 with the
    // leading float.
    ChunkBytes keys;
    keys.Str("rgb_diffuseColourMod").Fs({255, 0, 0}).Str("s_Matname").Str("stone");
    ChunkBytes block;
    block.F(1).Append(keys).Str("MatEnd");
    // Starting at 4 keeps the leading float whole, and stopping short of the full size means the
    // end mark is never complete.
    for (uint32_t cut = 4; cut < block.Size(); ++cut)
    {
        RendererMaterial m;
        const unsigned char* cursor = block.Data();
        const bool ok = RendererMaterial::ParseMaterialData(&m, &cursor, block.Data() + cut);
        EXPECT_LE(cursor, block.Data() + cut);
        // A block may end without "MatEnd" at a key boundary; a cut inside a key or value fails.
        const bool boundary = cut == 4 || cut == 4 + 25 + 12 || cut == 4 + 25 + 12 + 14 + 10;
        // Only the cuts at 4, 41 and 65 succeed. A cut at 66 leaves one byte of the end mark,
        // which counts as a damaged key.
        EXPECT_EQ(ok, boundary) << cut;
    }
    // Without "MatEnd" the block runs to the end of the data.
    RendererMaterial m;
    EXPECT_TRUE(Parse(m, keys, false));
    EXPECT_STREQ(m.m_name._GetPtr(), "stone");
}

TEST(RendererMaterial, EqualityAndCopies)
{
    RendererMaterial a;
    RendererMaterial b;
    a.SetName("one");
    b.SetName("two");
    EXPECT_TRUE(a == b); // names are not compared
    b.SetDirty(false);
    EXPECT_TRUE(a == b);
    // Each entry moves a material away from its defaults. A field that equality skipped would fail
    // the first check below, and one that the copy left out would fail the second.
    const std::function<void(RendererMaterial&)> changes[] = {
        [](RendererMaterial& m) { m.SetAlpha(0.5f); },
        [](RendererMaterial& m) { m.SetAmbientColour(V3(0, 0, 0)); },
        [](RendererMaterial& m) { m.SetDiffuseTextureName("x"); },
        [](RendererMaterial& m) { m.SetTwoSided(true); },
        [](RendererMaterial& m) { m.m_textureOffsetV = 0.1f; },
        [](RendererMaterial& m) { m.m_rimPower = 1; },
        [](RendererMaterial& m) { m.SetGlossMapTextureName("g"); },
        [](RendererMaterial& m) { m.m_thirdMethodName = "t"; },
        [](RendererMaterial& m) { m.m_alphaTest = true; },
    };
    for (const auto& change : changes)
    {
        RendererMaterial c;
        change(c);
        EXPECT_FALSE(c == a);
        RendererMaterial copy;
        // The source c is still dirty from construction, so clearing the target first makes a
        // copied flag visible.
        copy.SetDirty(false);
        c.MemberCopyTo(copy, true);
        EXPECT_TRUE(copy == c);
        EXPECT_FALSE(copy.IsDirty()); // the copy leaves the target's flag alone
    }
    // Without textures the diffuse name, texture alpha, gloss and normal maps stay the target's.
    RendererMaterial source;
    source.SetDiffuseTextureName("d");
    source.SetUseTextureAlpha(true);
    source.SetNormalMapTextureName("n");
    source.SetSpecularPower(5);
    RendererMaterial target;
    source.MemberCopyTo(target, false);
    EXPECT_TRUE(target.m_diffuseTextureName.IsEmpty());
    EXPECT_FALSE(target.m_useTextureAlpha);
    EXPECT_TRUE(target.m_normalMapTextureName.IsEmpty());
    EXPECT_EQ(target.m_specularPower, 5);
}

TEST(AnimatedRendererMaterial, FramesAreClampedAndNotBlended)
{
    Plinth::AnimatedRendererMaterial anim;
    // Frame i gets alpha i / 10, so the alpha of a returned material tells its source frame: 0.3
    // is frame 3.
    anim.m_frames.resize(6);
    for (int i = 0; i < 6; ++i)
        anim.m_frames[i].SetAlpha(float(i) / 10.0f);
    struct Case
    {
        int a, b;
        float blend;
        float alpha;
    };
    // Blend 0.5 still picks a, while 1 and 2 pick b. Indices are clamped to the six frames: with 9
    // and 1, a becomes 5 and gives 0.5; with 0 and 99, b becomes 5 and gives 0.5 too.
    for (const Case& c : {Case{2, 5, 0.5f, 0.2f}, Case{2, 5, 1.0f, 0.5f}, Case{2, 5, 0.0f, 0.2f}, Case{2, 5, -1.0f, 0.2f},
                          Case{3, 3, 0.5f, 0.3f}, Case{-4, 5, 0.5f, 0.0f}, Case{9, 1, 0.5f, 0.5f}, Case{0, 99, 2.0f, 0.5f}})
    {
        Plinth::SmartPtr<RendererMaterial> m = anim.GetBlendedMaterial(c.a, c.b, c.blend);
        ASSERT_TRUE(m);
        EXPECT_FLOAT_EQ(m->m_alpha, c.alpha) << c.a << " " << c.b << " " << c.blend;
    }
    // Both temporaries live until the comparison is done, so the second cannot reuse the first
    // one's address.
    EXPECT_NE(anim.GetMaterial(1).GetPtr(), anim.GetMaterial(1).GetPtr()); // a new material each time
    // With no frames there is no index to clamp to, and the result is a null pointer.
    EXPECT_FALSE(Plinth::AnimatedRendererMaterial().GetMaterial(0));
}
} // namespace
