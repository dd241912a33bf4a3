#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/vector.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/magic_particle_system.h"

#include <cstdint>
#include <map>
#include <vector>

// The game's front to the particle kit's named effects: one effect file loaded at start-up, effects
// started from its templates under names the caller chooses and steered by those names, the kit
// advanced once a frame and drawn a layer at a time with the camera that layer belongs to.
//
// Layers 0 to 11 draw between the interface's layers of the same number, with the interface's view;
// layer 12 draws inside the level and layer 13 before every interface layer, both with the game
// camera. The kit lets an emitter go once it has stopped, and the map forgets its name in the same
// Update. What the effects of a run need (the kit's storage, the emitters, the map's entries) is
// made at Init, for c_effectsAtOnce effects of each template playing together, so starting and
// ending them in a run allocates nothing. Main thread only.
class MagicParticleManager
{
public:
    using DrawLayer = int32_t;
    static constexpr DrawLayer c_layerCount = 14;
    // The first layer drawn with the game camera rather than the interface's.
    static constexpr DrawLayer c_firstGameLayer = 12;
    static constexpr const char* c_effectFile = "particles/particles.ptc";
    // The most effects of one template a run plays at once: a hit effect lasts under a second and
    // pickups are taken further apart than that.
    static constexpr uint32_t c_effectsAtOnce = 4;

    MagicParticleManager() = default;
    ~MagicParticleManager();

    MagicParticleManager(const MagicParticleManager&) = delete;
    MagicParticleManager& operator=(const MagicParticleManager&) = delete;

    // Loads the effect file into a new kit system (a system made before goes, with its effects). A
    // file that cannot be read leaves a system without templates, so every Add makes nothing.
    void Init();
    // Draws once, unseen, as every effect draws, so no frame of a run pays for the driver's first
    // build of that draw. Needs the GL context; a loading step.
    void WarmUpDrawing();
    // The same draws on a few pixels, for every frame: they keep the driver's builds for them among
    // the ones it holds on to, for a small part of the loading warm-up's rasterising.
    void KeepDrawingWarm();
    // Drops every effect and the system itself, before the renderer goes.
    void Shutdown();

    // Advances the kit by dt seconds, then forgets the names whose emitters the kit let go.
    void Update(float dt);
    // The effects of one layer with that layer's camera; nothing for a layer outside 0 to 13, or
    // for an interface layer while there is no interface.
    void Draw(DrawLayer layer);

    // Starts the template's effect under the name (replacing what the name held: the old effect
    // plays on, unreachable). A template the file lacks leaves the map as it was. The direction is
    // turned into the emitter's rotation; the scale follows the interface's workspace scale.
    void Add(const Plinth::AsciiString& name, const Plinth::AsciiString& templateName, DrawLayer layer,
             const _Vector3<float>& position, const _Vector2<float>& direction, float scale);

    // Each does nothing for a name that holds no live effect.
    void StartEmitter(const Plinth::AsciiString& name);
    void StopEmitter(const Plinth::AsciiString& name);
    // No new particles; the live ones play out.
    void SoftStopEmitter(const Plinth::AsciiString& name);
    void ForceLooping(const Plinth::AsciiString& name, bool loop);
    void SetPositionEmitter(const Plinth::AsciiString& name, const _Vector3<float>& position);
    // The value as given: unlike Add, no workspace scaling.
    void SetScaleEmitter(const Plinth::AsciiString& name, float scale);
    void SetOpacityEmitter(const Plinth::AsciiString& name, float opacity);
    void SetLayerEmitter(const Plinth::AsciiString& name, DrawLayer layer);
    // Running, or soft-stopping when includeSoftStop is set; false for a name with no live effect.
    bool IsEmitterRunning(const Plinth::AsciiString& name, bool includeSoftStop) const;

    bool IsInitialised() const { return system != nullptr; }
    // Whether the kit holds any effect in the layer, so a caller can skip the layer's set-up.
    bool HasEffectsInLayer(DrawLayer layer) const;
    // How many names are in the map (live or not yet forgotten).
    size_t GetNamedCount() const { return emitters.size(); }
    // The live emitter under the name, or null.
    Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> FindEmitter(const Plinth::AsciiString& name) const;
    Plinth::MagicParticleSystem* GetSystem() const { return system; }

    // The rotation (x, y, z, w) that Add gives for a direction: a half turn about Y, then the
    // direction's angle turned back about Z. A zero direction counts as (1, 0).
    static _Vector4<float> DirectionToRotation(const _Vector2<float>& direction);

private:
    using EmitterMap = std::map<Plinth::AsciiString, Plinth::SmartPtr<Plinth::IPlinthParticleEmitter>>;

    // Owned; null until Init.
    Plinth::MagicParticleSystem* system = nullptr;
    // Each entry holds its emitter until the kit has let it go.
    EmitterMap emitters;
    // Entries of forgotten names, kept for the next names.
    std::vector<EmitterMap::node_type> spareEntries;
};

// The one manager of the process (made on first use).
MagicParticleManager& GetMagicParticleManager();

// The named effects of a layer. Layer 12 is drawn inside the level's 2D frame, so that frame is
// ended around the effects (with the depth test set aside) and started again with the same
// transform; a layer without effects costs nothing.
void MagicParticlesDraw(int layer);
// The game's frame step of the effects, in seconds; nothing before the manager exists.
void MagicParticlesUpdate(float dt);
// After the actors' content has gone, before the renderer: the effects and the kit system go.
void MagicParticlesShutdown();
