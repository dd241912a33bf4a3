/*
 * Draws an animated sample scene in three passes: sprites through the 2D renderer, panels through
 * a vertex batch, then particles on top. Init creates the resources, Update advances one clock and
 * moves the particle emitters, and Draw derives sprite and panel motion from that clock alone.
 * Sprites use the 2D renderer's own 480 x 320 area, while panels and particles use viewport units.
 * Content textures and the particle system may be absent, in which case their part of the scene is
 * skipped.
 */
#include "game/demo_scene.h"

#include "engine/core/colour.h"
#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/render/display_manager.h"
#include "engine/render/magic_particle_system.h"
#include "engine/render/matrix_stack.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/render/vertex_batch_layer.h"
#include "game/core/game_utilities.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Plinth::SmartPtr;
using Plinth::Texture2D;

// Bytes red, green, blue, alpha in that order.
Plinth::TextureInfo::PixelFormat RGBA8888()
{
    using CD = Plinth::TextureInfo::ChannelDescription;
    Plinth::TextureInfo::PixelFormat format;
    format.m_channels[0] = {8, CD::CT_R};
    format.m_channels[1] = {8, CD::CT_G};
    format.m_channels[2] = {8, CD::CT_B};
    format.m_channels[3] = {8, CD::CT_A};
    return format;
}

// A texture drawn by the program itself: there is no art in the content pack yet.
SmartPtr<Texture2D> MakeTexture(unsigned side, uint32_t (*pixel)(unsigned x, unsigned y, unsigned side))
{
    // The cast makes the product a size_t before it can overflow an unsigned. The side itself has
    // to fit the uint16_t width and height below.
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    for (unsigned y = 0; y < side; ++y)
    {
        for (unsigned x = 0; x < side; ++x)
        {
            const uint32_t rgba = pixel(x, y, side);
            uint8_t* out = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            // The pixel function returns 0xRRGGBBAA. Shifting the bytes out from the top gives the
            // order RGBA8888 declares, whatever the byte order of the machine.
            out[0] = static_cast<uint8_t>(rgba >> 24);
            out[1] = static_cast<uint8_t>(rgba >> 16);
            out[2] = static_cast<uint8_t>(rgba >> 8);
            out[3] = static_cast<uint8_t>(rgba);
        }
    }
    Plinth::TextureInfo::DataInfo info;
    info.m_pixelFormat = RGBA8888();
    info.m_width = static_cast<uint16_t>(side);
    info.m_height = static_cast<uint16_t>(side);
    info.m_imageWidth = side;
    info.m_imageHeight = side;
    SmartPtr<Plinth::TextureSource> source(new Plinth::MemoryBlockTextureSource(
        info, pixels.data(), static_cast<unsigned>(pixels.size()), true, "DemoScene"));
    return Texture2D::Load(source, 0, Plinth::Texture::Scale, true);
}

uint32_t Checker(unsigned x, unsigned y, unsigned side)
{
    // Divides the side into four cells each way, light where the cell numbers add up to an even
    // number. With a side of 64 a cell is 16 pixels: (0, 0) is light, (16, 0) dark and (16, 16)
    // light again.
    const bool light = ((x * 4 / side) + (y * 4 / side)) % 2 == 0;
    return light ? 0xE8C872FFu : 0x5A3A22FFu;
}

// A soft-edged disc: the blended list's sprite.
uint32_t Disc(unsigned x, unsigned y, unsigned side)
{
    const float half = side * 0.5f;
    // The added 0.5 measures from the pixel's centre, which keeps the disc symmetric. With a side
    // of 64, x = 0 gives -31.5 / 32 and x = 63 gives 31.5 / 32.
    const float dx = (x + 0.5f - half) / half;
    const float dy = (y + 0.5f - half) / half;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Solid up to 0.7 of the radius, then a linear fade to nothing at the rim: a distance of 0.85
    // gives about half. Alpha stays within 0 to 1, so the rounded value is at most 255 and cannot
    // spill into the blue byte above it.
    const float alpha = d >= 1.0f ? 0.0f : (d <= 0.7f ? 1.0f : (1.0f - d) / 0.3f);
    return 0x70D0FF00u | static_cast<uint32_t>(alpha * 255.0f + 0.5f);
}

void Quad(std::vector<Plinth::VertBatchVertex>& out, float x0, float y0, float x1, float y1,
          const float (&bottom)[4], const float (&top)[4])
{
    auto vertex = [](float x, float y, const float(&c)[4])
    { return Plinth::VertBatchVertex{x, y, 0.0f, 0.0f, 0.0f, c[0], c[1], c[2], c[3], 0.0f, 0.0f, 0.0f}; };
    // The corners run around the rectangle, as a triangle fan needs; swapping two of them would
    // fold it. Assigning replaces the old contents, so one vector serves for several quads.
    out = {vertex(x0, y0, bottom), vertex(x1, y0, bottom), vertex(x1, y1, top), vertex(x0, y1, top)};
}

// A texture of the content pack's art, at the game's downscale factor; files from the texture
// manager are always 2D textures.
SmartPtr<Texture2D> LoadContentTexture(const char* path)
{
    SmartPtr<Plinth::Texture> texture = LoadArtTexture(path);
    // The cast is unchecked and relies on the rule above. A null pointer stays null through it,
    // and DrawSprites tests for that.
    return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture.GetPtr()));
}

// Both the layer count given to the particle system and the bound of the loop in DrawParticles, so
// the two stay equal.
constexpr uint32_t c_particleLayers = 14;
// Added to m_nextHit, on the same clock as m_time, after each one-shot hit.
constexpr float c_heartInterval = 1.2f;
} // namespace

// Constructor and destructor are defined here because the header only forward-declares the types
// its unique_ptr members hold, and destroying those needs the complete types.
DemoScene::DemoScene() = default;
DemoScene::~DemoScene()
{
    // After an earlier Destroy this call finds empty pointers and a cleared m_ownsSprites, and has
    // nothing left to tear down.
    Destroy();
}

void DemoScene::Init()
{
    m_checker = MakeTexture(64, &Checker);
    m_disc = MakeTexture(64, &Disc);
    m_background = LoadContentTexture("textures/chinafarbg_01.tex");
    m_zombie = LoadContentTexture("textures/zombiefull.tex");
    m_button = LoadContentTexture("textures/btnRetrylarge.tex");
    m_buttonPressed = LoadContentTexture("textures/btnRetrylargepress.tex");
    // The scene draws in the 2D renderer's default group, which maps a 480 x 320 area centred on
    // the origin; the game has made the renderer's groups already.
    if (Plinth::Simple2DSystem::GetInstance()->m_groups == nullptr)
    {
        const int sizes[] = {1000};
        Plinth::Simple2DSystem::GetInstance()->_Init(1, sizes);
        // Records that the groups were made here, so that Destroy takes down the shared renderer
        // only in that case and leaves the game's own groups alone.
        m_ownsSprites = true;
    }

    m_batch.reset(new Plinth::VertBatch_GLES2(256, 256, 4096, 1, 0));
    m_batch->SetNumLayers(1);

    // The settings the game's named-effect manager uses for its one particle system.
    m_particles.reset(new Plinth::MagicParticleSystem());
    if (m_particles->Init("particles/particles.ptc", c_particleLayers, 2048, 1024, 1024, 1, 1.0f, 0.5f))
    {
        m_particles->SetSystemOrientation(Plinth::IPlinthParticleSystem::ORIENTATION_PLANE_XY);
        SmartPtr<Plinth::IPlinthParticleEmitter> sparkles = m_particles->CreateEmitter("cogling_sparkles", 0);
        if (sparkles)
        {
            sparkles->ForceLooping(true);
            // Keeping the emitter in m_loops lets Update move it each frame; the one-shot hits are
            // not kept.
            m_loops.push_back(sparkles);
        }
    }
    else
    {
        // A null m_particles is the sign that there are no particles: Update, DrawParticles and
        // Destroy test for it, and the rest of the scene still runs.
        m_particles.reset();
    }
}

void DemoScene::Destroy()
{
    // The references to emitters go before the system that created them. The clock, m_nextHit and
    // m_hits are not reset, so a later Init carries on from the same time.
    m_loops.clear();
    if (m_particles)
        m_particles->Destroy();
    m_particles.reset();
    m_batch.reset();
    if (m_ownsSprites && Plinth::Simple2DSystem::GetInstance()->m_groups != nullptr)
        Plinth::Simple2DSystem::GetInstance()->_Destroy();
    m_ownsSprites = false;
    m_checker = SmartPtr<Texture2D>();
    m_disc = SmartPtr<Texture2D>();
    m_background = SmartPtr<Texture2D>();
    m_zombie = SmartPtr<Texture2D>();
    m_button = SmartPtr<Texture2D>();
    m_buttonPressed = SmartPtr<Texture2D>();
}

void DemoScene::Update(float dt)
{
    // Advances even without particles, because the sprites and panels are animated from it.
    m_time += dt;
    if (!m_particles)
        return;
    // A one-shot hit now and then, walking along the bottom of the screen; the system releases
    // each one when it has played out.
    if (m_time >= m_nextHit)
    {
        // Stepping from the planned time and not from m_time keeps the rhythm at 0.5, 1.7, 2.9 and
        // so on, however the frames fall. After a long frame the missed hits follow one per
        // update.
        m_nextHit += c_heartInterval;
        const Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
        const float width = static_cast<float>(display->GetViewportWidth());
        // Every third hit differs: hits 0 and 1 are heart_hit, hit 2 is cogling_hit, and hit 3
        // starts over.
        const char* name = (m_hits % 3 == 2) ? "cogling_hit" : "heart_hit";
        SmartPtr<Plinth::IPlinthParticleEmitter> hit = m_particles->CreateEmitter(name, 0);
        if (hit)
            hit->SetPosition(
                _Vector3<float>(width * (0.2f + 0.15f * static_cast<float>(m_hits % 5)), 70.0f, 0.0f));
        // Counted even when no emitter was made, so the cycle of names and the five positions,
        // from 0.2 to 0.8 of the width, move on.
        ++m_hits;
    }
    const Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    for (const auto& loop : m_loops)
    {
        // The height swings twice for each swing of the width, so the emitter traces a figure of
        // eight lying on its side, 120 units to either side and 40 up and down.
        loop->SetPosition(
            _Vector3<float>(display->GetViewportWidth() * 0.5f + 120.0f * std::cos(m_time),
                            display->GetViewportHeight() * 0.6f + 40.0f * std::sin(m_time * 2.0f), 0.0f));
    }
    m_particles->Update(dt);
}

void DemoScene::Draw()
{
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    const float width = static_cast<float>(display->GetViewportWidth());
    const float height = static_cast<float>(display->GetViewportHeight());
    MatrixManager& matrices = MatrixManager::m_instance;
    // One unit is one viewport pixel here, the scale that the panel corners and the emitter
    // positions are worked out in.
    matrices.SetupOrtho(height, 0.0f, 0.0f, width, -1.0f, 1.0f, nullptr);
    display->SetDepthBuffer(false);
    display->SetAlphaTest(false);
    display->SetCullMode(Plinth::DisplayManager::CULL_NONE);
    DrawSprites();
    // The 2D renderer leaves its own projection behind.
    matrices.SetupOrtho(height, 0.0f, 0.0f, width, -1.0f, 1.0f, nullptr);
    DrawPanels();
    DrawParticles();
}

// Text-free UI over the sprites: two translucent panels and a glow strip, in two blend modes.
void DemoScene::DrawPanels()
{
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    const float w = static_cast<float>(display->GetViewportWidth());
    const float h = static_cast<float>(display->GetViewportHeight());
    Plinth::VertBatchLayer* layer = m_batch->GetLayer(0);
    std::vector<Plinth::VertBatchVertex> quad;
    // At a width of 480 this panel spans 16 to 216 and the next one 264 to 464, leaving a gap of
    // 48 in the middle.
    Quad(quad, 16, h - 56, w * 0.45f, h - 16, {20, 20, 30, 180}, {60, 60, 90, 180});
    layer->AddTriFan(quad.data(), 4, nullptr, nullptr, nullptr, Plinth::VERTBATCH_BLEND_ALPHA, 1);
    Quad(quad, w * 0.55f, h - 56, w - 16, h - 16, {140, 60, 30, 200}, {220, 150, 60, 200});
    layer->AddTriFan(quad.data(), 4, nullptr, nullptr, nullptr, Plinth::VERTBATCH_BLEND_ALPHA, 1);
    // Runs between 0 and 1, so the strip's alpha at y = 0 swings between 0 and 160, while the edge
    // at y = 48 stays at 0 and fades out.
    const float pulse = 0.5f + 0.5f * std::sin(m_time * 3.0f);
    Quad(quad, 0, 0, w, 48, {255, 200, 80, 160 * pulse}, {255, 120, 40, 0});
    layer->AddTriFan(quad.data(), 4, nullptr, nullptr, nullptr, Plinth::VERTBATCH_BLEND_ADDITIVE, 2);
    layer->Draw(true);
}

// The background strip, opaque and blended sprites (turning, mirrored, a walking sheet animation)
// and a button that presses itself, in the 2D renderer's default 480 x 320 area. The first entry is
// the deepest, so the background goes first.
void DemoScene::DrawSprites()
{
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    Plinth::Simple2DSystem* system = Plinth::Simple2DSystem::GetInstance();
    display->SetDepthBuffer(true);
    // In OpenGL ES a depth clear obeys the depth write mask, so writing is turned on before the
    // clear.
    display->SetDepthBufferWrite(true);
    display->ClearDepthBuffer();
    system->_StartFrame();
    // Groups count from 0, so this picks the last one; with the single group made in Init that is
    // group 0.
    system->m_currentGroup = static_cast<uint32_t>(system->m_groupCount - 1);
    const Colour white(0xFFFFFFFFu);
    auto sprite = [&](const SmartPtr<Texture2D>& texture, float x, float y, float width, float height,
                      float uLeft, float uRight, float vTop, float vBottom)
    {
        system->_DrawSprite(texture, _Vector2<float>(x, y), _Vector2<float>(width, height), 0.0f, uLeft,
                            uRight, vTop, vBottom, white, nullptr, Plinth::Simple2DSystem::ALPHA_AUTOMATIC,
                            -1, -1, -1, -1);
    };
    if (m_background)
        sprite(m_background, 0.0f, 0.0f, 640.0f, 320.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    if (m_zombie)
    {
        // Row 0 of the 8 x 8 sheet is the walk, eight frames at twelve frames a second.
        const int frame = static_cast<int>(m_time * 12.0f) % 8;
        for (int i = 0; i < 3; ++i)
        {
            // The walkers are three frames apart so that they do not step in unison. On frame 6
            // they show 6, 1 and 4, with left edges at 0.75, 0.125 and 0.5.
            const float u = static_cast<float>((frame + i * 3) % 8) / 8.0f;
            // Each walker moves 40 units a second from -200 towards 200 and starts over there, one
            // crossing in ten seconds. At time 0 they stand at -200, -40 and 120.
            const float x = -200.0f + std::fmod(m_time * 40.0f + 160.0f * static_cast<float>(i), 400.0f);
            sprite(m_zombie, x, -110.0f, 64.0f, 64.0f, u, u + 0.125f, 0.0f, 0.125f);
        }
    }
    // Both textures are required because the picture switches every half second: released from 0
    // to 0.5 seconds, pressed from 0.5 to 1.
    if (m_button && m_buttonPressed)
    {
        const bool pressed = static_cast<int>(m_time * 2.0f) % 2 == 1;
        sprite(pressed ? m_buttonPressed : m_button, 180.0f, -125.0f, 96.0f, 48.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    for (int i = 0; i < 5; ++i)
    {
        const float x = -160.0f + 80.0f * static_cast<float>(i);
        const float y = -20.0f + 30.0f * std::sin(m_time * 1.5f + static_cast<float>(i));
        // Odd sprites swap their left and right texture coordinates, which mirrors the picture
        // while the quad stays as it is. The factor i - 2 in the call below turns the outer
        // sprites fastest, in opposite directions, and leaves the middle one still.
        const bool mirrored = i % 2 == 1;
        system->_DrawSprite(m_checker, _Vector2<float>(x, y), _Vector2<float>(56.0f, 56.0f),
                            m_time * 40.0f * static_cast<float>(i - 2), mirrored ? 1.0f : 0.0f,
                            mirrored ? 0.0f : 1.0f, 0.0f, 1.0f, white, nullptr,
                            Plinth::Simple2DSystem::ALPHA_AUTOMATIC, -1, -1, -1, -1);
    }
    // The discs come last, which puts their soft edges in front of the sprites they blend with.
    for (int i = 0; i < 3; ++i)
    {
        const float x =
            -120.0f + 120.0f * static_cast<float>(i) + 40.0f * std::cos(m_time + static_cast<float>(i));
        system->_DrawSprite(m_disc, _Vector2<float>(x, 10.0f), _Vector2<float>(72.0f, 72.0f), 0.0f, 0.0f,
                            1.0f, 0.0f, 1.0f, Colour(0xC0FFFFFFu), nullptr,
                            Plinth::Simple2DSystem::ALPHA_AUTOMATIC, -1, -1, -1, -1);
    }
    system->_EndFrame(true, Plinth::DepthRange::Full);
    // Back to the state Draw set up, since the panels and particles that follow are layered by
    // drawing order.
    display->SetDepthBuffer(false);
}

void DemoScene::DrawParticles()
{
    if (!m_particles)
        return;
    // Layers are drawn in ascending order, so higher ones land on top. The identity matrix leaves
    // the emitter positions in the viewport units that Update gave them.
    for (uint32_t layer = 0; layer < c_particleLayers; ++layer)
        m_particles->Render(layer, _Matrix44<float>::Identity, nullptr, nullptr);
}
