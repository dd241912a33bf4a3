#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/core/weak_ptr.h"
#include "engine/platform/particles/particle_kit.h"

#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Plinth
{
class MagicParticleAtlasWrapper;
class MagicParticleSystem;
class VertBatchLayer;

// A running particle effect as game code sees it. Held by SmartPtr (owners) and WeakPtr.
class IPlinthParticleEmitter : public virtual ReferenceCounter
{
public:
    enum ParticleState : int32_t
    {
        PARTICLE_STATE_STOPPED = 0,
        PARTICLE_STATE_RUNNING = 1,
        // The kit's interrupt flag is set: the emission ends with the current pass.
        PARTICLE_STATE_INTERRUPTED = 2,
        // No new particles; the live ones play out.
        PARTICLE_STATE_SOFT_STOPPING = 3,
    };

    enum LoopingType : int32_t
    {
        LOOPING_ONCE = 0,
        LOOPING_LOOP = 1,
        LOOPING_FOREVER = 2,
    };

    ~IPlinthParticleEmitter() override = default;

    virtual ParticleState GetState() const = 0;
    virtual void SetState(ParticleState state) = 0;
    virtual _Vector3<float> GetPosition() = 0;
    virtual void SetPosition(const _Vector3<float>& position) = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() const = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual uint32_t GetDrawLayer() const = 0;
    // A quaternion (x, y, z, w).
    virtual _Vector4<float> GetDirection() = 0;
    virtual void SetDirection(const _Vector4<float>& direction) = 0;
    virtual void ForceLooping(bool loop) = 0;
    virtual void ForceLooping(LoopingType type) = 0;
    virtual const char* GetName() const = 0;
    // A paused emitter is neither advanced nor drawn.
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetTimeScale(float scale) = 0;
    virtual float GetTimeScale() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;
    // Compared by the system's Render when it is given a tag.
    virtual void SetRenderFilterTag(void* tag) = 0;
    virtual void* GetRenderFilterTag() const = 0;
    // Advances by `milliseconds`; true while the emitter is not stopped.
    virtual bool Update(float milliseconds) = 0;
    virtual void DetachFromSystem() = 0;
    virtual void SetParticleCountScale(float scale) = 0;
    virtual float GetParticleCountScale() const = 0;
};

// One particle as the kit hands it out, with the atlas of the list it came from.
struct ExtractParticleData
{
    MagicParticleVertexRecord m_vertexes;
    int32_t m_atlas;
};

// The engine's particle system: every emitter of one particle file as a named template, running
// emitters made from them in numbered draw layers, and the atlases the kit lays out.
class IPlinthParticleSystem
{
public:
    // Passed through to the kit as the orientation of every particle type.
    enum PlinthParticleSystemOrientations : int32_t
    {
        ORIENTATION_CAMERA = 0,
        ORIENTATION_PLANE_XZ = 1,
        ORIENTATION_PLANE_XY = 2,
        ORIENTATION_PLANE_YZ = 3,
    };

    using EmitterList = std::list<SmartPtr<IPlinthParticleEmitter>>;

    virtual ~IPlinthParticleSystem() = default;

    virtual bool Init(const char* path, uint32_t layerCount, uint32_t bufferCapacity, uint16_t atlasWidth,
                      uint16_t atlasHeight, uint16_t atlasStep, float startingScale, float scaleStep) = 0;
    virtual void SetSystemOrientation(PlinthParticleSystemOrientations orientation) = 0;
    virtual void Destroy() = 0;
    virtual void Update(float seconds) = 0;
    // Draws one layer: straight to GL without a batch layer, else into it. With a filter tag only
    // the emitters carrying that tag are drawn.
    virtual void Render(uint32_t layer, const _Matrix44<float>& view, VertBatchLayer* batchLayer,
                        void* filterTag) = 0;
    virtual SmartPtr<IPlinthParticleEmitter> CreateEmitter(const AsciiString& name, uint32_t layer) = 0;
    virtual void ModifyEmitterDrawLayer(const SmartPtr<IPlinthParticleEmitter>& emitter, uint32_t layer) = 0;
    virtual void StopAllEmitters() = 0;
    virtual uint32_t GetNumEmitterTemplates() const = 0;
    virtual SmartPtr<IPlinthParticleEmitter> GetEmitterTemplate(uint32_t index) const = 0;
    virtual AsciiString GetEmitterTemplateName(uint32_t index) const = 0;
    virtual SmartPtr<IPlinthParticleEmitter> GetEmitterTemplate(const AsciiString& name) const = 0;
    virtual const EmitterList& GetEmitters() const = 0;
    virtual void CaptureRenderData(const SmartPtr<IPlinthParticleEmitter>& emitter,
                                   std::vector<ExtractParticleData>& out) = 0;
    virtual void FlushAtlas() = 0;
    virtual MagicParticleAtlasWrapper* GetAtlas(int32_t index) const = 0;
};

// An emitter of the kit wrapped for the engine. Position and direction are cached so that game code
// reading them costs no kit query until an update may have moved them.
class MagicParticleEmitter : public IPlinthParticleEmitter
{
public:
    // Takes over the kit emitter, which it unloads when it goes.
    MagicParticleEmitter(int kitEmitter, uint32_t drawLayer, MagicParticleSystem* system);
    ~MagicParticleEmitter() override;

    // An emitter the system made for CreateEmitter goes back to the system's spares on its last
    // release, as long as it is attached; any other is deleted.
    void DeleteSelf() override;

    ParticleState GetState() const override { return m_state; }
    void SetState(ParticleState state) override;
    _Vector3<float> GetPosition() override;
    void SetPosition(const _Vector3<float>& position) override;
    void SetScale(float scale) override;
    float GetScale() const override;
    void SetOpacity(float opacity) override;
    float GetOpacity() const override;
    uint32_t GetDrawLayer() const override { return m_drawLayer; }
    _Vector4<float> GetDirection() override;
    void SetDirection(const _Vector4<float>& direction) override;
    void ForceLooping(bool loop) override;
    void ForceLooping(LoopingType type) override;
    const char* GetName() const override;
    void SetPaused(bool paused) override { m_paused = paused; }
    bool IsPaused() const override { return m_paused; }
    void SetTimeScale(float scale) override { m_timeScale = scale; }
    float GetTimeScale() const override { return m_timeScale; }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }
    void SetRenderFilterTag(void* tag) override { m_renderFilterTag = tag; }
    void* GetRenderFilterTag() const override { return m_renderFilterTag; }
    bool Update(float milliseconds) override;
    void DetachFromSystem() override { m_system = nullptr; }
    void SetParticleCountScale(float scale) override;
    float GetParticleCountScale() const override;

    int GetKitEmitter() const { return m_kitEmitter; }
    // Whether the system holds it in its live list and layers (made and not yet released).
    bool IsRegistered() const { return m_registered; }
    int32_t GetEmptyRenderCount() const { return m_emptyRenderCount; }
    MagicParticleSystem* GetSystem() const { return m_system; }

private:
    friend class MagicParticleSystem;

    // A spare made ready for another CreateEmitter: the state of a new emitter on the kit emitter.
    void Reset(int kitEmitter, uint32_t drawLayer);

    int32_t m_kitEmitter;
    ParticleState m_state = PARTICLE_STATE_RUNNING;
    uint32_t m_drawLayer;
    float m_timeScale = 1.0f;
    bool m_paused = false;
    _Vector3<float> m_position;
    _Vector4<float> m_direction{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_positionStale = true;
    bool m_directionStale = true;
    // Consecutive draws that found no particle; a soft stop ends once it reaches c_softStopEmptyDraws.
    int32_t m_emptyRenderCount = 0;
    void* m_userData = nullptr;
    void* m_renderFilterTag = nullptr;
    MagicParticleSystem* m_system;
    bool m_registered = false;
    // Made by CreateEmitter, so its storage belongs to the system's pool.
    bool m_pooled = false;
    bool m_spare = false;
};

class MagicParticleSystem : public IPlinthParticleSystem
{
public:
    // A soft-stopping emitter counts as finished after this many consecutive empty draws.
    static constexpr int32_t c_softStopEmptyDraws = 11;

    MagicParticleSystem() = default;
    ~MagicParticleSystem() override;

    MagicParticleSystem(const MagicParticleSystem&) = delete;
    MagicParticleSystem& operator=(const MagicParticleSystem&) = delete;

    bool Init(const char* path, uint32_t layerCount, uint32_t bufferCapacity, uint16_t atlasWidth,
              uint16_t atlasHeight, uint16_t atlasStep, float startingScale, float scaleStep) override;
    void SetSystemOrientation(PlinthParticleSystemOrientations orientation) override;
    void Destroy() override;
    void Update(float seconds) override;
    void Render(uint32_t layer, const _Matrix44<float>& view, VertBatchLayer* batchLayer,
                void* filterTag) override;
    SmartPtr<IPlinthParticleEmitter> CreateEmitter(const AsciiString& name, uint32_t layer) override;
    void ModifyEmitterDrawLayer(const SmartPtr<IPlinthParticleEmitter>& emitter, uint32_t layer) override;
    void StopAllEmitters() override;
    uint32_t GetNumEmitterTemplates() const override { return static_cast<uint32_t>(m_templates.size()); }
    SmartPtr<IPlinthParticleEmitter> GetEmitterTemplate(uint32_t index) const override;
    AsciiString GetEmitterTemplateName(uint32_t index) const override;
    SmartPtr<IPlinthParticleEmitter> GetEmitterTemplate(const AsciiString& name) const override;
    const EmitterList& GetEmitters() const override { return m_liveEmitters; }
    void CaptureRenderData(const SmartPtr<IPlinthParticleEmitter>& emitter,
                           std::vector<ExtractParticleData>& out) override;
    void FlushAtlas() override;
    MagicParticleAtlasWrapper* GetAtlas(int32_t index) const override;

    uint32_t GetLayerCount() const { return static_cast<uint32_t>(m_layers.size()); }
    // How many emitters the layer's set holds (0 for a layer that does not exist).
    size_t GetLayerSize(uint32_t layer) const { return layer < m_layers.size() ? m_layers[layer].size() : 0; }
    // Emitters made by CreateEmitter that some owner still holds.
    size_t GetCreatedCount() const { return m_madeEmitters.size() - m_spareEmitters.size(); }

    // Makes, ahead of the game's frames, what `perTemplate` effects of every template playing at
    // once need: the kit's storage, the emitters, their places in the live list and the layers.
    // Effects beyond that still play, allocating what they need.
    void ReserveEffects(uint32_t perTemplate);
    // Whether the emitter is in the live list: false once an update has released it.
    static bool IsHeld(const IPlinthParticleEmitter& emitter)
    {
        return static_cast<const MagicParticleEmitter&>(emitter).IsRegistered();
    }

    // Draws with every atlas in both of a list's blend modes, unseen, as the game's effects draw
    // (straight to GL, depth test off): the driver builds its variants for those draws while the
    // game loads, not in a frame of the run. The blend and depth state are left as they were.
    // extent: the quads' share of the screen's sides (see MagicParticleAtlasWrapper::WarmUpDraw).
    void WarmUpDrawing(float extent = 0.5f);

    // Registers a released emitter again (a stopped emitter set running).
    void AddEmitterToSystem(MagicParticleEmitter* emitter, uint32_t layer);
    // Takes back a pooled emitter on its last release; false when the pool has no room for it.
    bool TakeBackEmitter(MagicParticleEmitter* emitter);

private:
    struct NameHash
    {
        size_t operator()(const AsciiString& name) const { return name.Hash(); }
    };
    using LayerSet = std::unordered_set<MagicParticleEmitter*>;

    void LoadFolder(int file, const char* path, unsigned depth);
    MagicParticleEmitter* LoadEmitter(int file, const char* name);
    void RefreshAtlas();
    // Removes the emitter from the live list and its layer's set; answers the set position after it.
    LayerSet::iterator ReleaseEmitter(MagicParticleEmitter* emitter);
    void RenderEmitter(MagicParticleEmitter* emitter, VertBatchLayer* batchLayer);
    // The live list and layer sets take their nodes from these spares and give them back, so
    // registering and releasing an emitter allocates nothing while spares last.
    void Register(MagicParticleEmitter* emitter, uint32_t layer);
    void InsertIntoLayer(MagicParticleEmitter* emitter, uint32_t layer);
    LayerSet::iterator EraseFromLayer(LayerSet& set, LayerSet::iterator at);

    uint32_t m_bufferCapacity = 0;
    float m_atlasScaleStep = 0.5f;
    uint16_t m_atlasWidth = 0;
    uint16_t m_atlasHeight = 0;
    uint16_t m_atlasStep = 0;
    EmitterList m_liveEmitters;
    // Empty nodes for m_liveEmitters.
    EmitterList m_spareLiveNodes;
    std::vector<LayerSet::node_type> m_spareLayerNodes;
    // Every emitter made by CreateEmitter and not deleted, held or spare; the spares among them.
    std::vector<MagicParticleEmitter*> m_madeEmitters;
    std::vector<MagicParticleEmitter*> m_spareEmitters;
    std::unordered_map<AsciiString, SmartPtr<MagicParticleEmitter>, NameHash> m_templates;
    std::vector<LayerSet> m_layers;
    std::map<int32_t, MagicParticleAtlasWrapper*> m_atlases;
};
} // namespace Plinth
