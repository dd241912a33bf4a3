#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/renderer_material.h"
#include "engine/render/scene_graph.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Plinth
{
class AnimationBinding;
class AnimationLayer;
class AnimDataFile;
class GameSkinModel;

// A skinned model read from a ".skinmodel" chunk file (version 2.0) and prepared for drawing with a
// limited bone palette: at most three influences a vertex, meshes cut into batches whose triangles
// together use no more bones than the shader limit, and the vertex list rebuilt as an indexed list
// with duplicates merged. Loading and preparing touch no GL, so they run on bundle workers.
class SkinModelFile : public virtual ReferenceCounter
{
public:
    static constexpr uint32_t c_maxVertices = 65536;
    // A vertex naming more influences than this is taken as damage: reducing them is quadratic.
    static constexpr uint32_t c_maxStoredInfluences = 256;
    // Skeletons beyond this (the bones of the file plus one per rigid mesh) are taken as damage:
    // placing bones in parent order is quadratic in the worst case.
    static constexpr uint32_t c_maxBones = 4096;

    struct SkinModelBone
    {
        void GenerateHash();

        AsciiString m_name;
        AsciiString m_parentName;
        int32_t m_parentIndex = -1;
        uint32_t m_hash = 0;
        uint32_t m_nameHash = 0;
        _Matrix44<float> m_firstMatrix = _Matrix44<float>::Identity;
        _Matrix44<float> m_skinningMatrix = _Matrix44<float>::Identity;
    };

    class SkinModelFileMesh
    {
    public:
        struct SkinModelBoneIndex
        {
            float m_weight = 0.0f;
            uint32_t m_bone = 0;
        };

        struct SkinModelVertex
        {
            // Keeps at most max influences (a max below 1 counts as 1), dropping the lightest and
            // sharing its weight among the rest; true when anything was dropped.
            bool ReduceBoneCountToMax(int max);

            _Vector3<float> m_position;
            _Vector3<float> m_normal;
            float m_u = 0.0f;
            float m_v = 0.0f;
            float m_r = 0.0f;
            float m_g = 0.0f;
            float m_b = 0.0f;
            float m_a = 0.0f;
            int32_t m_optimisedIndex = 0;
            std::vector<SkinModelBoneIndex> m_influences;
        };

        struct DrawBatch
        {
            uint32_t m_count = 0;
            uint32_t m_first = 0;
            std::vector<uint32_t> m_palette;
        };

        struct SkinModelTransformedVertex
        {
            _Vector3<float> m_position;
            _Vector3<float> m_normal;
        };

        virtual ~SkinModelFileMesh();

        void PrepareForCrowdRendering(SkinModelFile* file, unsigned meshNumber);
        void ProduceTransformedVertices(std::vector<SkinModelTransformedVertex>& out, _Vector2<float>& textureOffset,
                                        AnimationBinding* binding, int frame);

        std::vector<SkinModelVertex> m_vertices;
        std::vector<uint16_t> m_indices;
        std::vector<DrawBatch*> m_batches;
        AsciiString m_name;
        RendererMaterial m_material;
        Renderer::SceneAABB m_bounds;
        _Matrix44<float> m_matrix = _Matrix44<float>::Identity;
        int32_t m_maxInfluences = 0;
    };

    // The merged vertex list of one mesh: vertices are compared only with those in the same unit
    // cell of x and y, which keeps merging near linear.
    class OptimizedVertList
    {
    public:
        // The vertex's number in the merged list; -1 once the list would pass c_maxVertices.
        int32_t AddVertex(SkinModelFileMesh::SkinModelVertex& v);

        std::vector<SkinModelFileMesh::SkinModelVertex> m_vertices;
        std::unordered_map<uint64_t, std::vector<uint32_t>> m_buckets;
        uint32_t m_largestBucket = 0;
    };

    ~SkinModelFile() override;

    // Null when the file is missing, unreadable or refused. The palette limit is the shader
    // manager's maximum bone count as last published (see SetMaximumBoneCount).
    static SmartPtr<SkinModelFile> LoadSkinModelFile(const AsciiString& path, bool optimise);
    static SmartPtr<SkinModelFile> LoadSkinModelFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                               uint32_t size, bool optimise, int maxBones);

    // The shader manager publishes its limit here when it is made on the render thread, so the
    // loaders on worker threads never ask GL. Until then the least any GL ES 2.0 device allows.
    static void SetMaximumBoneCount(int bones);
    static int GetMaximumBoneCount();

    void FixMissingSkinning();
    void BuildInternalData();
    void ReduceBoneCountsToMax(int max);
    int CountMaximumBonesUsed();
    void DecomposeMeshIntoBatches(int maxBones);
    // False when a mesh would need more than c_maxVertices merged vertices.
    bool OptimizeIntoTriangleLists();
    void OptimizeIntoTriangleListsFast();
    void PrepareForCrowdRendering();
    // A new run-time model sharing this file; none while it has no animation.
    SmartPtr<GameSkinModel> CreateGameSkinModel();

    static AsciiString TranslateFilenameToAnimName(const AsciiString& path);
    AnimationBinding* AddAnimationFromAnimDataFile(AnimDataFile* file, bool flag);
    AnimationBinding* AddAnimationFromAnimDataFile(AnimDataFile* file, const AsciiString& name, bool flag);
    AnimationBinding* AddAnimationFromAnimDataFile(AnimDataFile* file, int first, int last, const AsciiString& name,
                                                   bool flag);

    AsciiString m_name;
    std::vector<SkinModelFileMesh*> m_meshes;
    std::vector<SkinModelBone> m_bones;
    std::vector<uint32_t> m_boneOrder;
    int m_maxInfluences = 0;
    std::vector<AnimationBinding*> m_animations;
    std::vector<AnimationLayer*> m_layers;
    bool m_crowdPrepared = false;

private:
    static std::atomic<int> s_maximumBoneCount;
};

// Per mesh of one animation: the skinned vertices and texture offset of every frame.
struct VertexPoseDataStruct
{
    std::vector<std::vector<SkinModelFile::SkinModelFileMesh::SkinModelTransformedVertex>> m_frames;
    std::vector<_Vector2<float>> m_textureOffsets;
};
} // namespace Plinth
