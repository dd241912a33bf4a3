/*
 * Draws one frame of a sky-world scene into a given framebuffer and reports how many GL draw calls
 * each pass made. State travels through the scene: SetEye writes the camera into its graph,
 * SetPose writes a pose and animated values onto a model, and Draw reads them all. The camera
 * therefore has to be set before Draw, which sorts by it, and surfaces need their scene materials
 * beforehand, because Draw skips those without one.
 */
#pragma once

// For the tests and benchmarks of this folder only: the draw loop that the system itself does not
// contain. It sets the eye, view and projection of a sky-world scene's graph, fills its two draw
// lists (opaque, then what needs alpha) and sorts them back to front, runs a depth pass over the
// opaque surfaces and a colour pass over both lists, and poses skinned models with their
// animation's frame and animated materials.

#include "engine/render/animation.h"
#include "engine/render/display_manager.h"
#include "engine/render/game_model.h"
#include "engine/render/gl_calls.h"
#include "engine/render/scene_graph.h"
#include "engine/render/skyworld_material.h"
#include "engine/render/skyworld_scene.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>

namespace Plinth
{
namespace Testing
{
using V3 = _Vector3<float>;
using M44 = _Matrix44<float>;

// ---------------------------------------------------------------------------------------------------
// Camera

inline M44 LookAt(const V3& eye, const V3& target, const V3& up)
{
    // Builds a right-handed, column-major view matrix whose rotation rows are s, u and -f, so the
    // camera looks down its own negative z. With the eye at (0, -5, 0), the target at the origin
    // and up (0, 0, 1), f is (0, 1, 0), s is (1, 0, 0) and u is (0, 0, 1).
    V3 f = target - eye;
    f.Normalise();
    V3 s(f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x);
    // The cross product is shorter than 1 unless f and up are perpendicular. It is zero when they
    // are parallel, so up must not point along the view direction.
    s.Normalise();
    const V3 u(s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x);
    M44 m = M44::Identity;
    m.m[0] = s.x, m.m[4] = s.y, m.m[8] = s.z;
    m.m[1] = u.x, m.m[5] = u.y, m.m[9] = u.z;
    m.m[2] = -f.x, m.m[6] = -f.y, m.m[10] = -f.z;
    // The translation moves the eye to the origin. For the eye at (0, -5, 0) looking at the
    // origin, m[14] is -5, which puts the target five units in front of the camera.
    m.m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
    m.m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
    m.m[14] = f.x * eye.x + f.y * eye.y + f.z * eye.z;
    return m;
}

// Takes the field of view in radians and maps the near plane to -1 and the far plane to 1 after
// the divide by w, which is -z. With 0.1 and 50, m[10] is about -1.004 and m[14] about -0.2004, so
// a point at z = -0.1 gets clip z -0.1 and w 0.1, hence -1. The two distances must differ.
inline M44 Perspective(float fovY, float nearZ, float farZ)
{
    const float f = 1.0f / std::tan(fovY / 2.0f);
    M44 m = M44::Zero;
    m.m[0] = f;
    m.m[5] = f;
    m.m[10] = (farZ + nearZ) / (nearZ - farZ);
    m.m[11] = -1.0f;
    m.m[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
    return m;
}

// ---------------------------------------------------------------------------------------------------
// The draw loop

struct PassCounts
{
    // Differences of the GL layer's call counter, so they count draw calls and not surfaces.
    uint64_t depthDraws = 0;
    uint64_t colourDraws = 0;
};

// Holds a reference to the scene, which must outlive this object, and draws into a framebuffer
// that the caller creates and deletes.
class SkyworldTestDrawLoop
{
public:
    SkyworldTestDrawLoop(GameScene_Skyworld& scene, unsigned frameBuffer, int width, int height)
        : m_scene(scene), m_frameBuffer(frameBuffer), m_width(width), m_height(height)
    {
    }

    void SetEye(const V3& eye, const V3& target, const V3& up = V3(0, 0, 1))
    {
        Renderer::Scenegraph& graph = m_scene.m_sceneGraph;
        graph.m_eyePosition = eye;
        V3 direction = target - eye;
        direction.Normalise();
        graph.m_eyeDirection = direction;
        graph.m_viewMatrix = LookAt(eye, target, up);
        // A fixed lens of 0.9 radians, about 52 degrees; geometry more than 50 units ahead is
        // clipped.
        graph.m_projectionMatrix = Perspective(0.9f, 0.1f, 50.0f);
    }

    // A pose of the binding's frame, and the frame's animated materials on the surfaces they name.
    static void SetPose(GameSkinModel& model, AnimationBinding* binding, int frame)
    {
        // The pose has to be assigned first, because the next call fills the material map inside
        // it. Passing the same frame twice with 0.0f leaves no second frame to blend in. The
        // binding must not be null.
        model.m_pose = binding->GetPose(frame);
        binding->GetAnimatedMaterials(frame, frame, 0.0f, model.m_pose->m_animatedMaterials);
        for (GameSkinModel_DrawSurf& surface : model.m_drawSurfaces)
        {
            // Looked up by the name of the mesh's own material. Surfaces without an entry keep the
            // values they already have.
            auto found = model.m_pose->m_animatedMaterials.find(surface.m_material.m_name);
            if (found == model.m_pose->m_animatedMaterials.end() || !found->second || !surface.m_sceneMaterial)
                continue;
            const RendererMaterial& animated = *found->second;
            RendererMaterial& target = *surface.m_sceneMaterial;
            target.SetDiffuseColour(animated.m_diffuseColour);
            target.SetAlpha(animated.m_alpha);
            target.m_textureOffsetU = animated.m_textureOffsetU;
            target.m_textureOffsetV = animated.m_textureOffsetV;
        }
    }

    PassCounts Draw(uint32_t clearColour = 0xFF203040u)
    {
        Renderer::Scenegraph& graph = m_scene.m_sceneGraph;
        // The lists are refilled on each call; without clearing, the surfaces of the previous
        // frame would be drawn again.
        for (Renderer::DrawList& list : graph.m_drawLists)
            list.Clear();
        auto add = [&](RendererMaterial* material, const M44& world, const Renderer::SceneAABB& bounds) {
            auto* sky = static_cast<SkyworldMaterial*>(material);
            Renderer::DrawSurface_Ref surface;
            surface.m_worldMatrix = world;
            surface.m_bounds = bounds;
            // Stored as a SkyworldMaterial pointer because the pass below casts it back to exactly
            // that type.
            surface.m_userData = sky;
            surface.m_omniLights = m_scene.m_omniLights;
            surface.CalculateSorting(&graph);
            // Asked anew on each Draw, so a surface can change lists between frames. The surface
            // is a local, so the list needs a copy.
            graph.m_drawLists[sky->NeedsAlphaThisFrame() ? 1 : 0].AddDrawSurfaceByMakingACopy(&surface);
        };
        for (const SmartPtr<GameBinModel>& model : m_scene.m_binModels)
        {
            for (GameBinModel_DrawSurf& s : model->m_drawSurfaces)
            {
                if (s.m_visible && s.m_sceneMaterial)
                    add(s.m_sceneMaterial.GetPtr(), model->m_modelMatrix, s.m_sceneBounds);
            }
        }
        for (const SmartPtr<GameSkinModel>& model : m_scene.m_skinModels)
        {
            for (GameSkinModel_DrawSurf& s : model->m_drawSurfaces)
            {
                if (s.m_visible && s.m_sceneMaterial)
                    add(s.m_sceneMaterial.GetPtr(), model->m_modelMatrix, s.m_bounds);
            }
        }
        for (Renderer::DrawList& list : graph.m_drawLists)
            list.DepthSort(graph.m_eyePosition, graph.m_eyeDirection);

        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        glViewport(0, 0, m_width, m_height);
        DisplayManager* display = DisplayManager::GetInstance();
        // Less-or-equal lets the colour pass draw at exactly the depth the depth pass wrote; a
        // strict less would reject those pixels.
        display->SetDepthFunc(DisplayManager::COMPARE_LESS_EQUAL);
        // glClear obeys the write masks, so depth and colour writes must be on before it or old
        // contents would remain.
        display->SetDepthBufferWrite(true);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is read as 0xAARRGGBB with its alpha ignored: the default gives 32/255,
        // 48/255 and 64/255.
        glClearColor(((clearColour >> 16) & 0xFF) / 255.0f, ((clearColour >> 8) & 0xFF) / 255.0f,
                     (clearColour & 0xFF) / 255.0f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        PassCounts counts;
        auto pass = [&](RendererMaterial::RenderPass which, bool transparentToo) {
            const uint64_t before = GL::GetDrawCallCount();
            for (int l = 0; l < (transparentToo ? 2 : 1); ++l)
            {
                Renderer::DrawList& list = graph.m_drawLists[l];
                for (uint32_t i = 0; i < list.m_count; ++i)
                {
                    // Sorting is expressed through m_order, whose entries index m_surfaces;
                    // walking m_surfaces directly would lose the order.
                    Renderer::DrawSurface_Ref& surface = list.m_surfaces[list.m_order[i]];
                    auto* material = static_cast<SkyworldMaterial*>(surface.m_userData);
                    if (surface.m_erased || !material->UsedInRenderPass(which))
                        continue;
                    material->PreRender(which);
                    material->Render(which, &graph, &surface);
                }
            }
            return GL::GetDrawCallCount() - before;
        };
        // Depth first for what writes depth; transparent surfaces are left to the colour pass.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        counts.depthDraws = pass(RendererMaterial::RenderPass_Depth, false);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        counts.colourDraws = pass(RendererMaterial::RenderPass_Colour, true);
        // Leaves blending off and depth writes on, whatever the last material drawn had set.
        display->SetAlphaBlend(false);
        display->SetDepthBufferWrite(true);
        return counts;
    }

private:
    GameScene_Skyworld& m_scene;
    unsigned m_frameBuffer;
    int m_width;
    int m_height;
};

} // namespace Testing
} // namespace Plinth
