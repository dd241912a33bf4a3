// The manager's drawing: the draw layers made from the project's layer definitions, the queueing of
// the screens into them during the update, and the draw of one layer: the renderer's state saved,
// the layer's components packed into vertex-batch layers by overlap, drawn to the screen or into
// the layer's render target, and the state restored.
#include "engine/ui/core/user_interface_manager.h"

#include "engine/render/display_manager.h"
#include "engine/render/gpu_debugging.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_target.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Plinth
{
namespace
{
// The batches as the manager's definition sizes them.
constexpr uint16_t c_batchAtlasSize = 2048;
// Capacity given to both batches that GetOrCreateBatch makes, the one for draw layers and the one
// for single render targets.
constexpr int c_batchMaxVertices = 20000;

// Ordering for std::lower_bound over m_drawLayers, which takes the entry first and the searched
// number second. It works only while the list stays sorted by layer number.
bool LayerNumberLess(const std::pair<int, ComponentDrawLayer*>& entry, int number)
{
    return entry.first < number;
}

// The batch keeps the layers a larger draw layer made: one batch serves every draw layer, and
// making them again each frame would allocate. Only the first slots' worth are ever drawn. Each
// layer has room for an outline of every slot, the most a pack can record in one.
void EnsureBatchLayers(VertBatchBase& batch, int count)
{
    // The batch only grows. When it does, the older layers are reserved again too: going from 4 to
    // 10 gives ten layers with room for ten outlines each.
    if (batch.GetNumLayers() >= count)
        return;
    batch.SetNumLayers(count);
    for (int i = 0; i < count; ++i)
        batch.GetLayer(i)->ReserveHulls(static_cast<size_t>(count));
}

// Whether a batch layer holds geometry that no recorded outline stands for: anything may lie under
// it, so nothing strict can be drawn below it.
bool HasUnhulledGeometry(const VertBatchLayer& layer)
{
    // One recorded outline is enough for the layer to count as outlined; CollidesWithHull then
    // decides. Draw calls without indices paint nothing and are ignored.
    if (layer.GetHullCount() != 0)
        return false;
    for (const VertBatchLayer::DrawCall& call : layer.GetDrawCalls())
    {
        if (!call.m_indices.empty())
            return true;
    }
    return false;
}

// Only types derived from the visual component draw; a plain visual draws nothing.
bool IsDrawnVisual(const Component* component)
{
    // The inheritance test alone would also admit ComponentVisual itself, so the exact type is
    // ruled out separately.
    return component->GetInheritsFrom(ComponentVisual::TypeInfo) &&
           component->GetTypeInfo() != &ComponentVisual::TypeInfo;
}

// Non-strict components keep their order only against strict ones.
bool IsStrictlySorted(Component* component)
{
    // A component that is not a visual counts as strict. A visual is strict only if both its own
    // flag and the one for its children are set.
    const ComponentVisual* visual = Component::TryCast<ComponentVisual>(component);
    return visual == nullptr || (visual->GetStrictSorting() && visual->GetStrictSortChildren());
}

// The target layer's name for a render-target component; null for every other component.
const AsciiString* GetRenderTargetLayerName(Component* component)
{
    // The result points into the component and lives no longer than it does. An empty name still
    // gives a non-null pointer, so callers test for emptiness themselves.
    const ComponentRenderTarget* target = Component::TryCast<ComponentRenderTarget>(component);
    return target != nullptr ? &target->GetRenderTargetLayerName() : nullptr;
}

// Ignores outlines, unlike HasUnhulledGeometry. It is asked after a component has drawn, so that
// no outline is recorded in a batch layer that holds nothing.
bool HasGeometry(const VertBatchLayer& layer)
{
    for (const VertBatchLayer::DrawCall& call : layer.GetDrawCalls())
    {
        if (!call.m_indices.empty())
            return true;
    }
    return false;
}

// Counts the drawable components of a tree into their draw layers, shown or not, resolving the
// layers as the queueing does, and lets each make its drawing room.
void CountDrawable(Lattice::IComponentDrawLayerSource& source, Component* component, int inheritedLayer,
                   std::vector<std::pair<int, unsigned int>>& counts)
{
    // Trees are no deeper than creation allows (c_maxComponentTreeDepth), so recursion is bounded.
    if (component == nullptr || component->IsMarkedForDeletion())
        return;
    // A negative draw layer means the component takes the one handed down from its parent.
    int layer = component->GetDrawLayer();
    if (layer < 0)
        layer = inheritedLayer;
    // A holder that draws nothing may still clip its children, into hulls of its own.
    component->ReserveDrawStorage();
    if (IsDrawnVisual(component))
    {
        auto at = std::find_if(counts.begin(), counts.end(), [layer](const auto& entry) { return entry.first == layer; });
        if (at == counts.end())
            counts.emplace_back(layer, 1u);
        else
            ++at->second;
    }
    // A render target is counted in its own layer, but its children belong to the layer it names.
    // Without such a layer they are drawn nowhere, so they are not counted.
    int childLayer = layer;
    if (const AsciiString* targetName = GetRenderTargetLayerName(component))
    {
        const ComponentDrawLayer* target = targetName->IsEmpty() ? nullptr : source.GetComponentDrawLayer(*targetName);
        if (target == nullptr)
            return;
        childLayer = target->GetLayerIndex();
    }
    // Hidden and disabled children are walked as well, unlike in QueueForDrawInternal, so showing
    // them later finds the room already made.
    for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        CountDrawable(source, child, childLayer, counts);
}
} // namespace

// --- Layers ----------------------------------------------------------------------------------

void UserInterfaceManager::CreateDrawLayers()
{
    // Layers that exist already are kept, so a repeated call adds only what is new. Drawing layers
    // are matched by number and entities by name: two definitions with the same number share one
    // ComponentDrawLayer but get an entity each.
    for (const auto& entry : m_configuration.m_layers)
    {
        const LayerDefinition& definition = entry.second;
        if (GetComponentDrawLayer(definition.number) == nullptr)
        {
            // Inserting at the lower bound keeps the list sorted for the binary search in
            // GetComponentDrawLayer. With 10 and 30 present, 20 goes between them.
            const auto at = std::lower_bound(m_drawLayers.begin(), m_drawLayers.end(), definition.number,
                                             &LayerNumberLess);
            m_drawLayers.insert(at, std::make_pair(definition.number, new ComponentDrawLayer(definition)));
        }
        if (FindLayerEntity(definition.name) == nullptr)
        {
            GameCore::DrawLayer* entity = new GameCore::DrawLayer();
            entity->SetId(definition.name);
            entity->SetLayerIndex(definition.number);
            m_layerEntities.push_back(entity);
        }
    }
    // Entities were appended in definition order and are put in layer order here. The stable sort
    // keeps entities with equal numbers in the order they were made.
    std::stable_sort(m_layerEntities.begin(), m_layerEntities.end(),
                     [](const GameCore::DrawLayer* a, const GameCore::DrawLayer* b)
                     { return a->GetLayerIndex() < b->GetLayerIndex(); });
}

// The drawing layers are plain objects and are deleted, while the entities go through
// DestroyEntity. The batches and the text atlas are released too, and are made again when next
// needed.
void UserInterfaceManager::DestroyDrawLayers()
{
    for (auto& entry : m_drawLayers)
        delete entry.second;
    m_drawLayers.clear();
    for (GameCore::DrawLayer* entity : m_layerEntities)
        GameCore::DestroyEntity(entity);
    m_layerEntities.clear();
    m_vertBatch.reset();
    m_renderTargetVertBatch.reset();
    m_textAtlas = SmartPtr<UIRenderTargetAtlas>();
}

GameCore::DrawLayer* UserInterfaceManager::FindLayerEntity(const AsciiString& name) const
{
    for (GameCore::DrawLayer* entity : m_layerEntities)
    {
        if (entity->GetId().EqualsI(name))
            return entity;
    }
    return nullptr;
}

ComponentDrawLayer* UserInterfaceManager::GetComponentDrawLayer(int layer) const
{
    // The lower bound is the first entry not below the number, so equality must be checked as
    // well: asking for 20 among 10 and 30 lands on 30 and must give null.
    const auto at = std::lower_bound(m_drawLayers.begin(), m_drawLayers.end(), layer, &LayerNumberLess);
    return at != m_drawLayers.end() && at->first == layer ? at->second : nullptr;
}

ComponentDrawLayer* UserInterfaceManager::GetComponentDrawLayer(const AsciiString& name) const
{
    return GetComponentDrawLayer(GetLayerNumber(name));
}

void UserInterfaceManager::AddComponentToDrawQueue(Component* component)
{
    if (component == nullptr || component->IsMarkedForDeletion())
        return;
    // Reads the layer that QueueForDrawInternal has just stored in the component. If no draw layer
    // has that number, the component is not queued.
    if (ComponentDrawLayer* layer = GetComponentDrawLayer(component->GetResolvedDrawLayer()))
        layer->AddComponent(component);
}

void UserInterfaceManager::ClearDrawLayers()
{
    for (auto& entry : m_drawLayers)
    {
        if (!entry.second->IsEmpty())
            entry.second->Clear();
    }
}

// --- Queueing --------------------------------------------------------------------------------

void UserInterfaceManager::QueueScreenForDraw(Component* screen, int layer)
{
    // The layer passed here applies to a screen whose own draw layer is negative.
    if (screen != nullptr)
        QueueForDrawInternal(*this, screen, layer);
}

// Walks the tree and queues what is to be drawn this frame. A component that is hidden, disabled,
// marked for deletion or not updated in the current frame takes its whole subtree out, so the
// update of a component has to come before its queueing.
void UserInterfaceManager::QueueForDrawInternal(Lattice::IComponentDrawLayerSource& source, Component* component,
                                                int inheritedLayer)
{
    // Trees are no deeper than creation allows (c_maxComponentTreeDepth), so recursion is bounded.
    if (component == nullptr || component->IsMarkedForDeletion() || !component->IsEnabled() ||
        !component->IsVisible() || component->GetLastUpdatedFrame() != static_cast<int64_t>(m_frameIndex))
        return;
    int layer = component->GetDrawLayer();
    if (layer < 0)
        layer = inheritedLayer;
    // Must be set before the component is queued, because AddComponentToDrawQueue picks the layer
    // from this value.
    component->SetResolvedDrawLayer(layer);
    // A parent is queued ahead of its children, and ProcessDrawList goes through the slots in
    // order when it decides what lies on top.
    if (IsDrawnVisual(component))
        source.AddComponentToDrawQueue(component);

    // A render target in layer 5 that names layer 12 is itself queued in 5, while its children
    // inherit 12 unless they set a layer of their own.
    int childLayer = layer;
    if (const AsciiString* targetName = GetRenderTargetLayerName(component))
    {
        // Children of a render target with no layer to render into are drawn nowhere.
        if (targetName->IsEmpty())
            return;
        const ComponentDrawLayer* target = source.GetComponentDrawLayer(*targetName);
        if (target == nullptr)
            return;
        childLayer = target->GetLayerIndex();
    }
    for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        QueueForDrawInternal(source, child, childLayer);
}

// Makes room ahead of drawing for everything the screen could queue, shown or not. The screen must
// not be null, since its draw layer is read before CountDrawable tests the pointer.
void UserInterfaceManager::ReserveDrawStorage(Component* screen)
{
    std::vector<std::pair<int, unsigned int>> counts;
    CountDrawable(*this, screen, screen->GetDrawLayer(), counts);
    for (const auto& entry : counts)
    {
        ComponentDrawLayer* layer = GetComponentDrawLayer(entry.first);
        if (layer == nullptr)
            continue;
        // What the other screens queue into the layer now, and all of this one.
        const unsigned int room = layer->GetCount() + entry.second;
        // With 12 components queued now and 30 drawable ones in this tree, the layer gets room for
        // 42.
        layer->Reserve(room);
        // Keeps the largest room asked for so far. ProcessDrawList sizes the batch by it, so the
        // batch need not grow step by step as layers fill up.
        m_reservedBatchLayers = std::max(m_reservedBatchLayers, static_cast<int>(room));
    }
}

// --- Drawing one layer -----------------------------------------------------------------------

ComponentDrawLayer* UserInterfaceManager::FindDrawLayer(Lattice::IComponentDrawLayerSource& source, int layer) const
{
    // The debug layer has no component list behind it. Null therefore means either the debug layer
    // or nothing to draw, and DrawLayer tells the two apart by number.
    if (layer == c_debugLayer)
        return nullptr;
    ComponentDrawLayer* found = source.GetComponentDrawLayer(layer);
    return found != nullptr && !found->IsEmpty() ? found : nullptr;
}

// Besides needing a root and, except for the debug layer, a non-empty list, a draw has to be
// approved by message: the result of posting Draw is the answer.
bool UserInterfaceManager::ShouldDrawLayer(Lattice::IComponentDrawLayerSource& source, int layer)
{
    if (m_rootComponent == nullptr)
        return false;
    if (layer != c_debugLayer)
    {
        const ComponentDrawLayer* found = source.GetComponentDrawLayer(layer);
        if (found == nullptr || found->IsEmpty())
            return false;
    }
    // The payload lives on this stack frame, so a handler must not keep the pointer beyond the
    // call.
    UIMessageDataDraw payload(layer);
    UIMessage message;
    message.type = UIMessageType::Draw;
    message.data = &payload;
    return PostMessage(message);
}

void UserInterfaceManager::DrawLayer(Lattice::IComponentDrawLayerSource& source, int layer)
{
    // Counted before the tests below, so requests that end up drawing nothing are included.
    m_statistics.OnDraw(layer);
    // ShouldDrawLayer comes first, so the Draw message goes out even while drawing is disabled.
    if (!ShouldDrawLayer(source, layer) || !IsDrawEnabled())
        return;
    // Looked up after the message has been handled. If the layer is empty by then, found is null
    // and nothing is drawn, but the event group is still opened and closed as a pair.
    ComponentDrawLayer* found = FindDrawLayer(source, layer);
    // Formatted on the stack: a frame's drawing allocates nothing.
    char groupName[160];
    // A long layer name is cut to fit: snprintf writes at most 159 characters and the terminator.
    std::snprintf(groupName, sizeof(groupName), "UserInterfaceManager::DrawLayer(%s, %d)",
                  found != nullptr ? found->GetName()._GetPtr() : "<NULL>", layer);
    GPUDebugging::BeginEventGroup(0, groupName);
    if (found != nullptr || layer == c_debugLayer)
    {
        VertBatch_GLES2& batch = GetOrCreateBatch(m_vertBatch);
        UIBackupRenderState state;
        PreDraw(state);
        {
            // A draw callback may not take an attached component out of the tree it is drawing.
            Lattice::ScopedRestrictedModification restricted(true);
            if (found != nullptr)
                PerformDrawLayer(found, batch);
            else
                PerformDrawDebugLayer(batch);
        }
        // Runs after the modification guard has ended and however early PerformDrawLayer returned,
        // so the saved state is put back in each case.
        PostDraw(state);
    }
    GPUDebugging::EndEventGroup();
}

// The caller passes the member that owns the batch. The reference stays good until
// DestroyDrawLayers resets that member.
VertBatch_GLES2& UserInterfaceManager::GetOrCreateBatch(std::unique_ptr<VertBatch_GLES2>& batch)
{
    // Made on first use: a manager that never draws (tools, headless tests) never holds the vertices.
    if (!batch)
        batch = std::make_unique<VertBatch_GLES2>(c_batchAtlasSize, c_batchAtlasSize, c_batchMaxVertices, 1, 0);
    return *batch;
}

// Saves the renderer's state into the caller's structure, then sets what interface drawing needs.
// Each call needs a PostDraw with the same structure, and the saving must stay ahead of the first
// setter or the interface's own values would be restored later.
void UserInterfaceManager::PreDraw(UIBackupRenderState& state)
{
    FontInterface* fonts = FontInterface::GetInstance();
    DisplayManager* display = DisplayManager::GetInstance();
    MatrixManager& matrices = MatrixManager::m_instance;
    state.fontVerticalSign = fonts->GetVerticalSign();
    state.cullMode = display->GetCullMode();
    // The display reports the platform's wrap value, which is turned back into the sampler setting
    // that SetTextureWrapS takes on restore.
    state.textureWrapS = display->GetPlatformWrapS() == GL_REPEAT ? TextureSamplerSettings::TEXTURE_WRAP_REPEAT
                                                                   : TextureSamplerSettings::TEXTURE_WRAP_CLAMP;
    state.textureWrapT = display->GetPlatformWrapT() == GL_REPEAT ? TextureSamplerSettings::TEXTURE_WRAP_REPEAT
                                                                   : TextureSamplerSettings::TEXTURE_WRAP_CLAMP;
    state.depthTest = display->GetDepthBuffer() ? 1 : 0;
    state.depthWrite = display->GetDepthBufferWrite() ? 1 : 0;
    state.depthFunction = display->GetDepthFunc();
    state.alphaBlend = display->GetAlphaBlend() ? 1 : 0;
    state.sourceBlend = display->GetSrcBlend();
    state.sourceAlphaBlend = display->GetSrcBlendAlpha();
    state.destinationBlend = display->GetDestBlend();
    state.destinationAlphaBlend = display->GetDestBlendAlpha();
    // The matrices are only saved here; UploadLayerMatrices replaces them once the target is
    // known.
    state.projection = matrices.m_projectionStack.GetCurrent();
    state.view = matrices.m_viewStack.GetCurrent();
    state.world = matrices.m_worldStack.GetCurrent();
    state.texture = matrices.m_textureStack.GetCurrent();

    fonts->SetVerticalSign(-1.0f);
    display->SetCullMode(DisplayManager::CULL_NONE);
    display->SetTextureWrapS(0, TextureSamplerSettings::TEXTURE_WRAP_REPEAT);
    display->SetTextureWrapT(0, TextureSamplerSettings::TEXTURE_WRAP_REPEAT);
    // With another value than 1, the depth state found on entry stays in force for the interface.
    // It has been saved in either case.
    if (m_preDrawStateReset == 1)
    {
        display->SetDepthBuffer(false);
        display->SetDepthBufferWrite(false);
        display->SetDepthFunc(DisplayManager::COMPARE_LESS_EQUAL);
    }
    // Ordinary alpha blending: a source pixel with alpha 0.25 contributes a quarter of its colour
    // and leaves three quarters of what was there. The alpha channel uses the same factors.
    display->SetAlphaBlend(true);
    display->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA,
                             DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
}

void UserInterfaceManager::PostDraw(const UIBackupRenderState& state)
{
    FontInterface::GetInstance()->SetVerticalSign(state.fontVerticalSign);
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetCullMode(static_cast<DisplayManager::PlinthCullMode>(state.cullMode));
    display->SetTextureWrapS(0, static_cast<TextureSamplerSettings::TEXTURE_WRAP_TYPES>(state.textureWrapS));
    display->SetTextureWrapT(0, static_cast<TextureSamplerSettings::TEXTURE_WRAP_TYPES>(state.textureWrapT));
    display->SetDepthBuffer(state.depthTest == 1);
    display->SetDepthBufferWrite(state.depthWrite == 1);
    display->SetDepthFunc(static_cast<DisplayManager::PlinthComparison>(state.depthFunction));
    display->SetAlphaBlend(state.alphaBlend == 1);
    // The colour factors come first, source then destination, followed by the alpha pair. The
    // fields of the state are saved in a different order.
    display->SetSrcDestBlend(static_cast<DisplayManager::PlinthBlendMode>(state.sourceBlend),
                             static_cast<DisplayManager::PlinthBlendMode>(state.destinationBlend),
                             static_cast<DisplayManager::PlinthBlendMode>(state.sourceAlphaBlend),
                             static_cast<DisplayManager::PlinthBlendMode>(state.destinationAlphaBlend));
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.m_projectionStack.Set(state.projection);
    matrices.m_viewStack.Set(state.view);
    matrices.m_worldStack.Set(state.world);
    matrices.m_textureStack.Set(state.texture);
    // The four stacks are set first and uploaded together, so the renderer does not go on with the
    // interface's matrices.
    matrices._UploadCurrentMatrices(false);
}

void UserInterfaceManager::PerformDrawLayer(ComponentDrawLayer* layer, VertBatch_GLES2& batch)
{
    if (layer == nullptr)
        return;
    m_statistics.OnDrawLayer(layer->GetLayerIndex());
    // Comes after PreDraw, which may have switched the depth test off. PostDraw puts back the
    // value from before the layer.
    if (layer->IsDepthTestEnabled())
        DisplayManager::GetInstance()->SetDepthBuffer(true);
    // The scene stays locked while components prepare and fill the batch. Restoring the former
    // value instead of false keeps an outer lock in force when calls nest.
    const bool savedLocked = m_sceneLocked;
    m_sceneLocked = true;
    // Packing is finished before the layer's target is bound, so the components' PrepareToDraw and
    // Draw calls run outside the layer's render pass.
    ProcessDrawList(layer, batch, true);
    m_sceneLocked = savedLocked;
    if (!BeginRenderDrawLayer(layer))
        return;
    // The stored value is an index, so a highest layer of 2 means three layers to draw. They are
    // drawn from 0 upwards, which puts higher batch layers over lower ones.
    const int count = std::min(layer->GetHighestBatchLayer() + 1, batch.GetNumLayers());
    for (int i = 0; i < count; ++i)
        batch.GetLayer(i)->Draw(false);
    EndRenderDrawLayer(layer);
    m_statistics.AddVertBatchStatistics(batch);
}

// Prepares the queued components, then has each write its geometry into a batch layer. Nothing
// reaches the screen here; the highest layer used is stored for PerformDrawLayer. With pack set,
// components that do not overlap share batch layers.
void UserInterfaceManager::ProcessDrawList(ComponentDrawLayer* layer, VertBatch_GLES2& batch, bool pack)
{
    if (layer == nullptr)
        return;
    const unsigned int slots = layer->GetCount();
    // All components are prepared before the first one is packed, so the outlines compared below
    // are read after preparation. Slots may be null and are skipped.
    for (unsigned int i = 0; i < slots; ++i)
    {
        if (Component* component = layer->GetComponentAt(i))
            component->PrepareToDraw();
    }
    batch.Clear();
    // There is at least one batch layer per slot, enough for the worst case in which each
    // component lies over the one before it.
    EnsureBatchLayers(batch, std::max(static_cast<int>(slots), m_reservedBatchLayers));
    int32_t highest = 0;
    if (!pack)
    {
        // Without packing, each component gets a batch layer to itself in queue order and no
        // outlines are compared.
        int k = 0;
        for (unsigned int i = 0; i < slots; ++i)
        {
            Component* component = layer->GetComponentAt(i);
            if (component == nullptr)
                continue;
            DrawInternal(component, batch.GetLayer(k++));
            highest = static_cast<int32_t>(i);
        }
        layer->SetHighestBatchLayer(highest);
        return;
    }

    // Take strict components with valid outlines: A and B lie apart and C overlaps A. A and B go
    // into layer 0. C hits A's outline there and goes into layer 1. A later D that touches none of
    // them drops through both layers and joins layer 0.
    for (unsigned int i = 0; i < slots; ++i)
    {
        Component* component = layer->GetComponentAt(i);
        if (component == nullptr)
            continue;
        const Lattice::Clipping::UIConvexHull& hull = component->GetConvexHull();
        // Unless m_cullObscured is 1, each component is treated as strict and the sorting flags of
        // the visuals are not consulted.
        const bool strict = m_cullObscured != 1 || IsStrictlySorted(component);
        int target = 0;
        // Searched from the top down: the first layer that stops the component holds something it
        // must cover, so it belongs directly above. If nothing stops it, it falls to layer 0.
        for (int j = highest; j >= 0; --j)
        {
            const VertBatchLayer& below = *batch.GetLayer(j);
            // A strict component is stopped by an outline it touches or by geometry with no
            // outline. A non-strict one is stopped by any layer with outlines, touching or not,
            // but shares layers that have none.
            const bool stops = strict ? (HasUnhulledGeometry(below) || below.CollidesWithHull(hull))
                                      : below.GetHullCount() != 0;
            if (stops)
            {
                // Since j is never above highest, the stack grows by at most one layer per
                // component.
                target = j + 1;
                highest = std::max(highest, target);
                break;
            }
        }
        // Never past the last batch layer: there are as many as slots, and each component takes one at most.
        VertBatchLayer* into = batch.GetLayer(std::min(target, batch.GetNumLayers() - 1));
        // Geometry without a usable outline is left unrecorded, so it counts as covering anything.
        if (DrawInternal(component, into) && strict && hull.IsValid() && HasGeometry(*into))
            into->AddHull(&hull);
    }
    layer->SetHighestBatchLayer(highest);
}

// Visibility is tested again because it may have changed since queueing. True means that Draw was
// called, not that it produced geometry, which is why ProcessDrawList also asks HasGeometry.
bool UserInterfaceManager::DrawInternal(Component* component, VertBatchLayer* layer)
{
    if (component == nullptr || layer == nullptr || !component->IsEnabled() || !component->IsVisible())
        return false;
    m_statistics.OnComponentDraw();
    component->Draw(layer);
    return true;
}

// View and projection are multiplied into the projection stack and the other stacks become
// identity. No matrix is set per component, so vertices in the batch must already be in the space
// the view matrix expects; that is what lets many components share one draw call.
void UserInterfaceManager::UploadLayerMatrices(const _Matrix44<float>& view, const _Matrix44<float>& projection)
{
    MatrixManager& matrices = MatrixManager::m_instance;
    _Matrix44<float> viewProjection;
    _Matrix44<float>::Mul44(view, projection, viewProjection);
    matrices.m_projectionStack.Set(viewProjection);
    matrices.m_viewStack.Set(_Matrix44<float>::Identity);
    matrices.m_worldStack.Set(_Matrix44<float>::Identity);
    matrices.m_textureStack.Set(_Matrix44<float>::Identity);
    matrices._UploadCurrentMatrices(false);
}

// Chooses between the screen, with the manager's own matrices, and the layer's render target, with
// matrices fitted to it. After false nothing may be drawn, and EndRenderDrawLayer is not called.
bool UserInterfaceManager::BeginRenderDrawLayer(ComponentDrawLayer* layer)
{
    _Matrix44<float> view = m_viewMatrix;
    _Matrix44<float> projection = m_projectionMatrix;
    if (layer != nullptr && layer->HasRenderTarget())
    {
        if (!PrepareRenderTarget(layer->GetRenderTargetContainer(), view, projection))
            return false;
        // A target that would not begin leaves the screen bound: drawing the layer with the
        // target's matrices would put it in the wrong place.
        if (!layer->GetRenderTargetContainer().IsRendering())
            return false;
    }
    UploadLayerMatrices(view, projection);
    return true;
}

// Counterpart of BeginRenderDrawLayer, with work to do only for a layer that renders into a
// texture.
void UserInterfaceManager::EndRenderDrawLayer(ComponentDrawLayer* layer)
{
    if (layer != nullptr && layer->HasRenderTarget() && layer->GetRenderTargetContainer().HasTexture())
        layer->GetRenderTargetContainer().EndRender();
}

// Finds the container a texture, works out the matrices for drawing into it, and begins and clears
// it. True says that the matrices are usable, not that rendering began, so callers also check
// IsRendering.
bool UserInterfaceManager::PrepareRenderTarget(UIRenderTargetContainer& container, _Matrix44<float>& view,
                                               _Matrix44<float>& projection)
{
    const int32_t width = container.GetRenderTargetWidth();
    const int32_t height = container.GetRenderTargetHeight();
    // A shared place in the atlas is tried first. If that fails the container still has no
    // texture, and the next step makes one for it alone.
    if (width >= 1 && height >= 1 && !container.HasTexture() && container.SharesAtlas())
        PlaceInTextAtlas(container);
    if (width >= 1 && height >= 1 && !container.HasTexture())
    {
        SmartPtr<Texture2DRenderTarget> texture =
            Texture2DRenderTarget::CreateRenderTargetAbs(static_cast<unsigned int>(width),
                                                         static_cast<unsigned int>(height));
        if (texture)
            texture->m_hasAlpha = 0;
        // A null texture may be stored here; the test below catches it.
        container.SetRenderTarget(texture);
    }
    // No size, or no texture could be made: the matrices below would divide by zero.
    if (!container.HasTexture() || width < 1 || height < 1)
        return false;

    // The container's model matrix is multiplied ahead of the manager's view.
    _Matrix44<float>::Mul44(container.GetRenderTargetModelMatrix(), m_viewMatrix, view);
    const PlinthRectangleT<int32_t>& bounds = container.GetRenderTargetBounds();
    const float l = static_cast<float>(bounds.left);
    const float t = static_cast<float>(bounds.top);
    const float r = static_cast<float>(bounds.right);
    const float b = static_cast<float>(bounds.bottom);
    projection = _Matrix44<float>();
    float* m = projection.m;
    // Maps the target's bounds onto the clip range. For left 0 and right 200, m[0] is 0.01 and
    // m[12] is -1, so x runs from -1 to 1. For top 0 and bottom 100, m[5] is -0.02 and m[13] is 1,
    // so the top lands at 1 and the bottom at -1. Depth becomes (z + 1) / 1001, taking -1 to 0 and
    // 1000 to 1.
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = 1.0f / 1001.0f;
    m[12] = -(l + r) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = 1.0f / 1001.0f;
    m[15] = 1.0f;

    if (container.BeginRender())
    {
        DisplayManager* display = DisplayManager::GetInstance();
        // Depth writes are switched on for the clear because OpenGL leaves the depth buffer
        // untouched while they are masked, and PreDraw may have masked them. The former setting
        // returns afterwards.
        const bool depthWrite = display->GetDepthBufferWrite();
        display->SetDepthBufferWrite(true);
        container.ClearPicture(Colour(0u));
        display->SetDepthBufferWrite(depthWrite);
    }
    return true;
}

// Makes the shared atlas on first need and asks it for a rectangle of the container's size.
// Failure is not reported: the container simply stays without a texture, which PrepareRenderTarget
// checks next.
void UserInterfaceManager::PlaceInTextAtlas(UIRenderTargetContainer& container)
{
    if (!m_textAtlas)
    {
        constexpr unsigned c_size = static_cast<unsigned>(UIRenderTargetAtlas::c_size);
        SmartPtr<Texture2DRenderTarget> texture = Texture2DRenderTarget::CreateRenderTargetAbs(c_size, c_size);
        if (!texture)
            return;
        texture->m_hasAlpha = 0;
        // Cleared once whole: the gaps between pictures are read by filtering and must hold nothing.
        if (texture->BeginRender(_Vector3<float>(1.0f, 1.0f, 1.0f)))
        {
            DisplayManager* display = DisplayManager::GetInstance();
            const bool depthWrite = display->GetDepthBufferWrite();
            display->SetDepthBufferWrite(true);
            texture->Clear(Colour(0u));
            display->SetDepthBufferWrite(depthWrite);
            texture->EndRender();
        }
        m_textAtlas = SmartPtr<UIRenderTargetAtlas>(new UIRenderTargetAtlas(texture));
    }
    PlinthRectangleT<int32_t> place;
    // When the atlas has no room the container is left unchanged.
    if (m_textAtlas->Allocate(container.GetRenderTargetWidth(), container.GetRenderTargetHeight(), place))
        container.SetAtlasPlace(m_textAtlas, place);
}

// The counterpart of BeginRenderDrawLayer for a single container. It leaves the IsRendering check
// to its caller.
bool UserInterfaceManager::BeginRenderTargetRender(UIRenderTargetContainer& container)
{
    _Matrix44<float> view = m_viewMatrix;
    _Matrix44<float> projection = m_projectionMatrix;
    if (!PrepareRenderTarget(container, view, projection))
        return false;
    UploadLayerMatrices(view, projection);
    return true;
}

// Draws through a callback into one container outside the layer queue. It saves and restores the
// renderer's state itself, matrices included, so callers need no PreDraw of their own.
void UserInterfaceManager::DrawToRenderTarget(UIRenderTargetContainer& container,
                                              const Delegate<void(VertBatchLayer*)>& draw)
{
    UIBackupRenderState state;
    PreDraw(state);
    if (BeginRenderTargetRender(container) && container.IsRendering())
    {
        // Uses a batch of its own, because clearing the one for draw layers would lose geometry
        // already packed there.
        VertBatch_GLES2& batch = GetOrCreateBatch(m_renderTargetVertBatch);
        batch.Clear();
        EnsureBatchLayers(batch, 1);
        VertBatchLayer* layer = batch.GetLayer(0);
        // An unset delegate is skipped, which leaves the container with just its cleared picture.
        if (draw != Delegate<void(VertBatchLayer*)>())
            draw.Call(layer);
        layer->Draw(false);
        container.EndRender();
    }
    PostDraw(state);
}

// The debug layer has no component list or render target: one batch layer is filled and drawn
// straight away with the manager's matrices.
void UserInterfaceManager::PerformDrawDebugLayer(VertBatch_GLES2& batch)
{
    const bool savedLocked = m_sceneLocked;
    m_sceneLocked = true;
    batch.Clear();
    EnsureBatchLayers(batch, 1);
    UploadLayerMatrices(m_viewMatrix, m_projectionMatrix);
    VertBatchLayer* layer = batch.GetLayer(0);
    // The current touch heat map lies under whatever else debugging draws.
    DrawCurrentHeatMap(layer);
    // Written into the same batch layer after the heat map, so it comes out on top.
    DrawDebugDrawLayer(layer);
    layer->Draw(false);
    m_sceneLocked = savedLocked;
}

namespace Lattice
{
ComponentDrawLayer* GetComponentDrawLayer(const AsciiString& name)
{
    // Named sources belong to the game object, which offers none here.
    if (name.IndexOf('.') >= 0)
        return nullptr;
    // Answers for whichever manager is current, and gives null when there is none.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager != nullptr ? manager->GetComponentDrawLayer(name) : nullptr;
}
} // namespace Lattice

// --- View accessors --------------------------------------------------------------------------

void UserInterfaceManager::GetViewMatrices(_Matrix44<float>& view, _Matrix44<float>& projection) const
{
    view = m_viewMatrix;
    projection = m_projectionMatrix;
}

PlinthRectangleT<float> UserInterfaceManager::GetViewportBounds() const
{
    return PlinthRectangleT<float>(0.0f, 0.0f, m_viewportSize[0], m_viewportSize[1]);
}

PlinthRectangleT<int> UserInterfaceManager::GetViewportBoundsi() const
{
    // Rounds to the nearest whole pixel instead of cutting off, so a height of 1079.5 gives 1080.
    return PlinthRectangleT<int>(0, 0, static_cast<int>(std::lround(m_viewportSize[0])),
                                 static_cast<int>(std::lround(m_viewportSize[1])));
}

// Gives the factor per axis from workspace units to pixels inside the screen's safe zone. With a
// zone from 40 to 1240 across and a workspace 800 wide, the horizontal factor is 1200 / 800 = 1.5.
// The workspace size must not be zero.
_Vector2<float> UserInterfaceManager::GetWorkspaceToViewportScale() const
{
    float workspaceWidth = 0.0f;
    float workspaceHeight = 0.0f;
    GetWorkspaceSize(workspaceWidth, workspaceHeight);
    // The bounds are stored as left, top, right, bottom, so opposite sides are two elements apart.
    const float safeWidth = m_screenSafeZoneBounds[2] - m_screenSafeZoneBounds[0];
    const float safeHeight = m_screenSafeZoneBounds[3] - m_screenSafeZoneBounds[1];
    return _Vector2<float>(safeWidth / workspaceWidth, safeHeight / workspaceHeight);
}

float UserInterfaceManager::GetWorkspaceToViewportBaseScale() const
{
    const _Vector2<float> scale = GetWorkspaceToViewportScale();
    // The smaller factor lets the whole workspace fit without distortion: from 1.5 across and 1.0
    // down, 1.0 is used and space is left over at the sides.
    return std::min(scale.x, scale.y);
}
} // namespace Plinth
