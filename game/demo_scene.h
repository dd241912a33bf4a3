#pragma once

#include "engine/core/smart_ptr.h"

#include <memory>
#include <vector>

namespace Plinth
{
class IPlinthParticleEmitter;
class MagicParticleSystem;
class Texture2D;
class VertBatch_GLES2;
} // namespace Plinth

// What the program shows until the game's own screens exist: the content pack's first textures
// (drawn from its SVG art) and sprites of our own through the 2D batch renderer, UI quads through a
// vertex batch layer and particle effects, so a run (and its headless screenshots) shows the
// engine's 2D drawing end to end.
class DemoScene
{
public:
    DemoScene();
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // Render thread, after the display manager is up.
    void Init();
    void Update(float dt);
    void Draw();
    void Destroy();

private:
    void DrawPanels();
    void DrawSprites();
    void DrawParticles();

    float m_time = 0.0f;
    float m_nextHit = 0.5f;
    unsigned m_hits = 0;
    bool m_ownsSprites = false;
    Plinth::SmartPtr<Plinth::Texture2D> m_checker;
    Plinth::SmartPtr<Plinth::Texture2D> m_disc;
    Plinth::SmartPtr<Plinth::Texture2D> m_background;
    Plinth::SmartPtr<Plinth::Texture2D> m_zombie;
    Plinth::SmartPtr<Plinth::Texture2D> m_button;
    Plinth::SmartPtr<Plinth::Texture2D> m_buttonPressed;
    std::unique_ptr<Plinth::VertBatch_GLES2> m_batch;
    std::unique_ptr<Plinth::MagicParticleSystem> m_particles;
    std::vector<Plinth::SmartPtr<Plinth::IPlinthParticleEmitter>> m_loops;
};
