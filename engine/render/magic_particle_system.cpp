/*
 * Runs particle effects through the particle kit and draws them from texture atlases. Init loads
 * each emitter of a file as a named template, and CreateEmitter duplicates a template into a
 * running emitter held by the live list and by one draw layer's set. Update advances the layers
 * and releases what has stopped, while Render asks the kit for particle lists and hands their
 * vertices to the atlas each list names. Atlases follow the kit's queue of changes, replayed by
 * RefreshAtlas. Emitters, list nodes and set nodes are pooled, so bookkeeping can run without
 * allocating once ReserveEffects has filled the pools.
 */
#include "engine/render/magic_particle_system.h"

#include "engine/core/file_manager.h"
#include "engine/core/type_info.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/magic_particle_atlas_wrapper.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/warm_up_draw_state.h"

#include <algorithm>
#include <string>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::MagicParticleSystem, Plinth::MagicParticleEmitter)

namespace Plinth
{
namespace
{
// The kit bounds its own files, but the walks below never trust that: folders nest at most this
// deep, a folder lists at most this many items, and atlas changes are replayed at most this many at
// a time.
constexpr unsigned c_maxFolderDepth = 64;
constexpr unsigned c_maxFolderItems = 65536;
constexpr unsigned c_maxAtlasChanges = 1u << 20;
// An atlas side the 16-bit sizes of textures can hold.
constexpr int c_maxAtlasSide = 65535;

void Log(const std::string& line)
{
    PlatformLog(line.c_str());
}

// A null pointer stays null through the cast, so callers test the result before using it.
MagicParticleEmitter* AsMagic(const SmartPtr<IPlinthParticleEmitter>& emitter)
{
    // Every emitter this system hands out is one of its own kind.
    return static_cast<MagicParticleEmitter*>(emitter.GetPtr());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// MagicParticleEmitter

MagicParticleEmitter::MagicParticleEmitter(int kitEmitter, uint32_t drawLayer, MagicParticleSystem* system)
    : m_kitEmitter(kitEmitter), m_drawLayer(drawLayer), m_system(system)
{
    // Restarts continue the random sequence, so a replayed effect does not repeat itself exactly.
    Magic_SetRandomMode(m_kitEmitter, true);
}

MagicParticleEmitter::~MagicParticleEmitter()
{
    // A spare has given its kit emitter back already.
    if (m_kitEmitter != 0)
        Magic_UnloadEmitter(m_kitEmitter);
}

// Runs on the last release. When TakeBackEmitter accepts the emitter its storage lives on as a
// spare, so nothing is deleted. When it refuses, it has already dropped the emitter from
// m_madeEmitters, so Destroy will not meet a dangling pointer. Templates are not pooled and
// detached emitters have no system, so both go straight to the delete.
void MagicParticleEmitter::DeleteSelf()
{
    if (m_pooled && m_system != nullptr && m_system->TakeBackEmitter(this))
        return;
    delete this;
}

// Must bring back each default a fresh emitter has, because a spare still carries the values of
// its previous effect; a new per-effect field needs a line here as well. m_pooled and m_system are
// left alone, since a spare stays with the system that made it.
void MagicParticleEmitter::Reset(int kitEmitter, uint32_t drawLayer)
{
    m_kitEmitter = kitEmitter;
    m_state = PARTICLE_STATE_RUNNING;
    m_drawLayer = drawLayer;
    m_timeScale = 1.0f;
    m_paused = false;
    m_position = _Vector3<float>(0.0f, 0.0f, 0.0f);
    m_direction = _Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f);
    // Stale flags make the first read ask the kit, so the zero position above is not reported
    // unless that query fails.
    m_positionStale = true;
    m_directionStale = true;
    m_emptyRenderCount = 0;
    m_userData = nullptr;
    m_renderFilterTag = nullptr;
    m_registered = false;
    m_spare = false;
    Magic_SetRandomMode(m_kitEmitter, true);
}

// Moves the kit emitter and m_state together. Asking for the current state changes nothing in the
// kit, so repeating a RUNNING request does not restart the effect.
void MagicParticleEmitter::SetState(ParticleState state)
{
    // Update may have released a stopped emitter from its layer, and it would then be neither
    // advanced nor drawn. AddEmitterToSystem ignores one that is still registered, as when it is
    // stopped and restarted between two updates. A detached emitter changes state without being
    // registered.
    if (m_state == PARTICLE_STATE_STOPPED && state == PARTICLE_STATE_RUNNING && m_system != nullptr)
        m_system->AddEmitterToSystem(this, m_drawLayer);
    if (state == m_state)
        return;
    switch (state)
    {
    case PARTICLE_STATE_SOFT_STOPPING:
        Magic_SetEmittingMode(m_kitEmitter, 0);
        break;
    case PARTICLE_STATE_INTERRUPTED:
        Magic_SetInterrupt(m_kitEmitter, true);
        break;
    case PARTICLE_STATE_RUNNING:
        // While the interrupt flag is set, clearing it is enough to let the effect go on;
        // otherwise the kit emitter is restarted. Emission is switched back on in both cases,
        // because a soft stop may have turned it off.
        if (Magic_IsInterrupt(m_kitEmitter))
            Magic_SetInterrupt(m_kitEmitter, false);
        else
            Magic_Restart(m_kitEmitter);
        Magic_SetEmittingMode(m_kitEmitter, 1);
        break;
    default:
        // With the flag cleared here, a later change to RUNNING takes the restart branch instead
        // of only lifting an interrupt.
        Magic_SetInterrupt(m_kitEmitter, false);
        Magic_Stop(m_kitEmitter);
        break;
    }
    m_state = state;
}

// Advances the kit emitter and turns its end into PARTICLE_STATE_STOPPED. It does not touch the
// layers or the live list; the system's Update reads the state afterwards and does the release.
bool MagicParticleEmitter::Update(float milliseconds)
{
    switch (m_state)
    {
    case PARTICLE_STATE_RUNNING:
    // An interrupted emitter plays its current pass out: the kit ends the emission there, and the
    // emitter stops when its last particle is gone.
    case PARTICLE_STATE_INTERRUPTED:
        break;
    case PARTICLE_STATE_SOFT_STOPPING:
        // The count is raised by RenderEmitter, not here, so this end of a soft stop depends on
        // draws rather than on time. With the limit at 11, the first update after the eleventh
        // empty draw in a row stops the emitter. The kit can also end it earlier through
        // Magic_Update below.
        if (m_emptyRenderCount >= MagicParticleSystem::c_softStopEmptyDraws)
        {
            m_state = PARTICLE_STATE_STOPPED;
            return false;
        }
        break;
    default:
        // Only STOPPED is left among the named states, so this answers false for it without
        // calling the kit.
        return m_state != PARTICLE_STATE_STOPPED;
    }
    // In interpolation mode the step is the elapsed time: 16 ms at a time scale of 0.5 advances
    // the kit by 8. Otherwise each call advances by the kit's own update time, whatever
    // milliseconds says, and the time scale still applies.
    const double step = Magic_IsInterpolationMode(m_kitEmitter) ? static_cast<double>(milliseconds)
                                                                : Magic_GetUpdateTime(m_kitEmitter);
    if (Magic_Update(m_kitEmitter, step * static_cast<double>(m_timeScale)))
    {
        m_positionStale = true;
        m_directionStale = true;
    }
    else
    {
        m_state = PARTICLE_STATE_STOPPED;
    }
    return m_state != PARTICLE_STATE_STOPPED;
}

// Answers from the cache until an update marks it stale. If the kit query fails, the last known
// position is returned and the flag stays set, so the next call asks again.
_Vector3<float> MagicParticleEmitter::GetPosition()
{
    if (m_positionStale)
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (Magic_GetEmitterPosition(m_kitEmitter, &x, &y, &z) == Magic_Success)
        {
            m_position = _Vector3<float>(x, y, z);
            m_positionStale = false;
        }
    }
    return m_position;
}

// The cache takes the new value at once, so a read before the next update returns it without a kit
// query.
void MagicParticleEmitter::SetPosition(const _Vector3<float>& position)
{
    m_position = position;
    m_positionStale = false;
    Magic_SetEmitterPosition(m_kitEmitter, position.x, position.y, position.z);
}

_Vector4<float> MagicParticleEmitter::GetDirection()
{
    if (m_directionStale)
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float w = 1.0f;
        if (Magic_GetEmitterDirection(m_kitEmitter, &x, &y, &z, &w) == Magic_Success)
        {
            m_direction = _Vector4<float>(x, y, z, w);
            m_directionStale = false;
        }
    }
    return m_direction;
}

void MagicParticleEmitter::SetDirection(const _Vector4<float>& direction)
{
    m_direction = direction;
    m_directionStale = false;
    Magic_SetEmitterDirection(m_kitEmitter, direction.x, direction.y, direction.z, direction.w);
}

void MagicParticleEmitter::SetScale(float scale)
{
    Magic_SetScale(m_kitEmitter, scale);
}

float MagicParticleEmitter::GetScale() const
{
    return Magic_GetScale(m_kitEmitter);
}

// The kit keeps opacity per particle type, so the factor is written to each of them. GetOpacity
// can then read type 0 alone as the value for the whole emitter.
void MagicParticleEmitter::SetOpacity(float opacity)
{
    const int types = Magic_GetParticlesTypeCount(m_kitEmitter);
    for (int type = 0; type < types; ++type)
        Magic_SetDiagramFactor(m_kitEmitter, type, MagicDiagram_Opacity, opacity);
}

float MagicParticleEmitter::GetOpacity() const
{
    return Magic_GetDiagramFactor(m_kitEmitter, 0, MagicDiagram_Opacity);
}

void MagicParticleEmitter::ForceLooping(bool loop)
{
    ForceLooping(loop ? LOOPING_LOOP : LOOPING_ONCE);
}

void MagicParticleEmitter::ForceLooping(LoopingType type)
{
    // The enum values go to the kit unchanged, so LoopingType has to keep the kit's numbering.
    Magic_SetLoopMode(m_kitEmitter, type);
}

const char* MagicParticleEmitter::GetName() const
{
    const char* name = Magic_GetEmitterName(m_kitEmitter);
    // Callers get an empty string instead of null, so the result can be used as a C string
    // directly.
    return name != nullptr ? name : "";
}

void MagicParticleEmitter::SetParticleCountScale(float scale)
{
    Magic_SetParticleCountScale(m_kitEmitter, scale);
}

float MagicParticleEmitter::GetParticleCountScale() const
{
    return Magic_GetParticleCountScale(m_kitEmitter);
}

// ---------------------------------------------------------------------------------------------
// MagicParticleSystem: loading

MagicParticleSystem::~MagicParticleSystem()
{
    for (auto& [index, atlas] : m_atlases)
        delete atlas;
    m_atlases.clear();
    // Destroy does not touch the atlases, which is why they are deleted separately above.
    Destroy();
}

// Replaces whatever was loaded before. On failure it returns false with the layers in place but no
// templates, so CreateEmitter then answers null for each name.
bool MagicParticleSystem::Init(const char* path, uint32_t layerCount, uint32_t bufferCapacity,
                               uint16_t atlasWidth, uint16_t atlasHeight, uint16_t atlasStep,
                               float startingScale, float scaleStep)
{
    // Has to come before the layers are resized, since it clears them; each layer then starts as
    // an empty set.
    Destroy();
    // RefreshAtlas passes this capacity to each atlas it creates, so it must be set before the
    // first replay.
    m_bufferCapacity = bufferCapacity;
    m_layers.resize(layerCount);

    Magic_ClearTextures();
    Magic_CloseAllFiles();
    Magic_SetCleverModeForAtlas(true);
    Magic_SetStartingScaleForAtlas(startingScale);
    m_atlasWidth = atlasWidth;
    m_atlasHeight = atlasHeight;
    m_atlasStep = atlasStep;
    m_atlasScaleStep = scaleStep;

    void* bytes = nullptr;
    unsigned int size = 0;
    bool owns = false;
    int file = 0;
    if (path != nullptr && FileManager::GetInstance()->GetFileData(path, &bytes, &size, 0, owns))
    {
        file = Magic_OpenFileInMemory(bytes, size);
        if (owns)
            delete[] static_cast<uint8_t*>(bytes);
    }
    // Covers both a file that could not be read, where the id is still 0, and one the kit refused
    // to open.
    if (file < 1)
    {
        Log(std::string("particles: cannot open the particle file ") + (path != nullptr ? path : "(null)"));
        // The deletes the kit queued for the atlases of an earlier file.
        RefreshAtlas();
        return false;
    }

    LoadFolder(file, "", 0);

    // Applies the changes queued so far before new atlases are laid out. The second call after
    // Magic_CreateAtlases picks up the creates and loads which that layout queues.
    RefreshAtlas();
    Magic_CreateAtlases(m_atlasWidth, m_atlasHeight, m_atlasStep, m_atlasScaleStep);
    RefreshAtlas();
    return true;
}

// Walks one folder of the kit file depth first, loading emitters and calling itself for
// subfolders. Names are relative to the kit's current folder, so each level must leave that folder
// as it found it. The root is depth 0, and with the limit at 64 the deepest folder read is at
// depth 63.
void MagicParticleSystem::LoadFolder(int file, const char* path, unsigned depth)
{
    if (depth >= c_maxFolderDepth)
    {
        Log(std::string("particles: folder nesting too deep at ") + path);
        return;
    }
    // Nothing was entered on failure, so this return skips the step back up that ends the walk.
    if (Magic_SetCurrentFolder(file, path) != Magic_Success)
        return;
    // Names are copied before descending: a nested walk may move the kit's current folder.
    MagicFindRecord find;
    unsigned items = 0;
    for (const char* name = Magic_FindFirst(file, &find, MagicFind_Emitter | MagicFind_Folder);
         name != nullptr && items < c_maxFolderItems; name = Magic_FindNext(file, &find), ++items)
    {
        const std::string item(name);
        if (find.kind == MagicFind_Folder)
            LoadFolder(file, item.c_str(), depth + 1);
        else if (find.kind == MagicFind_Emitter)
            LoadEmitter(file, item.c_str());
    }
    // Undoes the folder change made on entry; without it the caller's next item would be looked up
    // inside this subfolder.
    Magic_SetCurrentFolder(file, "..");
}

// Stores the emitter as a template under its name. A second emitter of the same name takes over
// the entry and the map drops its reference to the first. The raw pointer returned stays valid
// because the map holds a reference.
MagicParticleEmitter* MagicParticleSystem::LoadEmitter(int file, const char* name)
{
    const int kitEmitter = Magic_LoadEmitter(file, name);
    if (kitEmitter == 0)
        return nullptr;
    SmartPtr<MagicParticleEmitter> emitter(new MagicParticleEmitter(kitEmitter, 0, this));
    m_templates.max_load_factor(1.0f);
    m_templates[AsciiString(name)] = emitter;
    // Zero is LOOPING_ONCE, the same value ForceLooping would pass.
    Magic_SetLoopMode(kitEmitter, 0);
    return emitter.GetPtr();
}

// Drains the kit's queue of atlas changes in order, keeping m_atlases keyed by the kit's atlas
// index. Loads and cleans for an index with no atlas are skipped.
void MagicParticleSystem::RefreshAtlas()
{
    MagicAtlasChangeRecord change;
    for (unsigned count = 0; count < c_maxAtlasChanges && Magic_GetNextAtlasChange(&change) == Magic_Success;
         ++count)
    {
        const auto found = m_atlases.find(change.atlas);
        switch (change.type)
        {
        case MagicAtlasChange_Create:
            // Checked before the casts to 16 bits below, where a side of 65536 would wrap to 0. A
            // refused create leaves an atlas already at that index in place.
            if (change.width <= 0 || change.height <= 0 || change.width > c_maxAtlasSide ||
                change.height > c_maxAtlasSide)
            {
                Log("particles: atlas of an impossible size refused");
                break;
            }
            // A second create for an index replaces the first atlas.
            if (found != m_atlases.end())
            {
                found->second->Destroy();
                delete found->second;
                m_atlases.erase(found);
            }
            m_atlases[change.atlas] = new MagicParticleAtlasWrapper(static_cast<uint16_t>(change.width),
                                                                    static_cast<uint16_t>(change.height),
                                                                    m_bufferCapacity, change.file);
            break;
        case MagicAtlasChange_Delete:
            if (found != m_atlases.end())
            {
                found->second->Destroy();
                delete found->second;
                m_atlases.erase(found);
            }
            break;
        case MagicAtlasChange_Load:
            if (found != m_atlases.end())
                found->second->LoadTexture(&change);
            break;
        case MagicAtlasChange_Clean:
            if (found != m_atlases.end())
                found->second->CleanRectangle(&change);
            break;
        default:
            break;
        }
    }
}

void MagicParticleSystem::WarmUpDrawing(float extent)
{
    const WarmUpDrawState state;
    for (const auto& [index, atlas] : m_atlases)
    {
        atlas->WarmUpDraw(false, extent);
        atlas->WarmUpDraw(true, extent);
    }
}

void MagicParticleSystem::FlushAtlas()
{
    for (auto& [index, atlas] : m_atlases)
        atlas->FlushAtlas();
}

MagicParticleAtlasWrapper* MagicParticleSystem::GetAtlas(int32_t index) const
{
    const auto found = m_atlases.find(index);
    return found != m_atlases.end() ? found->second : nullptr;
}

// Sets the orientation of each particle type of each template. Emitters already created are not
// visited.
void MagicParticleSystem::SetSystemOrientation(PlinthParticleSystemOrientations orientation)
{
    MagicOrientationRecord record;
    record.orientation = orientation;
    for (const auto& [name, emitter] : m_templates)
    {
        const int types = Magic_GetParticlesTypeCount(emitter->m_kitEmitter);
        for (int type = 0; type < types; ++type)
            Magic_SetEmitterOrientation(Magic_GetEmitterObject(emitter->m_kitEmitter, type), &record);
    }
}

// Empties the system but leaves the atlases alone. Emitters are detached before the live list is
// cleared: dropping the last reference to one still attached would send it back to the spares
// through DeleteSelf instead of deleting it.
void MagicParticleSystem::Destroy()
{
    // Spares are this system's alone; an emitter an owner still holds lives on, detached, and is
    // deleted on its last release.
    for (MagicParticleEmitter* made : m_madeEmitters)
    {
        if (made->m_spare)
            delete made;
        else
            made->DetachFromSystem();
    }
    m_madeEmitters.clear();
    m_spareEmitters.clear();
    m_layers.clear();
    m_spareLayerNodes.clear();
    // Templates were made here and never handed out as created emitters, so they are detached too:
    // a caller may still hold one it looked up.
    for (auto& [name, emitter] : m_templates)
        emitter->DetachFromSystem();
    m_templates.clear();
    m_liveEmitters.clear();
    m_spareLiveNodes.clear();
}

// Call it after Init, since the amount depends on the loaded templates: 4 per template with 10
// templates adds 40 spares. Each call adds that many again.
void MagicParticleSystem::ReserveEffects(uint32_t perTemplate)
{
    const size_t total = static_cast<size_t>(perTemplate) * m_templates.size();
    for (const auto& [name, emitter] : m_templates)
        Magic_ReserveDuplicates(emitter->m_kitEmitter, static_cast<int>(perTemplate));

    m_madeEmitters.reserve(m_madeEmitters.size() + total);
    // Sized to the capacity of m_madeEmitters, so each made emitter has a place to return to
    // without the vector growing during a release.
    m_spareEmitters.reserve(m_madeEmitters.capacity());
    for (size_t i = 0; i < total; ++i)
    {
        // A spare has kit emitter 0, which the destructor takes as nothing to unload; Reset gives
        // it a real one.
        MagicParticleEmitter* spare = new MagicParticleEmitter(0, 0, this);
        spare->m_pooled = true;
        spare->m_spare = true;
        m_madeEmitters.push_back(spare);
        m_spareEmitters.push_back(spare);
    }

    // Every emitter registered at once takes one live node and one layer node.
    const size_t live = m_madeEmitters.size();
    if (m_spareLiveNodes.size() < live)
        m_spareLiveNodes.resize(live);
    m_spareLayerNodes.reserve(live);
    // A set node can only be obtained by extracting it from a set, so this temporary set serves to
    // make them. The made emitters are used as keys because they are distinct and a set drops
    // duplicates. The keys are placeholders that InsertIntoLayer overwrites.
    LayerSet nodes;
    for (MagicParticleEmitter* made : m_madeEmitters)
        nodes.insert(made);
    while (!nodes.empty() && m_spareLayerNodes.size() < m_spareLayerNodes.capacity())
        m_spareLayerNodes.push_back(nodes.extract(nodes.begin()));
    // Inserting a ready node can still rehash the set, so each layer gets buckets for the case
    // that all emitters share it.
    for (LayerSet& set : m_layers)
        set.reserve(live);
}

// Runs inside the emitter's last release. True means the system keeps the storage; false means the
// caller must delete it, and the emitter is already out of m_madeEmitters by then.
bool MagicParticleSystem::TakeBackEmitter(MagicParticleEmitter* emitter)
{
    // Being full is tested against capacity, so the push_back below does not allocate.
    if (m_spareEmitters.size() >= m_spareEmitters.capacity())
    {
        // Order in m_madeEmitters does not matter, so the last entry fills the gap instead of
        // shifting the rest.
        const auto found = std::find(m_madeEmitters.begin(), m_madeEmitters.end(), emitter);
        if (found != m_madeEmitters.end())
        {
            *found = m_madeEmitters.back();
            m_madeEmitters.pop_back();
        }
        return false;
    }
    // The kit emitter is given up at once and only the wrapper is kept. The 0 stored next stops
    // the destructor from unloading it a second time.
    if (emitter->m_kitEmitter != 0)
        Magic_UnloadEmitter(emitter->m_kitEmitter);
    emitter->m_kitEmitter = 0;
    emitter->m_spare = true;
    emitter->m_registered = false;
    m_spareEmitters.push_back(emitter);
    return true;
}

// ---------------------------------------------------------------------------------------------
// MagicParticleSystem: emitters

SmartPtr<IPlinthParticleEmitter> MagicParticleSystem::CreateEmitter(const AsciiString& name, uint32_t layer)
{
    // Refusing an unknown layer here lets ReleaseEmitter index m_layers by the emitter's draw
    // layer without a check.
    if (layer >= m_layers.size())
        return SmartPtr<IPlinthParticleEmitter>();
    const auto found = m_templates.find(name);
    if (found == m_templates.end())
        return SmartPtr<IPlinthParticleEmitter>();
    // Duplicated before a spare is taken, so a failure in the kit leaves the pool unchanged.
    const int kitEmitter = Magic_DuplicateEmitter(found->second->m_kitEmitter);
    if (kitEmitter == 0)
        return SmartPtr<IPlinthParticleEmitter>();
    MagicParticleEmitter* created = nullptr;
    if (!m_spareEmitters.empty())
    {
        created = m_spareEmitters.back();
        m_spareEmitters.pop_back();
        created->Reset(kitEmitter, layer);
    }
    else
    {
        created = new MagicParticleEmitter(kitEmitter, layer, this);
        created->m_pooled = true;
        m_madeEmitters.push_back(created);
        // Room for every made emitter to come back as a spare.
        if (m_spareEmitters.capacity() < m_madeEmitters.size())
            m_spareEmitters.reserve(m_madeEmitters.capacity());
    }
    // This reference is taken before registering; the live list then adds its own, so the effect
    // plays on even if the caller drops the returned pointer.
    SmartPtr<IPlinthParticleEmitter> emitter(created);
    Register(created, layer);
    return emitter;
}

void MagicParticleSystem::AddEmitterToSystem(MagicParticleEmitter* emitter, uint32_t layer)
{
    if (!emitter->m_registered)
        Register(emitter, layer);
}

// Appends the emitter to the live list and puts it in its layer's set. The list entry holds a
// reference, while the set stores a bare pointer that relies on it.
void MagicParticleSystem::Register(MagicParticleEmitter* emitter, uint32_t layer)
{
    if (m_spareLiveNodes.empty())
        m_liveEmitters.emplace_back();
    else
        m_liveEmitters.splice(m_liveEmitters.end(), m_spareLiveNodes, m_spareLiveNodes.begin());
    m_liveEmitters.back() = SmartPtr<IPlinthParticleEmitter>(emitter);
    if (layer < m_layers.size())
        InsertIntoLayer(emitter, layer);
    emitter->m_registered = true;
}

void MagicParticleSystem::InsertIntoLayer(MagicParticleEmitter* emitter, uint32_t layer)
{
    LayerSet& set = m_layers[layer];
    if (m_spareLayerNodes.empty())
    {
        set.insert(emitter);
        return;
    }
    LayerSet::node_type node = std::move(m_spareLayerNodes.back());
    m_spareLayerNodes.pop_back();
    // The key may be changed only while the node is outside a set, as its place depends on the
    // key's hash.
    node.value() = emitter;
    set.insert(std::move(node));
}

MagicParticleSystem::LayerSet::iterator MagicParticleSystem::EraseFromLayer(LayerSet& set,
                                                                            LayerSet::iterator at)
{
    if (at == set.end())
        return at;
    // Taken first because removing the element invalidates its own iterator; iterators to the
    // other elements stay valid.
    LayerSet::iterator next = std::next(at);
    // A node is kept only where the vector has room, so the vector does not grow here. Without
    // ReserveEffects the capacity is 0 and the node is freed.
    if (m_spareLayerNodes.size() < m_spareLayerNodes.capacity())
        m_spareLayerNodes.push_back(set.extract(at));
    else
        set.erase(at);
    return next;
}

// Update continues its walk from the returned iterator, so it must belong to the set being walked.
// That holds as long as m_drawLayer names the layer whose set contains the emitter.
MagicParticleSystem::LayerSet::iterator MagicParticleSystem::ReleaseEmitter(MagicParticleEmitter* emitter)
{
    LayerSet& set = m_layers[emitter->m_drawLayer];
    LayerSet::iterator next = EraseFromLayer(set, set.find(emitter));
    emitter->m_registered = false;
    for (auto it = m_liveEmitters.begin(); it != m_liveEmitters.end(); ++it)
    {
        if (it->GetPtr() == emitter)
        {
            // Last: the live list may hold the only reference, and the emitter may go back to the
            // spares as it is dropped.
            m_spareLiveNodes.splice(m_spareLiveNodes.end(), m_liveEmitters, it);
            // The node is already out of the live list when the reference goes, so a release that
            // runs DeleteSelf finds the list consistent. The emitter may be gone after this line;
            // only next is used from here on.
            m_spareLiveNodes.back().Clear();
            break;
        }
    }
    return next;
}

// Moves a registered emitter to another layer. Null, detached or foreign emitters and layers out
// of range are ignored, and so is an emitter no longer in its layer's set, which keeps its old
// layer number.
void MagicParticleSystem::ModifyEmitterDrawLayer(const SmartPtr<IPlinthParticleEmitter>& emitter,
                                                 uint32_t layer)
{
    MagicParticleEmitter* magic = AsMagic(emitter);
    if (magic == nullptr || magic->m_system != this || layer == magic->m_drawLayer ||
        layer >= m_layers.size() || magic->m_drawLayer >= m_layers.size())
        return;
    LayerSet& current = m_layers[magic->m_drawLayer];
    const auto found = current.find(magic);
    if (found == current.end())
        return;
    // Erasing before inserting lets the node just given up be reused for the new layer when there
    // is room to keep it.
    EraseFromLayer(current, found);
    InsertIntoLayer(magic, layer);
    // Changes together with the set, because ReleaseEmitter finds the set through this number.
    magic->m_drawLayer = layer;
}

// Only changes states, so the sets can be walked plainly; the next Update releases the stopped
// emitters.
void MagicParticleSystem::StopAllEmitters()
{
    for (LayerSet& set : m_layers)
    {
        for (MagicParticleEmitter* emitter : set)
        {
            if (emitter->GetState() != IPlinthParticleEmitter::PARTICLE_STATE_STOPPED)
                emitter->SetState(IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
        }
    }
}

// The index counts through the hash map's iteration order, not file order, and agrees with
// GetEmitterTemplateName while the map is unchanged. The pointer refers to the template itself, so
// changing it changes the source CreateEmitter duplicates.
SmartPtr<IPlinthParticleEmitter> MagicParticleSystem::GetEmitterTemplate(uint32_t index) const
{
    if (index >= m_templates.size())
        return SmartPtr<IPlinthParticleEmitter>();
    auto it = m_templates.begin();
    std::advance(it, index);
    return SmartPtr<IPlinthParticleEmitter>(it->second);
}

AsciiString MagicParticleSystem::GetEmitterTemplateName(uint32_t index) const
{
    if (index >= m_templates.size())
        return AsciiString();
    auto it = m_templates.begin();
    std::advance(it, index);
    return it->first;
}

SmartPtr<IPlinthParticleEmitter> MagicParticleSystem::GetEmitterTemplate(const AsciiString& name) const
{
    const auto found = m_templates.find(name);
    return found != m_templates.end() ? SmartPtr<IPlinthParticleEmitter>(found->second)
                                      : SmartPtr<IPlinthParticleEmitter>();
}

// ---------------------------------------------------------------------------------------------
// MagicParticleSystem: the frame

void MagicParticleSystem::Update(float seconds)
{
    const float milliseconds = seconds * 1000.0f;
    for (LayerSet& set : m_layers)
    {
        for (auto it = set.begin(); it != set.end();)
        {
            MagicParticleEmitter* emitter = *it;
            // Tested before the state, so an emitter stopped while paused stays registered until
            // it is unpaused.
            if (emitter->IsPaused())
            {
                ++it;
                continue;
            }
            emitter->Update(milliseconds);
            if (emitter->GetState() == IPlinthParticleEmitter::PARTICLE_STATE_STOPPED)
                it = ReleaseEmitter(emitter);
            else
                ++it;
        }
    }
}

void MagicParticleSystem::Render(uint32_t layer, const _Matrix44<float>& view, VertBatchLayer* batchLayer,
                                 void* filterTag)
{
    Magic_SetViewMatrix(view.m);
    // Straight drawing needs the identity world matrix uploaded before the first emitter; with a
    // batch layer the matrix stack is left alone.
    if (batchLayer == nullptr)
    {
        MatrixManager::m_instance.m_worldStack.Set(_Matrix44<float>::Identity);
        MatrixManager::m_instance._UploadCurrentMatrices(true);
    }
    if (layer < m_layers.size())
    {
        for (MagicParticleEmitter* emitter : m_layers[layer])
        {
            if (filterTag != nullptr && emitter->GetRenderFilterTag() != filterTag)
                continue;
            if (emitter->GetState() != IPlinthParticleEmitter::PARTICLE_STATE_STOPPED && !emitter->IsPaused())
                RenderEmitter(emitter, batchLayer);
        }
    }
    // Puts standard alpha blending back, since the lists just drawn straight may have used either
    // of their two blend modes.
    if (batchLayer == nullptr)
        DisplayManager::GetInstance()->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA,
                                                       DisplayManager::BLEND_INV_SRC_ALPHA);
}

// Draws the emitter list by list and keeps the count of empty draws that ends a soft stop.
// Magic_GetNextParticleVertexes names no emitter and reads the kit's current list, so nothing else
// may start a list in the kit during this walk.
void MagicParticleSystem::RenderEmitter(MagicParticleEmitter* emitter, VertBatchLayer* batchLayer)
{
    const int kitEmitter = emitter->m_kitEmitter;
    if (emitter->GetState() == IPlinthParticleEmitter::PARTICLE_STATE_STOPPED ||
        !Magic_InInterval(kitEmitter))
        return;
    MagicRenderingRecord rendering;
    Magic_CreateFirstRenderedParticlesList(kitEmitter, &rendering);
    if (rendering.count <= 0)
    {
        ++emitter->m_emptyRenderCount;
        return;
    }
    // Any particle restarts the count, so 10 empty draws followed by a full one begin again at 0.
    emitter->m_emptyRenderCount = 0;
    MagicParticleAtlasWrapper* first = GetAtlas(rendering.atlas);
    if (first == nullptr)
        return;

    // Each list covers at least one particle type, so there are never more lists than types.
    const int maxLists = std::max(Magic_GetParticlesTypeCount(kitEmitter), 1);
    // The atlas of the first list brackets the whole emitter, even when later lists are drawn with
    // other atlases, so the matching end call goes to the same one.
    first->BeginDrawEmitter(kitEmitter);
    for (int list = 0; list < maxLists && rendering.count > 0; ++list)
    {
        // Lists of one emitter may lie in different atlases; each is drawn with its own.
        MagicParticleAtlasWrapper* atlas = GetAtlas(rendering.atlas);
        if (atlas != nullptr)
        {
            atlas->BeginDrawParticles();
            MagicParticleVertexRecord vertexes;
            for (int i = 0; i < rendering.count && Magic_GetNextParticleVertexes(&vertexes) == Magic_Success;
                 ++i)
                atlas->Draw(&vertexes);
            if (batchLayer != nullptr)
                atlas->EndDrawParticlesVertBatchLayer(batchLayer, rendering.intense);
            else
                atlas->EndDrawParticles(rendering.intense);
        }
        // Runs even when the list's atlas was not found, so one missing atlas does not hold up the
        // lists after it. It refills rendering, whose count ends the loop when no particles are
        // left.
        Magic_CreateNextRenderedParticlesList(&rendering);
    }
    first->EndDrawEmitter(kitEmitter);
}

// Walks the lists as RenderEmitter does but copies the particles out instead of drawing them, and
// leaves the empty draw count alone. Results are appended and out is not cleared: lists of 3 and 2
// particles add 5 entries. Nothing is added if the first list's atlas does not exist.
void MagicParticleSystem::CaptureRenderData(const SmartPtr<IPlinthParticleEmitter>& emitter,
                                            std::vector<ExtractParticleData>& out)
{
    MagicParticleEmitter* magic = AsMagic(emitter);
    if (magic == nullptr || magic->GetState() == IPlinthParticleEmitter::PARTICLE_STATE_STOPPED ||
        !Magic_InInterval(magic->m_kitEmitter))
        return;
    MagicRenderingRecord rendering;
    Magic_CreateFirstRenderedParticlesList(magic->m_kitEmitter, &rendering);
    if (rendering.count <= 0 || GetAtlas(rendering.atlas) == nullptr)
        return;
    const int maxLists = std::max(Magic_GetParticlesTypeCount(magic->m_kitEmitter), 1);
    for (int list = 0; list < maxLists && rendering.count > 0; ++list)
    {
        ExtractParticleData particle;
        // Set once per list; the vertices are overwritten for each particle, and push_back stores
        // a copy of both.
        particle.m_atlas = rendering.atlas;
        for (int i = 0;
             i < rendering.count && Magic_GetNextParticleVertexes(&particle.m_vertexes) == Magic_Success; ++i)
            out.push_back(particle);
        Magic_CreateNextRenderedParticlesList(&rendering);
    }
}
} // namespace Plinth
