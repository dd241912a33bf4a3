/*
 * Checks how a texture name becomes an image on screen, first through ComponentTextureHandler
 * alone and then through a whole ComponentTexture. The handler tests set a name, call
 * LoadTexture() themselves and look at the dirty and loaded flags. The component tests build a
 * component with MakeTexture, change it through its properties, let Frame() bring it up to date
 * and, where the picture itself matters, read colours back with Pixel() after DrawFrame(). Many
 * tests loop over a table of cases and pass the case's name to the check, so a failure says which
 * row broke. Textures, files and the load counter come from ImageFixture.
 */
#include "engine/ui/widgets/component_texture.h"

#include "engine/render/draw_effect_container.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/widgets/image_widget_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using ImageTest::ImageFixture;

// Solid opaque red, which Pixel() reports as 0xFF0000FF because it packs red first and alpha last.
constexpr char c_svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                         "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#ff0000\"/></svg>";

// Compares with a small tolerance because the bounds are the result of float arithmetic. The
// checks are EXPECT, not ASSERT, so one failure still reports the other edges.
void ExpectRect(const PlinthRectangleT<float>& actual, float l, float t, float r, float b, const std::string& what)
{
    EXPECT_NEAR(actual.left, l, 1e-5f) << what;
    EXPECT_NEAR(actual.top, t, 1e-5f) << what;
    EXPECT_NEAR(actual.right, r, 1e-5f) << what;
    EXPECT_NEAR(actual.bottom, b, 1e-5f) << what;
}

// Adds nothing to the fixture; it gives the tests that drive a bare handler a suite name of their
// own.
class TextureHandler : public ImageFixture
{
};

// What a name is: the ending and the placeholder compare with case, everything else without.
TEST_F(TextureHandler, TheNameDecidesTheKindOfSource)
{
    // Both names are registered as ordinary textures. A handler that ignored case would take the
    // first for a vector image and the second for the built-in placeholder, and the load counter
    // would not move.
    AddTexture("ui/art.SVG", 8, 8);
    AddTexture("Placeholder", 8, 8);
    struct Case
    {
        const char* name;
        int placeholderType;
        bool svg;
        bool loads;
        bool fromFile;
    };
    // Type 3 has no placeholder, so the load fails there while types 0 to 2 succeed. The last two
    // rows, a name with spaces around it and an empty one, must fail without a load being counted.
    const Case cases[] = {
        {"ui/art.SVG", 0, false, true, true},
        {"Placeholder", 0, false, true, true},
        {"placeholder", 0, false, true, false},
        {"placeholder", 1, false, true, false},
        {"placeholder", 2, false, true, false},
        {"placeholder", 3, false, false, false},
        {"  ui/missing.tex ", 0, false, false, false},
        {"", 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        ComponentTextureHandler handler;
        // The type is set before the name and before loading, since it selects which placeholder
        // LoadTexture() fetches.
        handler.SetPlaceholderTextureType(c.placeholderType);
        handler.SetTextureName(AsciiString(c.name));
        EXPECT_EQ(handler.IsSvg(), c.svg) << c.name;
        EXPECT_TRUE(handler.IsTextureDirty()) << c.name;
        // The counter runs on through the whole loop, so each case compares the difference and not
        // the total.
        const int before = loads;
        EXPECT_EQ(handler.LoadTexture(), c.loads) << c.name << " " << c.placeholderType;
        EXPECT_EQ(handler.IsLoaded(), c.loads) << c.name;
        // A failed load clears the flag as well; otherwise a missing file would be tried again on
        // each update.
        EXPECT_FALSE(handler.IsTextureDirty()) << c.name;
        EXPECT_EQ(loads - before, c.fromFile ? 1 : 0) << c.name;
        if (!c.fromFile && c.loads)
        {
            // Compares pointers: the handler must hold the manager's own placeholder of that type,
            // not another texture that looks like it.
            EXPECT_EQ(handler.GetTexturePtr().GetPtr(), m_manager->GetPlaceholderTexture(c.placeholderType).GetPtr());
        }
    }

    // An atlas entry: the same text in other letter case leaves the handler clean.
    ComponentTextureHandler atlas;
    // The '#' splits the name: what stands before it becomes the atlas name, what follows it the
    // texture name.
    atlas.SetTextureName(AsciiString("ui/icons.atlas#Star"));
    EXPECT_TRUE(atlas.GetTextureAtlasName().Equals(AsciiString("ui/icons.atlas")));
    EXPECT_TRUE(atlas.GetTextureName().Equals(AsciiString("Star")));
    // Called for its effect on the dirty flag, so the result is not checked. Without it the
    // handler would still be dirty from the first name and the next check would prove nothing.
    atlas.LoadTexture();
    atlas.SetTextureName(AsciiString("UI/ICONS.ATLAS#star"));
    atlas.SetTextureAtlasName(AsciiString("ui/Icons.atlas"));
    EXPECT_FALSE(atlas.IsTextureDirty());
    // Same atlas but another entry, which is a real change and has to mark the handler dirty.
    atlas.SetTextureName(AsciiString("ui/icons.atlas#moon"));
    EXPECT_TRUE(atlas.IsTextureDirty());

    // Layers: found only when the layer exists; a target without a texture gives no container.
    const struct
    {
        const char* name;
        bool found;
    } layers[] = {{"@layer", true}, {"@LAYER", true}, {"@missing", false}, {"@x.Menu", false}};
    for (const auto& c : layers)
    {
        ComponentTextureHandler handler;
        handler.SetTextureName(AsciiString(c.name));
        // Loaded means here that the layer was found, not that it has a picture yet: "@layer"
        // succeeds although its container is still null.
        EXPECT_EQ(handler.LoadTexture(), c.found) << c.name;
        EXPECT_EQ(handler.IsLoaded(), c.found) << c.name;
        EXPECT_EQ(handler.GetGameTextureContainer(), nullptr) << c.name;
    }
}

// A vector image is read through the mounts and refused before parsing when too big or too deep;
// an unreadable one reports failure and is not retried until something marks it dirty.
TEST_F(TextureHandler, VectorImagesAreReadWithinTheCaps)
{
    // 65 groups inside the root element make 66 levels. The tags are closed again below, so the
    // document is well formed and only its depth can be the reason for refusing it.
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "<g>";
    std::string nested = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">" + deep;
    for (int i = 0; i < 65; ++i)
        nested += "</g>";
    nested += "</svg>";
    std::string big = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><!--";
    // The bulk sits in an XML comment: the file is just over 1 MiB but holds no shapes, so size
    // alone must get it refused.
    big += std::string(1024 * 1024, 'x');
    big += "--></svg>";
    AddFile("ui/ok.svg", c_svg);
    AddFile("ui/deep.svg", nested);
    AddFile("ui/big.svg", big);
    AddFile("ui/broken.svg", "<svg><rect");
    // The last row names an existing file by a path that climbs out of the root with "..", and it
    // must fail just like the absent one.
    const struct
    {
        const char* name;
        bool loads;
    } cases[] = {{"ui/ok.svg", true},     {"ui/deep.svg", false},  {"ui/big.svg", false},
                 {"ui/broken.svg", false}, {"ui/absent.svg", false}, {"../ui/ok.svg", false}};
    for (const auto& c : cases)
    {
        ComponentTextureHandler handler;
        // The negative height must not keep ui/ok.svg from loading and getting its quad.
        handler.SetSvgSize(_Vector2<float>(32.0f, -32.0f));
        handler.SetTextureName(AsciiString(c.name));
        // The ending alone decides this, before any file is opened, so it holds for the absent and
        // broken files too.
        ASSERT_TRUE(handler.IsSvg()) << c.name;
        EXPECT_EQ(handler.LoadTexture(), c.loads) << c.name;
        EXPECT_EQ(handler.IsLoaded(), c.loads) << c.name;
        EXPECT_EQ(handler.GetSvgQuadPtr() != nullptr, c.loads) << c.name;
        EXPECT_FALSE(handler.IsTextureDirty()) << c.name;
    }
    // Only real open elements count. The self-closing b, the tag inside the comment, the one
    // inside CDATA and the '>' in the quoted attribute add no lasting level, so the deepest point
    // is e inside a, which is 2.
    EXPECT_TRUE(Lattice::ImageFileLimits::NestingWithin("<a><b/><!-- <c> --><![CDATA[<d>]]><e x='>'></e></a>", 52, 2));
    // Here a, b and c are open at once: three levels against a limit of two.
    EXPECT_FALSE(Lattice::ImageFileLimits::NestingWithin("<a><b><c></c></b></a>", 21, 2));
}

TEST_F(TextureHandler, UVBoundsFollowThePaddedContentAndTurnRenderTargets)
{
    // The storage is 256 by 256 but the picture fills only 200 by 100 of it, so the used part ends
    // at 200/256 = 0.78125 across and 100/256 = 0.390625 down.
    AddTexture("ui/padded.tex", 256, 256, 0xFFFFFFFFu, PlinthRectangleT<int32_t>(0, 0, 200, 100));
    ComponentTextureHandler handler;
    handler.SetPow2RescaleMethod(Texture::Pad);
    handler.SetTextureName(AsciiString("ui/padded.tex"));
    ASSERT_TRUE(handler.LoadTexture());
    PlinthRectangleT<float> region;
    // False means the picture does not fill its storage; the region it does fill comes back
    // through the argument.
    EXPECT_FALSE(handler.GetUVBoundsAreUnit(region));
    ExpectRect(region, 0.0f, 0.0f, 0.78125f, 0.390625f, "content region");
    // A request for the whole image, 0 to 1, is mapped into the content region so that the padding
    // never shows.
    ExpectRect(handler.GetCalculatedUVBounds(_Vector2<float>(0, 0), _Vector2<float>(1, 1)), 0.0f, 0.0f, 0.78125f,
               0.390625f, "full request");
    // Scaled textures fill their storage.
    handler.SetPow2RescaleMethod(Texture::Scale);
    // The method is changed after loading and the texture is not loaded again: the bounds are
    // worked out from the current method at the time of the call.
    ExpectRect(handler.GetCalculatedUVBounds(_Vector2<float>(0, 0), _Vector2<float>(1, 1)), 0, 0, 1, 1, "scale");

    ComponentTextureHandler target;
    target.SetTextureName(AsciiString("@layer"));
    ASSERT_TRUE(target.LoadTexture());
    // Top and bottom are exchanged for a render target, so v runs from 1 down to 0.
    ExpectRect(target.GetCalculatedUVBounds(_Vector2<float>(0, 0), _Vector2<float>(1, 1)), 0, 1, 1, 0, "target");
}

class TextureComponent : public ImageFixture
{
protected:
    // Gives the component a known place and size first and runs configure afterwards, so a test
    // can override either. The 100 by 50 size is what the tiling and sprite size checks count on.
    // An empty function is allowed and means no further setup.
    ComponentTexture* MakeTexture(const std::function<void(ComponentTexture&)>& configure)
    {
        return Make<ComponentTexture>("ComponentTexture", [&](ComponentTexture& t) {
            t.SetSize(_Vector2<float>(100.0f, 50.0f));
            t.SetPosition(_Vector3<float>(10.0f, 10.0f, 0.0f));
            if (configure)
                configure(t);
        });
    }
};

TEST_F(TextureComponent, TextureCoordinatesTilingAndRescaleModes)
{
    // The component measures 100 by 50, so this size repeats exactly 100/25 = 4 times across and
    // 50/10 = 5 times down.
    AddTexture("ui/tile.tex", 25, 10);
    AddTexture("ui/padded.tex", 256, 256, 0xFFFFFFFFu, PlinthRectangleT<int32_t>(0, 0, 200, 100));
    struct Case
    {
        const char* what;
        std::function<void(ComponentTexture&)> configure;
        float l, t, r, b;
    };
    // In the first row, 128/512 = 0.25 is the left edge and (128 + 128)/512 = 0.5 the right one. A
    // zero range must give zero bounds instead of dividing by it. Scaling by 2 in the aspect row
    // makes the component 200 by 100, hence 8 by 10 tiles.
    const Case cases[] = {
        {"cell of 512",
         [](ComponentTexture& c) {
             Set(c, "texCoordPos", _Vector2<float>(128, 0));
             Set(c, "texCoordSize", _Vector2<float>(128, 128));
             Set(c, "texCoordRange", _Vector2<float>(512, 512));
         },
         0.25f, 0.0f, 0.5f, 0.25f},
        {"range zero", [](ComponentTexture& c) { Set(c, "texCoordRange", _Vector2<float>(0, 0)); }, 0, 0, 0, 0},
        {"tiling", [](ComponentTexture& c) { Set(c, "autoTilingEnabled", true); }, 0, 0, 4, 5},
        {"tiling keeps aspect",
         [](ComponentTexture& c) {
             Set(c, "autoTilingEnabled", true);
             Set(c, "autoTilingKeepAspect", true);
             c.SetScale(_Vector3<float>(2, 2, 1));
         },
         0, 0, 8, 10},
        {"pad",
         [](ComponentTexture& c) {
             Set(c, "texture", AsciiString("ui/padded.tex"));
             Set(c, "nonPow2RescaleMode", AsciiString("pad"));
         },
         0, 0, 0.78125f, 0.390625f},
    };
    for (const Case& c : cases)
    {
        // The common texture is set first, so the "pad" row can replace it with its own.
        ComponentTexture* texture = MakeTexture([&](ComponentTexture& t) {
            Set(t, "texture", AsciiString("ui/tile.tex"));
            c.configure(t);
        });
        // The image is loaded during the update, so the bounds mean nothing before it.
        Frame();
        ASSERT_TRUE(texture->GetTextureHandler().IsLoaded()) << c.what;
        ExpectRect(texture->GetUVBounds(), c.l, c.t, c.r, c.b, c.what);
        // Removed before the next row, so that one component at a time takes part in Frame().
        GameCore::DestroyEntity(texture);
    }
    // The rescale mode is written back in its own spelling.
    ComponentTexture* texture = MakeTexture({});
    Set(*texture, "nonPow2RescaleMode", AsciiString("pad"));
    EXPECT_STREQ(Get<AsciiString>(*texture, "nonPow2RescaleMode")._GetPtr(), "Pad");
    // An unknown name selects Scale; it does not leave the earlier Pad in place.
    Set(*texture, "nonPow2RescaleMode", AsciiString("stretch"));
    EXPECT_STREQ(Get<AsciiString>(*texture, "nonPow2RescaleMode")._GetPtr(), "Scale");
}

// A change of the coordinates or the tiling of a plain texture keeps its image.
TEST_F(TextureComponent, CoordinateChangesKeepAPlainTexture)
{
    AddTexture("ui/tile.tex", 25, 10);
    ComponentTexture* texture = MakeTexture([](ComponentTexture& t) { Set(t, "texture", AsciiString("ui/tile.tex")); });
    // Loads the image first, so that what follows tests keeping a texture and not loading it.
    Frame();
    ASSERT_TRUE(texture->GetTextureHandler().IsLoaded());
    Set(*texture, "texCoordPos", _Vector2<float>(0.5f, 0));
    Set(*texture, "autoTilingEnabled", true);
    Frame();
    EXPECT_TRUE(texture->GetTextureHandler().IsLoaded());
    EXPECT_TRUE(texture->GetTexturePtr());
}

// A sprite frame source that knows two frames. Its functions are handed over as plain pointers
// without an object, so the texture and the counter they work with have to be static.
struct FixtureFrames
{
    // Both frames share the same bounds and size; they differ in the rotated flag alone. For
    // another name it returns false and leaves the output untouched.
    static bool Find(const AsciiString& name, Lattice::SpriteFrameInfo& out)
    {
        if (!name.EqualsI(AsciiString("hero.png")) && !name.EqualsI(AsciiString("turned.png")))
            return false;
        out.uMin = 0.25f;
        out.vMin = 0.5f;
        out.uMax = 0.5f;
        out.vMax = 1.0f;
        out.xMin = 0;
        out.yMin = 0;
        out.xMax = 32;
        out.yMax = 16;
        // Both parts are non-zero and different, so a swapped or wrongly signed axis shows up in
        // the origin check.
        out.offset = _Vector2<float>(3, 4);
        out.rotated = name.EqualsI(AsciiString("turned.png"));
        out.texture = s_texture;
        return true;
    }
    // Counts the reads and loads nothing; the picture comes from s_texture.
    static void Read(const AsciiString&) { ++s_sheetsRead; }
    static inline SmartPtr<Texture2D> s_texture;
    static inline int s_sheetsRead = 0;
};

TEST_F(TextureComponent, SpriteFramesWithFlipsAndFrameSizes)
{
    AddTexture("sheet", 128, 64);
    // Must be set before a frame is looked up, because Find copies this pointer into its result.
    FixtureFrames::s_texture = m_textures["sheet"];
    Lattice::SpriteFrameSource source;
    source.ReadSheet = &FixtureFrames::Read;
    source.FindFrame = &FixtureFrames::Find;
    // The source is global, not tied to this test's components, so the end of the test has to put
    // an empty one back.
    Lattice::SetSpriteFrameSource(source);
    struct Case
    {
        const char* what;
        const char* frame;
        bool flipH, flipV, respectSize, useOffset;
        float l, t, r, b;
    };
    // A flip swaps two edges: horizontally 0.25 and 0.5 trade places, vertically 0.5 and 1.0. The
    // rotated frame keeps its bounds as stored, without any swap.
    const Case cases[] = {
        {"plain", "hero.png", false, false, false, false, 0.25f, 0.5f, 0.5f, 1.0f},
        {"rotated as stored", "turned.png", false, false, false, false, 0.25f, 0.5f, 0.5f, 1.0f},
        {"flip h", "hero.png", true, false, true, false, 0.5f, 0.5f, 0.25f, 1.0f},
        {"flip v", "hero.png", false, true, false, true, 0.25f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        const int readBefore = FixtureFrames::s_sheetsRead;
        ComponentTexture* texture = MakeTexture([&](ComponentTexture& t) {
            // Both options are in place before the sheet and the frame are named below, so they
            // already apply when the frame is taken up.
            if (c.respectSize)
                t.GetPropertyMap().SetProperty<bool>(UIPropertyMap::Name("respectSpriteFrameSize"), true);
            if (c.useOffset)
                t.GetPropertyMap().SetProperty<bool>(UIPropertyMap::Name("useSpriteFrameOffset"), true);
        });
        Set(*texture, "flipHorizontal", c.flipH);
        Set(*texture, "flipVertical", c.flipV);
        Set(*texture, "SpriteSheet", AsciiString("spritesheets/gallery.plist"));
        Set(*texture, "SpriteFrameName", AsciiString(c.frame));
        // One read for the whole sequence: naming the sheet causes it, while the flips and the
        // frame name must not add another.
        EXPECT_EQ(FixtureFrames::s_sheetsRead, readBefore + 1) << c.what;
        // No Frame() in between: the image has to be there as soon as the frame name is set.
        EXPECT_EQ(texture->GetTexturePtr().GetPtr(), FixtureFrames::s_texture.GetPtr()) << c.what;
        ExpectRect(texture->GetUVBounds(), c.l, c.t, c.r, c.b, c.what);
        // With respectSpriteFrameSize the frame's 32 by 16 replaces the component's own 100 by 50.
        EXPECT_EQ(texture->GetWidth(), c.respectSize ? 32.0f : 100.0f) << c.what;
        EXPECT_EQ(texture->GetHeight(), c.respectSize ? 16.0f : 50.0f) << c.what;
        const _Vector3<float> origin = texture->GetOrigin();
        // The frame's offset of (3, 4) becomes the origin (-3, 4): x changes sign and y does not.
        EXPECT_EQ(origin.x, c.useOffset ? -3.0f : 0.0f) << c.what;
        EXPECT_EQ(origin.y, c.useOffset ? 4.0f : 0.0f) << c.what;
        // An unknown frame, or no frame name, unloads the image.
        Set(*texture, "SpriteFrameName", AsciiString("nothing.png"));
        EXPECT_FALSE(texture->GetTexturePtr()) << c.what;
        GameCore::DestroyEntity(texture);
    }
    // Named in the screen file, before the component has loaded: the sheet is read then, and the
    // frame is the image once loading finishes.
    {
        const int readBefore = FixtureFrames::s_sheetsRead;
        ComponentTexture* texture = MakeTexture([&](ComponentTexture& t) {
            t.GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("SpriteSheet"),
                                                        AsciiString("spritesheets/gallery.plist"));
            t.GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("SpriteFrameName"), AsciiString("hero.png"));
        });
        EXPECT_EQ(FixtureFrames::s_sheetsRead, readBefore + 1);
        EXPECT_EQ(texture->GetTexturePtr().GetPtr(), FixtureFrames::s_texture.GetPtr());
        GameCore::DestroyEntity(texture);
    }
    Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
    // A static outlives the fixture, so the reference is dropped here; otherwise it would keep the
    // texture alive after the test.
    FixtureFrames::s_texture = SmartPtr<Texture2D>();
}

TEST_F(TextureComponent, BlendNamesAndTheirEffects)
{
    // The caller owns the containers the manager returns, hence the unique_ptr. They serve as a
    // reference for the effect pointers inside them, which is what the cases compare.
    std::unique_ptr<DrawEffectContainer> grayscale(m_manager->GetGrayScaleEffect());
    std::unique_ptr<DrawEffectContainer> multiply(m_manager->GetMultiplyAlphaEffect());
    std::unique_ptr<DrawEffectContainer> boost(m_manager->GetBoostColourEffect());
    ASSERT_TRUE(grayscale && multiply && boost);
    const Effect* none = nullptr;
    struct Case
    {
        const char* name;
        VertBatchBlendMode mode;
        const Effect* effect;
    };
    // Order matters, as each row starts from the state the row before left behind. "no such mode"
    // follows "GrayScale" and must change neither mode nor effect, and the final "alpha" shows
    // that an effect is dropped again when a mode has none.
    const Case cases[] = {
        {"alpha", VERTBATCH_BLEND_ALPHA, none},
        {"NONE", VERTBATCH_BLEND_OPAQUE, none},
        {"add", VERTBATCH_BLEND_ADDITIVE, none},
        {"premultiplied", VERTBATCH_BLEND_PREMULTIPLIED, none},
        {"UseTextureBlend", VERTBATCH_BLEND_FROM_CONTAINER, none},
        {"overlay", VERTBATCH_BLEND_MULTIPLY_ADD, none},
        {"multiplycolour", VERTBATCH_BLEND_MULTIPLY, multiply->m_currentEffect.GetPtr()},
        {"GrayScale", VERTBATCH_BLEND_ALPHA_SEPARATE, grayscale->m_currentEffect.GetPtr()},
        // From grayscale to multiply: the mode gets its own effect, not the one left over.
        {"multiplycolour", VERTBATCH_BLEND_MULTIPLY, multiply->m_currentEffect.GetPtr()},
        {"GrayScale", VERTBATCH_BLEND_ALPHA_SEPARATE, grayscale->m_currentEffect.GetPtr()},
        {"no such mode", VERTBATCH_BLEND_ALPHA_SEPARATE, grayscale->m_currentEffect.GetPtr()},
        {"alpha", VERTBATCH_BLEND_ALPHA, none},
    };
    ComponentTexture* texture = MakeTexture({});
    for (const Case& c : cases)
    {
        Set(*texture, "blendMode", AsciiString(c.name));
        EXPECT_EQ(texture->GetBlendMode(), c.mode) << c.name;
        const DrawEffectContainer* held = texture->GetDrawEffect();
        // A component without an effect may hold no container at all, so null is compared as "no
        // effect".
        EXPECT_EQ(held != nullptr ? held->m_currentEffect.GetPtr() : nullptr, c.effect) << c.name;
    }
    // Only the first three channels of a boost count.
    Set(*texture, "colourBoost", _Vector4<float>(0, 0, 0, 1));
    EXPECT_EQ(texture->GetDrawEffect(), nullptr);
    Set(*texture, "colourBoost", _Vector4<float>(0.5f, 0, 0.25f, 0));
    ASSERT_NE(texture->GetDrawEffect(), nullptr);
    EXPECT_EQ(texture->GetDrawEffect()->m_currentEffect.GetPtr(), boost->m_currentEffect.GetPtr());
    // The cast is there to reach the property list; nothing is changed through it.
    DrawEffectContainer* held = const_cast<DrawEffectContainer*>(texture->GetDrawEffect());
    EXPECT_EQ(held->m_propertyList.GetProperty("addColourValue_R")->Value<float>(), 0.5f);
    EXPECT_EQ(held->m_propertyList.GetProperty("addColourValue_B")->Value<float>(), 0.25f);
    // Setting the boost back to zero must drop the effect, not keep one that adds nothing.
    Set(*texture, "colourBoost", _Vector4<float>(0, 0, 0, 0));
    EXPECT_EQ(texture->GetDrawEffect(), nullptr);
}

TEST_F(TextureComponent, DisablingAssetChangesAndClones)
{
    AddTexture("ui/tile.tex", 25, 10);
    AddFile("ui/emblem.svg", c_svg);
    ComponentTexture* texture = MakeTexture([](ComponentTexture& t) {
        Set(t, "texture", AsciiString("ui/tile.tex"));
        // With this set, disabling lets go of the image at once, without an update, and enabling
        // brings it back by the next Frame().
        Set(t, "clearTextureOnDisable", true);
    });
    Frame();
    ASSERT_TRUE(texture->GetTexturePtr());
    texture->SetEnabled(false);
    EXPECT_FALSE(texture->GetTexturePtr());
    texture->SetEnabled(true);
    Frame();
    EXPECT_TRUE(texture->GetTexturePtr());

    // The changed file is loaded again at the next update, and only then.
    const int before = loads;
    // The name differs from the component's in letter case and must still match; the event marks
    // the handler dirty and loads nothing itself.
    m_manager->FireEventTextureAssetFileChanged(AsciiString("UI/TILE.TEX"));
    EXPECT_TRUE(texture->GetTextureHandler().IsTextureDirty());
    EXPECT_EQ(loads, before);
    Frame();
    EXPECT_EQ(loads, before + 1);
    EXPECT_FALSE(texture->GetTextureHandler().IsTextureDirty());
    // A change to some other file must leave this component alone.
    m_manager->FireEventTextureAssetFileChanged(AsciiString("ui/other.tex"));
    EXPECT_FALSE(texture->GetTextureHandler().IsTextureDirty());

    // A clone of a vector image rasterises a quad of its own; each is destroyed once.
    ComponentTexture* svg = MakeTexture([](ComponentTexture& t) { Set(t, "texture", AsciiString("ui/emblem.svg")); });
    Frame();
    ASSERT_NE(svg->GetTextureHandler().GetSvgQuadPtr(), nullptr);
    ComponentTexture* clone = static_cast<ComponentTexture*>(svg->Clone());
    ASSERT_NE(clone, nullptr);
    // Adding the clone to the screen and finishing its loading are separate steps, and both come
    // before the update that gives it a quad.
    m_screen->AddChild(clone, GameCore::HierarchyChangeReason::Detach);
    clone->FinishLoading(true);
    Frame();
    DrawFrame();
    ASSERT_NE(clone->GetTextureHandler().GetSvgQuadPtr(), nullptr);
    EXPECT_NE(clone->GetTextureHandler().GetSvgQuadPtr(), svg->GetTextureHandler().GetSvgQuadPtr());
    // The source goes first, then a frame is updated and drawn: a quad shared between the two
    // would now be gone for the clone.
    GameCore::DestroyEntity(svg);
    Frame();
    DrawFrame();
    EXPECT_NE(clone->GetTextureHandler().GetSvgQuadPtr(), nullptr);
}

// Clones of a loaded vector image (a page array filling itself from a template) take the picture
// their source parsed instead of reading the file again, unless they are given another name first.
TEST_F(TextureComponent, ClonesOfAVectorImageDrawTheParsedPicture)
{
    AddFile("ui/emblem.svg", c_svg);
    AddFile("ui/green.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                            "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#00ff00\"/></svg>");
    // Returns a setup function for a 40 by 40 component at the given left edge; its centre is then
    // at left + 20, 120, where the colours are read.
    const auto place = [](float left) {
        return [left](ComponentTexture& t) {
            Set(t, "texture", AsciiString("ui/emblem.svg"));
            t.SetPosition(_Vector3<float>(left, 100.0f, 0.0f));
            t.SetSize(_Vector2<float>(40.0f, 40.0f));
        };
    };
    ComponentTexture* source = MakeTexture(place(20.0f));
    Frame();
    ASSERT_NE(source->GetTextureHandler().GetSvgQuadPtr(), nullptr);
    // Gone from the mount: only the parsed picture can draw it from now on.
    ASSERT_TRUE(m_files->DeleteFile("ui/emblem.svg"));

    // The third row guards against a fallback: a clone given a missing file must show nothing,
    // which is the black background 0x000000FF, and not the red picture of its source.
    const struct
    {
        const char* what;
        const char* renamed;
        float left;
        bool loads;
        uint32_t colour;
    } cases[] = {
        {"a plain clone", nullptr, 120.0f, true, 0xFF0000FFu},
        {"renamed before loading", "ui/green.svg", 220.0f, true, 0x00FF00FFu},
        {"renamed to a file that is not there", "ui/absent.svg", 320.0f, false, 0x000000FFu},
    };
    std::vector<ComponentTexture*> clones;
    for (const auto& c : cases)
    {
        ComponentTexture* clone = static_cast<ComponentTexture*>(source->Clone());
        ASSERT_NE(clone, nullptr) << c.what;
        // The lefts are 100 apart and the components 40 wide, so no clone covers another or the
        // source's place.
        clone->SetPosition(_Vector3<float>(c.left, 100.0f, 0.0f));
        // Renamed before FinishLoading, while the clone has not yet made use of the parsed
        // picture.
        if (c.renamed != nullptr)
            Set(*clone, "texture", AsciiString(c.renamed));
        m_screen->AddChild(clone, GameCore::HierarchyChangeReason::Detach);
        clone->FinishLoading(true);
        clones.push_back(clone);
    }
    // The source's own picture outlives the source.
    GameCore::DestroyEntity(source);
    Frame();
    DrawFrame();
    for (size_t i = 0; i < clones.size(); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(clones[i]->GetTextureHandler().GetSvgQuadPtr() != nullptr, c.loads) << c.what;
        EXPECT_EQ(Pixel(int(c.left) + 20, 120), c.colour) << c.what;
    }
    EXPECT_EQ(Pixel(40, 120), 0x000000FFu) << "the destroyed source";
}

// A layer's picture through "@layer" is upright: red above, blue below, whole or in part.
TEST_F(TextureComponent, ALayerIsShownUprightThroughItsName)
{
    // The layer is 64 by 64, with one half-height component for each colour inside it. Their
    // positions are relative to the layer, so 0 and 32 stack them without a gap.
    ComponentRenderTarget* target = Make<ComponentRenderTarget>("ComponentRenderTarget", [](ComponentRenderTarget& t) {
        t.SetPosition(_Vector3<float>(300, 200, 0));
        t.SetSize(_Vector2<float>(64, 64));
        t.SetRenderTargetLayerName(AsciiString("layer"));
    });
    const auto half = [](float y, uint32_t argb) {
        return [y, argb](ComponentTexture& t) {
            Set(t, "texture", AsciiString("placeholder"));
            t.GetTextureHandler().SetPlaceholderTextureType(2);
            t.SetPosition(_Vector3<float>(0, y, 0));
            t.SetSize(_Vector2<float>(64, 32));
            // Colour takes alpha first and Pixel() gives it last: 0xFFFF0000 here is the
            // 0xFF0000FF expected below.
            t.SetColour(Colour(argb));
        };
    };
    Make<ComponentTexture>("ComponentTexture", half(0, 0xFFFF0000u), target);
    Make<ComponentTexture>("ComponentTexture", half(32, 0xFF0000FFu), target);
    ComponentTexture* whole = MakeTexture([](ComponentTexture& t) {
        Set(t, "texture", AsciiString("@layer"));
        t.SetPosition(_Vector3<float>(20, 20, 0));
        t.SetSize(_Vector2<float>(64, 64));
    });
    // Takes v from 0.25 to 0.75, which is rows 16 to 48 of the layer: 16 red rows and 16 blue
    // ones, stretched to 64. The seam thus falls at 20 + 32 = 52, between the probes at 50 and 56.
    ComponentTexture* part = MakeTexture([](ComponentTexture& t) {
        Set(t, "texture", AsciiString("@layer"));
        Set(t, "texCoordPos", _Vector2<float>(0, 0.25f));
        Set(t, "texCoordSize", _Vector2<float>(1, 0.5f));
        t.SetPosition(_Vector3<float>(120, 20, 0));
        t.SetSize(_Vector2<float>(64, 64));
    });
    // The layer has to be drawn before another component can show its picture, so several frames
    // pass before the colours are read.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        DrawFrame();
    }
    ASSERT_TRUE(whole->GetTextureHandler().IsLoaded());
    ASSERT_TRUE(part->GetTextureHandler().IsLoaded());
    const struct
    {
        const char* what;
        int x, y;
        uint32_t rgba;
    } probes[] = {
        {"whole top", 52, 24, 0xFF0000FFu},  {"whole bottom", 52, 80, 0x0000FFFFu},
        {"part top", 152, 24, 0xFF0000FFu},  {"part above middle", 152, 50, 0xFF0000FFu},
        {"part below middle", 152, 56, 0x0000FFFFu}, {"part bottom", 152, 80, 0x0000FFFFu},
    };
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), p.rgba) << p.what;
}
} // namespace

// A vector image is cut by a clipping parent and tinted by its colour exactly as a texture file is:
// a white picture tinted green, reaching 20 units past each side of its parent.
TEST_F(TextureComponent, VectorImagesClipAndTintAsTexturesDo)
{
    AddFile("ui/white.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                            "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#ffffff\"/></svg>");
    AddTexture("ui/white.tex", 32, 32);
    // The parents are 60 wide and 110 apart. A child reaches 20 past its parent, so even unclipped
    // neighbours would keep 10 units between them and could not colour each other's probes.
    const struct
    {
        const char* what;
        const char* parentType;
        const char* texture;
        int left;
    } cases[] = {
        {"texture file in a clipping panel", "ComponentVisual", "ui/white.tex", 30},
        {"vector image in a clipping panel", "ComponentVisual", "ui/white.svg", 140},
        {"texture file in a clipper", "ComponentClipper", "ui/white.tex", 250},
        {"vector image in a clipper", "ComponentClipper", "ui/white.svg", 360},
    };
    constexpr int c_top = 120;
    constexpr int c_side = 60;
    for (const auto& c : cases)
    {
        // The type name decides which class is built; ComponentVisual is the common type through
        // which both kinds are set up.
        Component* parent = Make<ComponentVisual>(c.parentType, [&](ComponentVisual& v) {
            v.SetPosition(_Vector3<float>(float(c.left), float(c_top), 0.0f));
            v.SetSize(_Vector2<float>(float(c_side), float(c_side)));
            v.SetClipsChildren(true);
        });
        ASSERT_NE(parent, nullptr) << c.what;
        Make<ComponentTexture>(
            "ComponentTexture",
            [&](ComponentTexture& t) {
                Set(t, "texture", AsciiString(c.texture));
                // From -20 with a side of 100 the child covers -20 to 80, while its parent covers
                // 0 to 60.
                t.SetPosition(_Vector3<float>(-20.0f, -20.0f, 0.0f));
                t.SetSize(_Vector2<float>(float(c_side + 40), float(c_side + 40)));
                t.SetColour(Colour(0xFF00FF00u));
            },
            parent);
    }
    // Half see-through red over the black frame, once from each source: the colour's alpha counts
    // once, the same for both.
    const char* const halves[] = {"ui/white.tex", "ui/white.svg"};
    // Placed at y 240, below the parents, which end at 180, with nothing but the black frame
    // behind them. The centres are (50, 260) and (160, 260).
    for (int i = 0; i < 2; ++i)
    {
        Make<ComponentTexture>("ComponentTexture", [&](ComponentTexture& t) {
            Set(t, "texture", AsciiString(halves[i]));
            t.SetPosition(_Vector3<float>(float(30 + 110 * i), 240.0f, 0.0f));
            t.SetSize(_Vector2<float>(40.0f, 40.0f));
            t.SetColour(Colour(0x80FF0000u));
        });
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        DrawFrame();
    }
    const uint32_t fileHalf = Pixel(50, 260);
    const uint32_t vectorHalf = Pixel(160, 260);
    // An alpha of 0x80 over black leaves red at about 128. Applied twice it would be near 64, far
    // outside the tolerance of 2, which only allows for rounding.
    EXPECT_NEAR(double(fileHalf >> 24), 128.0, 2.0);
    // The mask keeps green and blue, which must be zero, and leaves out the alpha byte.
    EXPECT_EQ(fileHalf & 0x00FFFF00u, 0u);
    EXPECT_NEAR(double(vectorHalf >> 24), double(fileHalf >> 24), 2.0);
    EXPECT_EQ(vectorHalf & 0x00FFFF00u, 0u);
    for (const auto& c : cases)
    {
        const int middle = c_top + c_side / 2;
        EXPECT_EQ(Pixel(c.left + c_side / 2, middle), 0x00FF00FFu) << c.what << ": inside, tinted";
        // Close to the corner, to show that clipping takes away no more than what lies outside.
        EXPECT_EQ(Pixel(c.left + 5, c_top + 5), 0x00FF00FFu) << c.what << ": inside near a corner";
        // The outside probes lie 10 units from the parent's edge, still under the child's overhang
        // of 20, so they would turn green if clipping did not work.
        EXPECT_EQ(Pixel(c.left - 10, middle), 0x000000FFu) << c.what << ": left of the parent";
        EXPECT_EQ(Pixel(c.left + c_side + 10, middle), 0x000000FFu) << c.what << ": right of the parent";
        EXPECT_EQ(Pixel(c.left + c_side / 2, c_top - 10), 0x000000FFu) << c.what << ": above the parent";
        EXPECT_EQ(Pixel(c.left + c_side / 2, c_top + c_side + 10), 0x000000FFu) << c.what << ": below the parent";
    }
}
