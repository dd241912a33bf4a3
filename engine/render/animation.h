#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/stl_pool_allocator.h"
#include "engine/render/anim_data_file.h"
#include "engine/render/skin_model_file.h"

#include <atomic>
#include <cstddef>
#include <thread>
#include <map>
#include <vector>

namespace Plinth
{
// One of the pose cache's pools with the lock that bundle jobs on several workers need: poses are
// made at once on all of them (adding animations, preparing crowds). The lock is held only for
// one allocation or release, never re-entered, so a spin lock costs less than a mutex here and
// keeps the pools no slower than the general heap.
class LockedPool
{
public:
    explicit LockedPool(uint32_t pageSize) : m_pool(pageSize, true) { m_pool.AddRef(); }
    void* Allocate(size_t bytes)
    {
        Lock();
        void* block = m_pool.Allocate(bytes);
        Unlock();
        return block;
    }
    void Free(void* pointer)
    {
        Lock();
        m_pool.Free(pointer);
        Unlock();
    }

private:
    void Lock()
    {
        while (m_locked.exchange(true, std::memory_order_acquire))
        {
            while (m_locked.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void Unlock() { m_locked.store(false, std::memory_order_release); }

    StlPoolAllocatorStructs::SharedData m_pool;
    std::atomic<bool> m_locked{false};
};

// The standard-container allocator over a locked pool. The pools grow, so only exhausted memory
// leaves one without a block, and that ends the program (containers cannot take a null block).
template <typename T>
class PosePoolAllocator
{
public:
    using value_type = T;
    explicit PosePoolAllocator(LockedPool* pool) : m_pool(pool) {}
    template <typename U>
    PosePoolAllocator(const PosePoolAllocator<U>& other) : m_pool(other.m_pool)
    {
    }
    T* allocate(size_t count);
    void deallocate(T* pointer, size_t count);
    template <typename U>
    bool operator==(const PosePoolAllocator<U>& other) const
    {
        return m_pool == other.m_pool;
    }

    LockedPool* m_pool;
};

class AnimationPose;

// The pools every pose and its lists come from, made on first use and kept to exit.
class AnimationPoseCache
{
public:
    static AnimationPoseCache* GetInstance();
    [[noreturn]] static void OutOfMemory();

    LockedPool m_posePool{26624};
    LockedPool m_matrixPool{8192};
    LockedPool m_bonePool{2560};
    LockedPool m_materialPool{256};
};

// An animation of a data file attached to a skinned model: which file bone drives each model bone.
class AnimationBinding
{
public:
    SmartPtr<AnimationPose> GetPose(int frame);
    void GetAnimatedMaterials(int frameA, int frameB, float blend,
                              std::map<AsciiString, SmartPtr<RendererMaterial>, std::less<AsciiString>,
                                       PosePoolAllocator<std::pair<const AsciiString, SmartPtr<RendererMaterial>>>>& out);

    AnimDataFile* m_animationData = nullptr;
    std::map<uint32_t, VertexPoseDataStruct> m_crowdData;
    std::map<AsciiString, bool> m_animatedMaterials;
    AsciiString m_name;
    uint32_t m_nameHash = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_firstFrame = 0;
    uint32_t m_lastFrame = 0;
    bool m_looping = true;
    float m_framesPerSecond = 60.0f;
    SkinModelFile* m_model = nullptr;
    std::vector<uint32_t> m_boneMap;
};

// The bones of one model at one frame, with the world and skinning matrices built from them once.
class AnimationPose : public virtual ReferenceCounter
{
public:
    using MatrixList = std::vector<_Matrix44<float>, PosePoolAllocator<_Matrix44<float>>>;
    using MaterialMap = std::map<AsciiString, SmartPtr<RendererMaterial>, std::less<AsciiString>,
                                 PosePoolAllocator<std::pair<const AsciiString, SmartPtr<RendererMaterial>>>>;

    explicit AnimationPose(AnimationBinding* binding);
    ~AnimationPose() override = default;
    // The last release hands the memory back to the pose pool.
    void DeleteSelf() override;

    static void* operator new(size_t bytes);
    static void operator delete(void* pointer);

    void BuildWorldspacePose();
    void BuildRenderBones();
    void GenerateSubset(const std::vector<uint32_t>& palette);
    // Inserts an empty entry when the material is not animated.
    SmartPtr<RendererMaterial> GetAnimatedMaterial(const AsciiString& name);

    AnimationBinding* m_binding;
    std::vector<AnimDataBone, PosePoolAllocator<AnimDataBone>> m_bones;
    MatrixList m_world;
    MatrixList m_skinning;
    MatrixList m_palette;
    MaterialMap m_animatedMaterials;
    bool m_worldBuilt = false;
    bool m_skinningBuilt = false;
};

// The playback state of one animation slot of a model.
class AnimationLayer
{
public:
    AnimationLayer() = default;
    AnimationLayer* Clone() const;
    void SetAnimation(AnimationBinding* binding, float blendTime, bool force);
    void UpdateTimes();

    AsciiString m_name;
    uint32_t m_nameHash = 0;
    std::vector<float> m_weights;
    float m_weight = 1.0f;
    double m_time = 0.0;
    AnimationBinding* m_binding = nullptr;
    SmartPtr<AnimationPose> m_currentPose;
    SmartPtr<AnimationPose> m_startPose;
    int32_t m_frameA = 0;
    int32_t m_frameB = 0;
    float m_fraction = 0.0f;
    float m_framesPerSecond = 0.0f;
    bool m_looping = false;
    bool m_finished = false;
    bool m_changed = false;
    bool m_paused = false;
    double m_startTime = 0.0;
    double m_blendTime = 0.0;
    bool m_blending = false;
};

template <typename T>
T* PosePoolAllocator<T>::allocate(size_t count)
{
    void* block = m_pool->Allocate(count * sizeof(T));
    if (!block)
        AnimationPoseCache::OutOfMemory();
    return static_cast<T*>(block);
}

template <typename T>
void PosePoolAllocator<T>::deallocate(T* pointer, size_t)
{
    m_pool->Free(pointer);
}
} // namespace Plinth
