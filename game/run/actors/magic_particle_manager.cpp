/*
 * Keeps particle effects under caller-chosen names on top of one kit system. Add has the kit
 * create an emitter and files it in the map; the by-name calls look it up through FindEmitter, and
 * Update advances the kit and then drops the names it no longer holds. Map entries circulate
 * between `emitters` and `spareEntries`, so a name can come and go without a new allocation. Init
 * must run before effects can be added. The free functions at the end connect this to the game's
 * frame, and the drawing one also interrupts and resumes the level's sprite frame.
 */
#include "game/run/actors/magic_particle_manager.h"

#include "engine/core/matrix.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/simple2d_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/singleton.h"

#include <algorithm>
#include <cmath>

namespace
{
// The kit's parameters besides the file and the layer count: its vertex buffer, a 1024 square
// atlas grown a step at a time, from a full-size start halving as it fills.
constexpr uint32_t c_bufferCapacity = 2048;
constexpr uint16_t c_atlasSide = 1024;
constexpr uint16_t c_atlasStep = 1;
constexpr float c_startingAtlasScale = 1.0f;
constexpr float c_atlasScaleStep = 0.5f;

// Effects keep their size against the screen layout: the smaller axis of the interface's
// workspace-to-viewport scale, or 1 while there is no usable interface.
float WorkspaceScale()
{
    Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
    if (ui == nullptr)
        return 1.0f;
    const _Vector2<float> scale = ui->GetWorkspaceToViewportScale();
    // The smaller axis keeps an effect inside a stretched layout: (1.5, 1.25) gives 1.25. A result
    // of zero or below falls back to 1, since an effect scaled by it would vanish or flip.
    const float smaller = std::min(scale.x, scale.y);
    return std::isfinite(smaller) && smaller > 0.0f ? smaller : 1.0f;
}
} // namespace

MagicParticleManager::~MagicParticleManager()
{
    Shutdown();
}

void MagicParticleManager::Init()
{
    // Makes a repeated Init start clean: the old emitters and system go before the pointer is
    // overwritten, which would otherwise leak the system.
    Shutdown();
    system = new Plinth::MagicParticleSystem();
    system->Init(c_effectFile, static_cast<uint32_t>(c_layerCount), c_bufferCapacity, c_atlasSide, c_atlasSide,
                 c_atlasStep, c_startingAtlasScale, c_atlasScaleStep);
    system->SetSystemOrientation(Plinth::IPlinthParticleSystem::ORIENTATION_PLANE_XY);
    system->ReserveEffects(c_effectsAtOnce);

    // Must follow the system's Init, because the template count comes from the loaded file. Ten
    // templates would give 4 * 10 = 40 entries.
    const size_t entries = static_cast<size_t>(c_effectsAtOnce) * system->GetNumEmitterTemplates();
    spareEntries.reserve(entries);
    for (size_t i = 0; i < entries; ++i)
    {
        // A map node can only be made by inserting into a map, so each spare is born under a
        // throwaway key taken from the counter. The keys must differ, as a duplicate would add no
        // node. The loop below then extracts every node, leaving the map empty.
        Plinth::AsciiString key;
        key.Append(static_cast<unsigned int>(i));
        emitters.emplace(key, Plinth::SmartPtr<Plinth::IPlinthParticleEmitter>());
    }
    while (!emitters.empty())
        spareEntries.push_back(emitters.extract(emitters.begin()));
}

void MagicParticleManager::WarmUpDrawing()
{
    if (system != nullptr)
        system->WarmUpDrawing();
}

void MagicParticleManager::KeepDrawingWarm()
{
    // A sixteenth of the loading warm-up's sides, about the screen's centre: some 15 by 10 pixels
    // at the smallest layout.
    if (system != nullptr)
        system->WarmUpDrawing(0.5f / 16.0f);
}

void MagicParticleManager::Shutdown()
{
    // The map's references go first, while the system that takes emitters back still exists. The
    // null pointer afterwards makes a second call harmless.
    emitters.clear();
    spareEntries.clear();
    delete system;
    system = nullptr;
}

void MagicParticleManager::Update(float dt)
{
    if (system == nullptr)
        return;
    // The kit steps before the sweep, so an effect that ends in this step loses its name in the
    // same call.
    system->Update(dt);
    for (auto entry = emitters.begin(); entry != emitters.end();)
    {
        // The dereference needs no null check: Add files only emitters that were created, and
        // entries are emptied only after they have left the map.
        if (Plinth::MagicParticleSystem::IsHeld(*entry->second))
        {
            ++entry;
            continue;
        }
        // The iterator moves on first, because extracting or erasing an entry invalidates
        // iterators to it.
        auto forgotten = entry++;
        // Below capacity, push_back cannot reallocate. Entries that Add had to allocate beyond the
        // reserve are freed once the spares are full.
        if (spareEntries.size() < spareEntries.capacity())
        {
            spareEntries.push_back(emitters.extract(forgotten));
            // Dropping the last reference gives the emitter back to the system's spares.
            spareEntries.back().mapped().Clear();
        }
        else
        {
            emitters.erase(forgotten);
        }
    }
}

void MagicParticleManager::Draw(DrawLayer layer)
{
    if (system == nullptr || layer < 0 || layer >= c_layerCount)
        return;
    _Matrix44<float> view;
    _Matrix44<float> projection;
    MatrixManager& matrices = MatrixManager::m_instance;
    if (layer >= c_firstGameLayer)
    {
        // The caller must have the game camera on the stacks by now. This method overwrites their
        // current matrices without restoring them, so a game layer drawn after an interface layer
        // needs the camera set again.
        view = matrices.m_viewStack.GetCurrent();
        projection = matrices.m_projectionStack.GetCurrent();
    }
    else
    {
        Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
        if (ui == nullptr)
            return;
        ui->GetViewMatrices(view, projection);
    }
    _Matrix44<float> viewProjection;
    _Matrix44<float>::Mul44(view, projection, viewProjection);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    if (sprites->m_groups != nullptr && sprites->m_currentGroup < static_cast<uint32_t>(sprites->m_groupCount))
        sprites->m_groups[sprites->m_currentGroup].m_matrix = viewProjection;
    matrices.m_projectionStack.Set(viewProjection);
    matrices.m_viewStack.Set(_Matrix44<float>::Identity);
    matrices.m_worldStack.Set(_Matrix44<float>::Identity);
    matrices._UploadCurrentMatrices(false);
    system->Render(static_cast<uint32_t>(layer), viewProjection, nullptr, nullptr);
}

_Vector4<float> MagicParticleManager::DirectionToRotation(const _Vector2<float>& direction)
{
    // atan2 needs no normalising, and gives 0 for a zero direction. The half turn about Y is
    // (0, 1, 0, 0); turning it by -a about Z, (0, 0, sin(-a/2), cos(-a/2)) times it, leaves
    // (-sin(-a/2), cos(-a/2), 0, 0).
    const float a = (direction.x == 0.0f && direction.y == 0.0f) ? 0.0f : std::atan2(direction.y, direction.x);
    // For (0, 2), a is 90 degrees and half is -45, giving about (0.707, 0.707, 0, 0); for (-1, 0)
    // the result is (1, 0, 0, 0). The explicit zero test also covers a negative zero x, for which
    // atan2 would return a half turn.
    const float half = -a * 0.5f;
    return _Vector4<float>(-std::sin(half), std::cos(half), 0.0f, 0.0f);
}

void MagicParticleManager::Add(const Plinth::AsciiString& name, const Plinth::AsciiString& templateName,
                               DrawLayer layer, const _Vector3<float>& position, const _Vector2<float>& direction,
                               float scale)
{
    if (system == nullptr || layer < 0 || layer >= c_layerCount)
        return;
    Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter =
        system->CreateEmitter(templateName, static_cast<uint32_t>(layer));
    // Checked before the map is touched, so a failed creation cannot displace the effect already
    // under the name.
    if (!emitter)
        return;
    const auto held = emitters.find(name);
    if (held != emitters.end())
    {
        // Only the map's reference changes; no spare entry is used up.
        held->second = emitter;
    }
    else if (spareEntries.empty())
    {
        // More names than Init reserved for still work, at the cost of an allocation.
        emitters.emplace(name, emitter);
    }
    else
    {
        // A node's key can be changed only while it is outside a map, so it is renamed before
        // going in. The lookup above has ruled out a duplicate, so the insert cannot be refused.
        EmitterMap::node_type entry = std::move(spareEntries.back());
        spareEntries.pop_back();
        entry.key() = name;
        entry.mapped() = emitter;
        emitters.insert(std::move(entry));
    }
    emitter->SetPosition(position);
    emitter->SetDirection(DirectionToRotation(direction));
    // A scale of 0.5 in a layout scaled by 1.5 becomes 0.75.
    emitter->SetScale(scale * WorkspaceScale());
}

Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> MagicParticleManager::FindEmitter(
    const Plinth::AsciiString& name) const
{
    const auto entry = emitters.find(name);
    // A name whose emitter the kit has let go counts as empty even if Update has not removed it
    // yet.
    if (entry == emitters.end() || !Plinth::MagicParticleSystem::IsHeld(*entry->second))
        return Plinth::SmartPtr<Plinth::IPlinthParticleEmitter>();
    return entry->second;
}

void MagicParticleManager::StartEmitter(const Plinth::AsciiString& name)
{
    // No check of `system` is needed here: without one the map is empty and the lookup gives null.
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetState(Plinth::IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
}

void MagicParticleManager::StopEmitter(const Plinth::AsciiString& name)
{
    // Only the state changes here; the name leaves the map in a later Update, once the kit has let
    // the emitter go.
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetState(Plinth::IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
}

void MagicParticleManager::SoftStopEmitter(const Plinth::AsciiString& name)
{
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetState(Plinth::IPlinthParticleEmitter::PARTICLE_STATE_SOFT_STOPPING);
}

void MagicParticleManager::ForceLooping(const Plinth::AsciiString& name, bool loop)
{
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->ForceLooping(loop);
}

void MagicParticleManager::SetPositionEmitter(const Plinth::AsciiString& name, const _Vector3<float>& position)
{
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetPosition(position);
}

void MagicParticleManager::SetScaleEmitter(const Plinth::AsciiString& name, float scale)
{
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetScale(scale);
}

void MagicParticleManager::SetOpacityEmitter(const Plinth::AsciiString& name, float opacity)
{
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        emitter->SetOpacity(opacity);
}

void MagicParticleManager::SetLayerEmitter(const Plinth::AsciiString& name, DrawLayer layer)
{
    // The range is checked before the cast, which would turn -1 into a huge unsigned layer.
    if (system == nullptr || layer < 0 || layer >= c_layerCount)
        return;
    if (Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name))
        system->ModifyEmitterDrawLayer(emitter, static_cast<uint32_t>(layer));
}

bool MagicParticleManager::IsEmitterRunning(const Plinth::AsciiString& name, bool includeSoftStop) const
{
    Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = FindEmitter(name);
    if (!emitter)
        return false;
    const Plinth::IPlinthParticleEmitter::ParticleState state = emitter->GetState();
    return state == Plinth::IPlinthParticleEmitter::PARTICLE_STATE_RUNNING ||
           (includeSoftStop && state == Plinth::IPlinthParticleEmitter::PARTICLE_STATE_SOFT_STOPPING);
}

bool MagicParticleManager::HasEffectsInLayer(DrawLayer layer) const
{
    return system != nullptr && layer >= 0 && layer < c_layerCount &&
           system->GetLayerSize(static_cast<uint32_t>(layer)) > 0;
}

MagicParticleManager& GetMagicParticleManager()
{
    return *Singleton<MagicParticleManager>::Create();
}

void MagicParticlesDraw(int layer)
{
    // Reads the instance directly, so drawing never creates the manager.
    MagicParticleManager* manager = Singleton<MagicParticleManager>::instance;
    if (manager == nullptr || !manager->HasEffectsInLayer(layer))
        return;
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    const bool inFrame = layer == MagicParticleManager::c_firstGameLayer && sprites->IsInFrame() &&
                         sprites->m_groups != nullptr &&
                         sprites->m_currentGroup < static_cast<uint32_t>(sprites->m_groupCount);
    if (!inFrame)
    {
        manager->Draw(layer);
        return;
    }
    // The frame's transform is the game camera's: the effects draw with it once the sprites queued
    // so far are on screen, and the frame goes on with it afterwards.
    const uint32_t group = sprites->m_currentGroup;
    // A copy, because the manager's Draw writes its own matrix into the current group.
    const _Matrix44<float> transform = sprites->m_groups[group].m_matrix;
    sprites->_EndFrame(true, Plinth::DepthRange::Full);
    // With an identity view, the product that Draw computes is exactly this transform.
    MatrixManager::m_instance.m_projectionStack.Set(transform);
    MatrixManager::m_instance.m_viewStack.Set(_Matrix44<float>::Identity);
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    const bool depth = display->GetDepthBuffer();
    display->SetDepthBuffer(false);
    manager->Draw(layer);
    display->SetDepthBuffer(depth);
    sprites->_StartFrame();
    // Sprites queued after the effects must land in the same group with the same transform as
    // those before, so both are put back once the new frame is open.
    sprites->m_currentGroup = group;
    sprites->m_groups[group].m_matrix = transform;
}

void MagicParticlesUpdate(float dt)
{
    if (MagicParticleManager* manager = Singleton<MagicParticleManager>::instance)
        manager->Update(dt);
}

void MagicParticlesShutdown()
{
    // The manager object itself stays; updates and draws do nothing until another Init.
    if (MagicParticleManager* manager = Singleton<MagicParticleManager>::instance)
        manager->Shutdown();
}
