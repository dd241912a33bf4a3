/*
 * Turns animation files into bindings on a skinned model, samples bindings into poses, and keeps
 * the playback time of a layer. AddAnimationFromAnimDataFile matches model bones to file bones by
 * hash and stores the result as a bone map; GetPose reads the file's tracks through that map into
 * local bone values. From there BuildRenderBones makes world matrices, then skinning matrices, and
 * GenerateSubset picks some of those, so it has to come last. Poses and their lists take memory
 * from one process-wide cache of locked pools. A layer only works out two frame numbers and a
 * fraction; it samples no pose after its start pose.
 */
#include "engine/render/animation.h"

#include "engine/core/string_hash.h"
#include "engine/platform/platform_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace Plinth
{
AnimationPoseCache* AnimationPoseCache::GetInstance()
{
    // The language makes this initialisation run once even when several threads get here first
    // together.
    static AnimationPoseCache s_instance;
    return &s_instance;
}

void AnimationPoseCache::OutOfMemory()
{
    PlatformLog("animation: the pose cache is out of memory");
    std::abort();
}

namespace
{
AnimationPoseCache* Cache()
{
    return AnimationPoseCache::GetInstance();
}
} // namespace

AnimationPose::AnimationPose(AnimationBinding* binding)
    : m_binding(binding), m_bones(PosePoolAllocator<AnimDataBone>(&Cache()->m_bonePool)),
      m_world(PosePoolAllocator<_Matrix44<float>>(&Cache()->m_matrixPool)),
      m_skinning(PosePoolAllocator<_Matrix44<float>>(&Cache()->m_matrixPool)),
      m_palette(PosePoolAllocator<_Matrix44<float>>(&Cache()->m_matrixPool)),
      m_animatedMaterials(std::less<AsciiString>(),
                          PosePoolAllocator<std::pair<const AsciiString, SmartPtr<RendererMaterial>>>(
                              &Cache()->m_materialPool))
{
}

void* AnimationPose::operator new(size_t bytes)
{
    void* block = Cache()->m_posePool.Allocate(bytes);
    // A throwing operator new may not return null: the constructor would run on it.
    if (!block)
        AnimationPoseCache::OutOfMemory();
    return block;
}

void AnimationPose::operator delete(void* pointer)
{
    if (pointer)
        Cache()->m_posePool.Free(pointer);
}

void AnimationPose::DeleteSelf()
{
    // The destructor first returns the lists' storage to their own pools, then the class's
    // operator delete returns the pose's block.
    delete this;
}

void AnimationPose::BuildWorldspacePose()
{
    // The matrices are built once per pose, so a change to m_bones after the first call does not
    // reach them.
    if (m_worldBuilt)
        return;
    m_worldBuilt = true;
    const size_t count = m_bones.size();
    m_world.resize(count);
    if (count == 0)
        return;
    m_world[0] = _Matrix44<float>::Identity;
    for (size_t i = 1; i < count; ++i)
    {
        const AnimDataBone& b = m_bones[i];
        const float x = b.m_rotation.x, y = b.m_rotation.y, z = b.m_rotation.z, w = b.m_rotation.w;
        const float sx = b.m_scale.x, sy = b.m_scale.y, sz = b.m_scale.z;
        // Vectors are rows here: each row is a rotated axis times its own scale, and the
        // translation is the last row. Scale thus acts before rotation. For z = w = 0.7071 and
        // scale 1 the first row is (0, -1, 0).
        m_world[i] = _Matrix44<float>((1 - 2 * y * y - 2 * z * z) * sx, (2 * x * y - 2 * z * w) * sx,
                                      (2 * x * z + 2 * y * w) * sx, 0, (2 * x * y + 2 * z * w) * sy,
                                      (1 - 2 * x * x - 2 * z * z) * sy, (2 * y * z - 2 * x * w) * sy, 0,
                                      (2 * x * z - 2 * y * w) * sz, (2 * y * z + 2 * x * w) * sz,
                                      (1 - 2 * x * x - 2 * y * y) * sz, 0, b.m_translation.x, b.m_translation.y,
                                      b.m_translation.z, 1);
    }
    const SkinModelFile* model = m_binding ? m_binding->m_model : nullptr;
    if (!model)
        return;
    // Until now each matrix is relative to its parent. The walk needs parents ahead of their
    // children in m_boneOrder, because it multiplies by the parent's finished world matrix. Entry
    // 0 is skipped as bone 0 stays identity.
    for (size_t k = 1; k < model->m_boneOrder.size(); ++k)
    {
        const uint32_t bone = model->m_boneOrder[k];
        if (bone >= count)
            continue;
        const int32_t parent = model->m_bones[bone].m_parentIndex;
        // A bone without a usable parent keeps its local matrix as its world matrix.
        if (parent < 0 || static_cast<size_t>(parent) >= count)
            continue;
        // The result overwrites the first operand, so Mul44 has to allow that overlap.
        _Matrix44<float>::Mul44(m_world[bone], m_world[static_cast<size_t>(parent)], m_world[bone]);
    }
}

void AnimationPose::BuildRenderBones()
{
    if (m_skinningBuilt)
        return;
    m_skinningBuilt = true;
    BuildWorldspacePose();
    m_skinning.resize(m_world.size());
    const SkinModelFile* model = m_binding ? m_binding->m_model : nullptr;
    for (size_t i = 0; i < m_world.size(); ++i)
    {
        const _Matrix44<float>& skin =
            model && i < model->m_bones.size() ? model->m_bones[i].m_skinningMatrix : _Matrix44<float>::Identity;
        // A vertex goes through the bone's skinning matrix first and the posed world matrix
        // second; swapping the operands would change the result.
        _Matrix44<float>::Mul44(skin, m_world[i], m_skinning[i]);
    }
}

void AnimationPose::GenerateSubset(const std::vector<uint32_t>& palette)
{
    m_palette.resize(palette.size());
    // Slot k receives the matrix of bone palette[k]. Before BuildRenderBones has run, m_skinning
    // is empty and each slot becomes identity.
    for (size_t k = 0; k < palette.size(); ++k)
        m_palette[k] = palette[k] < m_skinning.size() ? m_skinning[palette[k]] : _Matrix44<float>::Identity;
}

SmartPtr<RendererMaterial> AnimationPose::GetAnimatedMaterial(const AsciiString& name)
{
    return m_animatedMaterials[name];
}

SmartPtr<AnimationPose> AnimationBinding::GetPose(int frame)
{
    // The pose keeps a plain pointer to this binding and reads the model through it when building
    // matrices, so the binding has to live until then.
    SmartPtr<AnimationPose> pose(new AnimationPose(this));
    const size_t count = m_model ? m_model->m_bones.size() : 0;
    pose->m_bones.resize(count);
    if (count == 0)
        return pose;
    pose->m_bones[0] = AnimDataBone();
    // Frames count from the binding's first frame and are held inside its range. With a range of
    // 10 to 15, frame -5 gives 10, frame 3 gives 13 and frame 1000 gives 15. The 64-bit sum cannot
    // overflow.
    int64_t absolute = static_cast<int64_t>(m_firstFrame) + (frame > 0 ? frame : 0);
    absolute = absolute > m_lastFrame ? m_lastFrame : absolute;
    for (size_t i = 1; i < count && i < m_boneMap.size(); ++i)
    {
        const uint32_t j = m_boneMap[i];
        if (m_animationData && j < m_animationData->m_bones.size())
            m_animationData->m_bones[j].m_track.GetBoneAtFrame(static_cast<unsigned long>(absolute), pose->m_bones[i]);
    }
    return pose;
}

void AnimationBinding::GetAnimatedMaterials(int frameA, int frameB, float blend, AnimationPose::MaterialMap& out)
{
    out.clear();
    if (!m_animationData)
        return;
    for (const auto& [name, unused] : m_animatedMaterials)
    {
        (void)unused;
        for (const AnimatedRendererMaterial& animation : m_animationData->m_materialAnimations)
        {
            if (animation.m_name == name)
            {
                // The first material animation of that name wins, as it does when the binding is
                // made.
                out[name] = animation.GetBlendedMaterial(frameA, frameB, blend);
                break;
            }
        }
    }
}

AsciiString SkinModelFile::TranslateFilenameToAnimName(const AsciiString& path)
{
    const char* text = path._GetPtr();
    const char* start = text;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '/' || *p == '\\')
            start = p + 1;
    }
    // Searching from the file name on keeps a dot in a folder name from counting: "a.b/Wave" gives
    // "wave". Only the last extension is cut.
    const char* dot = std::strrchr(start, '.');
    const unsigned length = static_cast<unsigned>(dot ? dot - start : std::strlen(start));
    return AsciiString(start, length).ToLowercase();
}

AnimationBinding* SkinModelFile::AddAnimationFromAnimDataFile(AnimDataFile* file, bool flag)
{
    if (!file)
        return nullptr;
    return AddAnimationFromAnimDataFile(file, TranslateFilenameToAnimName(file->m_name), flag);
}

AnimationBinding* SkinModelFile::AddAnimationFromAnimDataFile(AnimDataFile* file, const AsciiString& name, bool flag)
{
    if (!file)
        return nullptr;
    // A file of no frames gives a last frame of -1, which the range check in the next overload
    // turns down.
    return AddAnimationFromAnimDataFile(file, 0, static_cast<int>(file->GetNumFrames()) - 1, name, flag);
}

AnimationBinding* SkinModelFile::AddAnimationFromAnimDataFile(AnimDataFile* file, int first, int last,
                                                              const AsciiString& name, bool)
{
    // The tests for first and last come before the cast, so a negative last never turns into a
    // huge unsigned number.
    if (!file || last < first || first < 0 || static_cast<uint32_t>(last) >= file->GetNumFrames())
        return nullptr;
    if (m_bones.size() > 1 && file->m_bones.size() < 2)
        return nullptr;
    // The first definition of each hash, so binding stays linear in the two bone counts.
    std::unordered_map<uint32_t, uint32_t> byHash;
    // Walking down to 1 lets the lowest index overwrite later duplicates, and leaves out bone 0.
    // An empty file ends the loop at its first test.
    for (size_t j = file->m_bones.size(); j-- > 1;)
        byHash[file->m_bones[j].m_hash] = static_cast<uint32_t>(j);
    std::vector<uint32_t> boneMap(m_bones.size(), 0);
    for (size_t i = 1; i < m_bones.size(); ++i)
    {
        const auto found = byHash.find(m_bones[i].m_hash);
        // One model bone without a match refuses the whole animation. Nothing has been allocated
        // for the binding or added to the model yet, so there is nothing to undo.
        if (found == byHash.end())
            return nullptr;
        boneMap[i] = found->second;
    }
    AnimationBinding* binding = new AnimationBinding();
    // No reference is taken here, so something else has to hold the file while the binding is
    // used.
    binding->m_animationData = file;
    binding->m_name = name;
    binding->m_nameHash = StringHash(name._GetPtr(), static_cast<int>(name.GetLength()));
    binding->m_frameCount = static_cast<uint32_t>(last - first + 1);
    binding->m_firstFrame = static_cast<uint32_t>(first);
    binding->m_lastFrame = static_cast<uint32_t>(last);
    binding->m_looping = true;
    binding->m_framesPerSecond = 60.0f;
    binding->m_model = this;
    binding->m_boneMap = std::move(boneMap);
    for (const SkinModelFileMesh* mesh : m_meshes)
    {
        for (const AnimatedRendererMaterial& animation : file->m_materialAnimations)
        {
            if (animation.m_name == mesh->m_material.m_name)
            {
                // A material is listed only if it would look different from the mesh's own: its
                // first frame differs, or it changes over time.
                if ((!animation.m_frames.empty() && !(animation.m_frames[0] == mesh->m_material)) ||
                    animation.m_changes)
                    binding->m_animatedMaterials[mesh->m_material.m_name] = true;
                break;
            }
        }
    }
    m_animations.push_back(binding);
    if (m_layers.empty())
    {
        AnimationLayer* layer = new AnimationLayer();
        layer->m_name = "default";
        layer->m_nameHash = StringHash("default", 7);
        layer->SetAnimation(binding, 0.0f, true);
        m_layers.push_back(layer);
    }
    return binding;
}

AnimationLayer* AnimationLayer::Clone() const
{
    // Frames, fraction, poses, pause flag and blend times keep their defaults, so the copy needs
    // UpdateTimes before its frames mean anything.
    AnimationLayer* layer = new AnimationLayer();
    layer->m_name = m_name;
    layer->m_nameHash = m_nameHash;
    layer->m_weights = m_weights;
    layer->m_weight = m_weight;
    layer->m_time = m_time;
    layer->m_binding = m_binding;
    layer->m_framesPerSecond = m_framesPerSecond;
    layer->m_looping = m_looping;
    return layer;
}

void AnimationLayer::SetAnimation(AnimationBinding* binding, float blendTime, bool force)
{
    if (!force && binding == m_binding)
        return;
    m_changed = false;
    m_binding = binding;
    // The start lies blendTime ahead, so UpdateTimes sees a negative time while blending in. At
    // time 10 with a blend of 0.5 the animation starts at 10.5.
    m_startTime = m_time + blendTime;
    m_blendTime = blendTime;
    if (binding)
    {
        m_framesPerSecond = binding->m_framesPerSecond;
        m_looping = binding->m_looping;
        // A start pose that is already set stays, even when the binding changes.
        if (!m_startPose)
            m_startPose = binding->GetPose(0);
    }
    // This has to precede UpdateTimes, which drops the current pose again unless the layer is
    // blending or paused.
    m_currentPose = m_startPose;
    UpdateTimes();
}

void AnimationLayer::UpdateTimes()
{
    if (m_paused)
        return;
    // Subtracting in double first keeps small steps exact enough after a long running time.
    const float t = static_cast<float>(m_time - m_startTime);
    if (t < 0.0f)
    {
        m_frameA = 0;
        m_frameB = 0;
        // Rises from 0 to 1 over the blend: 0.25 before the start of a 0.5 blend it is -0.25 / 0.5
        // + 1 = 0.5.
        m_fraction = static_cast<float>(t / m_blendTime + 1.0);
        m_blending = true;
        m_finished = false;
        return;
    }
    const float f = t * m_framesPerSecond;
    // Frames beyond what 32 bits hold would make the conversion undefined; such times are held.
    const float clamped = f < 2147483520.0f ? f : 2147483520.0f;
    m_frameA = static_cast<int32_t>(clamped);
    // At the limit, adding 1 rounds back to the same float, so this conversion fits too.
    m_frameB = static_cast<int32_t>(clamped + 1.0f);
    // Taken before the frames wrap or clamp, since afterwards m_frameA no longer matches f.
    m_fraction = f - static_cast<float>(m_frameA);
    m_finished = false;
    const uint32_t count = m_binding ? m_binding->m_frameCount : 0;
    if (m_looping)
    {
        if (count != 0)
        {
            // The frames wrap separately, so the last blends into the first: with 40 frames, 39.25
            // gives frames 39 and 0.
            m_frameA = static_cast<int32_t>(static_cast<uint32_t>(m_frameA) % count);
            m_frameB = static_cast<int32_t>(static_cast<uint32_t>(m_frameB) % count);
        }
    }
    else if (count != 0)
    {
        const int32_t last = static_cast<int32_t>(count - 1);
        m_frameB = m_frameB > last ? last : m_frameB;
        // With 40 frames, 39.5 still gives frame 39 twice and is unfinished; only from 40 on does
        // the layer finish.
        if (m_frameA > last)
        {
            m_frameA = last;
            m_fraction = 1.0f;
            m_finished = true;
        }
    }
    m_currentPose.Clear();
    m_blending = false;
}
} // namespace Plinth
