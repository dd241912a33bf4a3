/*
 * Checks how the UI manager caches textures and atlases, serves placeholders and builds its colour
 * effects, using real content files and a headless GL context. The ordering test needs neither;
 * the others share a fixture that mounts the content folder, then creates a new manager, so no
 * cache entry passes from one manager to the next. The cache tests compare raw pointers to tell a
 * shared texture from a new one, so the handles they keep alive are part of each check. The last
 * test sends quads through a draw queue into a batch layer, draws them and reads the pixels back.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/ui_draw_queue.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Plinth::AsciiString;
using Plinth::DrawEffectContainer;
using Plinth::SmartPtr;
using Plinth::Texture;
using Plinth::Texture2D;
using Plinth::UserInterfaceManager;
using Plinth::VertBatchVertex;
using Plinth::Lattice::UITextureLoadParams;

// Three columns of 32 pixels, one for each effect in the drawing test. Projection, viewport and
// golden check use the same side, so one unit is one pixel.
constexpr int c_side = 96;
constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;

// This folder's programs sit one level deeper than the render folder's, which the shared helper
// counts from.
Plinth::FileSystem_Direct* MountContent(unsigned int mountId)
{
    Plinth::FileSystem_Direct* content = new Plinth::FileSystem_Direct();
    content->Initialise(Plinth::Testing::BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, mountId, 1);
    return content;
}

// Each neighbouring pair isolates one rule. Row 0 has the larger path, option and repeat but still
// comes first, so the method outranks them all. Rows 1 and 2 would swap in a byte comparison,
// where 'B' (66) precedes 'a' (97). Row 3 follows row 2 despite its smaller path, because repeat
// outranks path, and row 4 follows row 3 despite its smaller repeat, because the option outranks
// repeat.
TEST(UITextureLoadParams, OrderByMethodOptionRepeatThenPathIgnoringCase)
{
    const auto make = [](const char* path, Texture::Pow2RescaleMethod method, int option, int repeat)
    {
        UITextureLoadParams p;
        p.path = AsciiString(path);
        p.rescaleMethod = method;
        p.loadOption = option;
        p.repeat = repeat;
        return p;
    };
    // Each row is strictly before the next.
    const UITextureLoadParams ordered[] = {
        make("z.tex", Texture::Pad, 1, 1),   make("a.tex", Texture::Scale, 0, 0),
        make("B.tex", Texture::Scale, 0, 0), make("a.tex", Texture::Scale, 0, 1),
        make("a.tex", Texture::Scale, 1, 0),
    };
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
    // Letter case alone makes no difference, and only 1 counts as a set flag.
    const UITextureLoadParams lower = make("ui/a.tex", Texture::Scale, 0, 0);
    const UITextureLoadParams upper = make("UI/A.TEX", Texture::Scale, 2, 0);
    // Neither key being less than the other makes them equivalent, so an ordered container would
    // treat both as one entry.
    EXPECT_FALSE(lower < upper);
    EXPECT_FALSE(upper < lower);
}

class UITextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but gtest still runs TearDown, with m_content
        // and m_manager null.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // The content is mounted before the manager exists and removed after it is destroyed, so
        // the files stay reachable for the manager's whole life.
        m_content = MountContent(0xC0u);
        m_manager = std::make_unique<UserInterfaceManager>();
        m_manager->Init(Plinth::LatticeProjectConfiguration(), AsciiString("~base"));
    }
    void TearDown() override
    {
        // The shader programs stay: the effect cache keeps pointing at them for the whole program.
        m_manager.reset();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // Fixes the method and load option, leaving path and repeat as the only parts of the key that
    // vary between calls.
    SmartPtr<Texture2D> Load(const char* path, bool repeat = false)
    {
        return m_manager->LoadTexture(AsciiString(path), Texture::Scale, false, repeat);
    }

    // Declared first, so it is constructed before the other members and destroyed after them, and
    // it spans SetUp, the test body and TearDown.
    Plinth::Testing::RenderThreadScope m_renderThread;
    Plinth::FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
};

TEST_F(UITextures, RequestsShareTexturesByPathAndFlags)
{
    // This handle must stay alive: the cache does not keep an unheld texture, so the pointer
    // comparisons below would otherwise prove nothing.
    SmartPtr<Texture2D> white = Load("textures/white.tex");
    ASSERT_TRUE(white);
    EXPECT_EQ(white->m_wrapS, 1u) << "a texture that does not repeat clamps";
    EXPECT_EQ(Load("textures/white.tex").GetPtr(), white.GetPtr());
    EXPECT_EQ(Load("Textures/WHITE.tex").GetPtr(), white.GetPtr());

    // The repeat flag is part of the key, so one file gives two textures, each with its own wrap
    // state: 0 repeats, 1 clamps.
    SmartPtr<Texture2D> repeating = Load("textures/white.tex", true);
    ASSERT_TRUE(repeating);
    EXPECT_NE(repeating.GetPtr(), white.GetPtr());
    EXPECT_EQ(repeating->m_wrapS, 0u);
    EXPECT_EQ(repeating->m_wrapT, 0u);

    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(Load("textures/none-such.tex"));
}

TEST_F(UITextures, ATextureNobodyHoldsIsLoadedAfresh)
{
    UITextureLoadParams params;
    params.path = AsciiString("textures/black.tex");
    SmartPtr<Texture2D> black = Load("textures/black.tex");
    ASSERT_TRUE(black);
    // The lookup uses default parameters apart from the path, so it also requires those defaults
    // to match what Load passes. The temporary handle dies at the end of the statement, leaving
    // `black` as the test's one reference.
    EXPECT_EQ(m_manager->GetLoadedTexture(params).GetPtr(), black.GetPtr());
    black = SmartPtr<Texture2D>();
    EXPECT_FALSE(m_manager->GetLoadedTexture(params));
    // Checks just for a texture, not for a different pointer, because the new object may reuse the
    // freed address.
    EXPECT_TRUE(Load("textures/black.tex"));
}

TEST_F(UITextures, AChangedFileEmptiesItsEntriesAndTellsTheHandlers)
{
    SmartPtr<Texture2D> white = Load("textures/white.tex");
    SmartPtr<Texture2D> black = Load("textures/black.tex");
    ASSERT_TRUE(white);
    std::vector<std::string> changed;
    // The delegate below is bound to this local's address, so the event may fire only while the
    // test body runs.
    const auto record = [&changed](const AsciiString& name) { changed.push_back(name._GetPtr()); };
    m_manager->m_onTextureAssetFileChanged.Add(
        UserInterfaceManager::AssetFileChangedEvent::DelegateType(&record, &decltype(record)::operator()));

    m_manager->OnMessageAssetChanged(AsciiString("TEXTURES/White.tex"));
    // Comparing the whole vector also proves that the handler ran exactly once, and that it
    // received the lower-case path rather than the spelling in the message.
    EXPECT_EQ(changed, std::vector<std::string>{"textures/white.tex"});
    SmartPtr<Texture2D> reloaded = Load("textures/white.tex");
    ASSERT_TRUE(reloaded);
    // `white` still holds the old texture, so its address cannot be reused and a different pointer
    // really means a new object.
    EXPECT_NE(reloaded.GetPtr(), white.GetPtr());
    // The other file's texture stays shared.
    EXPECT_EQ(Load("textures/black.tex").GetPtr(), black.GetPtr());
}

TEST_F(UITextures, AMissingAtlasIsNullEveryTimeAndLoadsOnceItsFileExists)
{
    // The second attempt shows that the first failure left nothing behind that a later request
    // could return.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(m_manager->LoadTextureAtlas(AsciiString("atlases/none-such.atlas"))) << attempt;
        EXPECT_FALSE(m_manager->GetLoadedTextureAtlas(AsciiString("atlases/none-such.atlas"))) << attempt;
    }

    // A file that appears later (a download, a hot-loaded change) is read at the next request.
    char folderTemplate[] = "/tmp/ui_atlas_XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the template is a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    auto* late = new Plinth::FileSystem_Direct();
    late->Initialise((folder + "/").c_str(), true);
    FileManager::GetInstance()->AddSystem(late, 0xA71Au, 5);
    const AsciiString path("atlases/late.atlas");
    // Misses on the very path that succeeds later, so a remembered failure would show up below.
    EXPECT_FALSE(m_manager->LoadTextureAtlas(path));
    ASSERT_EQ(std::system(("mkdir -p " + folder + "/atlases").c_str()), 0);
    {
        // An atlas of no pages: magic, page size, padding, mode, no embedded images, page count.
        const uint32_t words[] = {Plinth::TextureAtlasLayout::c_fileMagic, 64, 64, 0, 1};
        std::FILE* file = std::fopen((folder + "/atlases/late.atlas").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(words, sizeof(words), 1, file);
        // The flag is a single byte, so the page count starts at offset 21 (five words of 4 bytes,
        // plus 1). Separate writes avoid the padding a struct would insert.
        const uint8_t embedded = 0;
        std::fwrite(&embedded, 1, 1, file);
        const uint32_t pages = 0;
        std::fwrite(&pages, sizeof(pages), 1, file);
        // Closing flushes the buffered bytes to disk, so it has to come before the load.
        std::fclose(file);
    }
    SmartPtr<Plinth::TextureAtlas> atlas = m_manager->LoadTextureAtlas(path);
    EXPECT_TRUE(atlas);
    EXPECT_EQ(m_manager->GetLoadedTextureAtlas(AsciiString("Atlases/LATE.atlas")).GetPtr(), atlas.GetPtr());
    // Released in reverse order: the atlas, then the file system it was read from, then the folder
    // on disk.
    atlas = SmartPtr<Plinth::TextureAtlas>();
    FileManager::GetInstance()->RemoveSystem(late);
    EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

TEST_F(UITextures, PlaceholdersComeFromTheConfiguredFiles)
{
    for (int type = 0; type < 3; ++type)
        ASSERT_TRUE(m_manager->GetPlaceholderTexture(type)) << type;
    EXPECT_EQ(m_manager->GetPlaceholderTexture(2)->GetWidth(), 1u);
    EXPECT_EQ(m_manager->GetPlaceholderTexture(0)->GetWidth(), 32u);
    // Valid types run from 0 to 2; a value just outside either end gives null.
    EXPECT_FALSE(m_manager->GetPlaceholderTexture(3));
    EXPECT_FALSE(m_manager->GetPlaceholderTexture(-1));
}

// A quad in the draw queue's fan form, x0..x1 over the whole height.
std::vector<VertBatchVertex> Column(float x0, float x1, float r, float g, float b, float a)
{
    // The corners go round the edge, so a fan from the first one covers the quad with triangles
    // 0-1-2 and 0-2-3. Colour channels run from 0 to 255.
    return {VertBatchVertex{x0, 0, 0, 0, 0, r, g, b, a, 0, 0, 0},
            VertBatchVertex{x1, 0, 0, 1, 0, r, g, b, a, 0, 0, 0},
            VertBatchVertex{x1, float(c_side), 0, 1, 1, r, g, b, a, 0, 0, 0},
            VertBatchVertex{x0, float(c_side), 0, 0, 1, r, g, b, a, 0, 0, 0}};
}

TEST_F(UITextures, TheThreeEffectsDrawThroughTheDrawQueue)
{
    std::unique_ptr<DrawEffectContainer> boost(m_manager->GetBoostColourEffect());
    // A second container of the same effect, left untouched, to show that setting a value in one
    // does not change the other.
    std::unique_ptr<DrawEffectContainer> otherBoost(m_manager->GetBoostColourEffect());
    std::unique_ptr<DrawEffectContainer> multiply(m_manager->GetMultiplyAlphaEffect());
    std::unique_ptr<DrawEffectContainer> grey(m_manager->GetGrayScaleEffect());
    ASSERT_TRUE(boost);
    ASSERT_TRUE(otherBoost);
    ASSERT_TRUE(multiply);
    ASSERT_TRUE(grey);

    // The added colour reaches the vertex streams through values each container owns.
    ASSERT_EQ(boost->m_perVertexValues.size(), 3u);
    EXPECT_EQ(multiply->m_perVertexValues.size(), 0u);
    const char* channels[3] = {"addColourValue_R", "addColourValue_G", "addColourValue_B"};
    // On the 200, 100, 50 column these give 200 + 0.2 x 255 = 251, 100 unchanged, and 50 + 0.5 x
    // 255 = 177.5, read back as about 178.
    const float added[3] = {0.2f, 0.0f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        Plinth::EffectProperty* property = boost->m_propertyList.GetProperty(channels[i]);
        ASSERT_NE(property, nullptr) << channels[i];
        property->Value<float>() = added[i];
    }
    EXPECT_EQ(otherBoost->m_propertyList.GetProperty("addColourValue_R")->Value<float>(), 0.0f);

    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.Init();
    matrices.SetupOrtho(0.0f, float(c_side), 0.0f, float(c_side), 0.0f, 1.0f, nullptr);
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->SetAlphaTest(false);
    display->SetDrawColour(Colour(0xFFFFFFFFu));
    display->SetDepthBuffer(false);
    display->SetCullMode(Plinth::DisplayManager::CULL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glViewport(0, 0, c_side, c_side);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    Plinth::GameTextureContainer blank;
    blank.m_texture = SmartPtr<Texture>(m_manager->GetPlaceholderTexture(2).GetPtr());
    Plinth::VertBatch_GLES2 batch(64, 64, 1000, 1, 0);
    batch.SetNumLayers(1);
    Plinth::VertBatchLayer* layer = batch.GetLayer(0);
    const DrawEffectContainer* effects[3] = {boost.get(), multiply.get(), grey.get()};
    for (int i = 0; i < 3; ++i)
    {
        Plinth::Lattice::UIDrawQueue queue;
        // Columns cover 0-32, 32-64 and 64-96. The middle one has alpha 128, about 0.5, so fading
        // towards white moves red from 200 to about 228; at 255 the fade would leave the colour as
        // it was.
        queue.QueueDrawTriFan(Column(float(i * 32), float(i * 32 + 32), 200, 100, 50, i == 1 ? 128 : 255), &blank,
                              Plinth::VERTBATCH_BLEND_OPAQUE);
        queue.Draw(layer, const_cast<DrawEffectContainer*>(effects[i]));
    }
    // Each quad uses a different effect, so the layer must keep three separate calls instead of
    // merging them.
    ASSERT_EQ(layer->GetDrawCalls().size(), 3u);
    layer->Draw(true);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(batch.GetStatistic(Plinth::VertBatchBase::STAT_DRAW_CALLS), 3);

    const std::vector<uint8_t> frame = Plinth::Testing::ReadFrame(c_side, c_side);
    const auto pixel = [&frame](int x)
    {
        // Four bytes per pixel, taken from the middle row: x = 16 reads from byte (48 x 96 + 16) x
        // 4 = 18496. The columns span the full height, so the choice of row does not matter.
        const uint8_t* p = frame.data() + (size_t(c_side / 2) * c_side + size_t(x)) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const auto near = [](const std::vector<int>& got, const std::vector<int>& want)
    {
        for (size_t i = 0; i < want.size(); ++i)
            if (std::abs(got[i] - want[i]) > 3)
                return ::testing::AssertionFailure()
                       << "got " << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3];
        return ::testing::AssertionSuccess();
    };
    // Added colour: texel x colour + added, clamped.
    EXPECT_TRUE(near(pixel(16), {251, 100, 178, 255}));
    // Multiply alpha: the colour faded towards white by its alpha.
    EXPECT_TRUE(near(pixel(48), {228, 178, 153, 128}));
    // Grey scale: luminance weights.
    EXPECT_TRUE(near(pixel(80), {124, 124, 124, 255}));
    // Compares the whole frame, including the column edges at 32 and 64 that the three samples at
    // the column centres cannot see.
    constexpr Plinth::Testing::FrameCheck check{.width = c_side, .height = c_side, .tolerance = 3, .updatable = true};
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "ui_effects", check), "");
}
} // namespace
