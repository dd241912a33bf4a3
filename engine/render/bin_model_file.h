#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/renderer_material.h"
#include "engine/render/scene_graph.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class ChunkStream;
class GameBinModel;

// A static model read from a ".binmodel" chunk file ("CorvaneMesh" version 1.0). Each mesh is a plain
// triangle list whose faces are kept pre-sorted for the eight viewing directions, so a transparent
// mesh can be drawn back to front by picking a list instead of sorting every frame.
class BinModelFile : public virtual ReferenceCounter
{
public:
    // Indices are 16-bit, so a mesh addresses at most this many vertices.
    static constexpr uint32_t c_maxVertices = 65536;
    // Positions feed integer buckets and the face sort; beyond this they are refused as damage.
    static constexpr float c_maxCoordinate = 1.0e6f;

    class BinModelFileMesh
    {
    public:
        struct BinModelTriangle
        {
            uint16_t index[3];
            bool operator==(const BinModelTriangle&) const = default;
        };

        struct BinModelVertex
        {
            _Vector3<float> position;
            _Vector3<float> normal;
            float u = 0.0f;
            float v = 0.0f;
            float r = 0.0f;
            float g = 0.0f;
            float b = 0.0f;
            float a = 0.0f;
        };

        class BinModelSortedFaceList
        {
        public:
            // Rewrites face list `list` from the scratch index list, farthest along `direction` first.
            void ConstructSorting(int list, const _Vector3<float>& direction, const std::vector<uint16_t>& scratch);

            std::vector<_Vector3<float>> m_centroids;
            std::vector<BinModelTriangle> m_faces[8];
        };

        void InitialiseTriFaces();
        void CreateSortedFaceList();

        BinModelSortedFaceList m_sortedFaces;
        std::vector<BinModelVertex> m_vertices;
        Renderer::SceneAABB m_sceneBounds;
        Renderer::SceneAABB m_localBounds;
        AsciiString m_name;
        RendererMaterial m_material;
        _Matrix44<float> m_matrix = _Matrix44<float>::Identity;
    };

    ~BinModelFile() override;

    // Null when the file is missing, unreadable or refused.
    static SmartPtr<BinModelFile> LoadBinModelFile(const AsciiString& path);
    // The same reader over bytes already in memory; `name` becomes the model's name.
    static SmartPtr<BinModelFile> LoadBinModelFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                             uint32_t size);

    // Bakes each mesh's matrix into its vertices, once per model.
    void TranslateVertsBySceneMatrix();
    void CreateSortedFaceList();
    // A new run-time model sharing this file.
    SmartPtr<GameBinModel> CreateGameBinModel();

    AsciiString m_name;
    std::vector<BinModelFileMesh*> m_meshes;
    bool m_translated = false;
};

// Orders triangle numbers farthest first along one direction. The projections are computed once per
// sort, so equal centroids compare equal however a subtraction would round (a comparison of
// differences need not be transitive, and std::sort may run off its range when it is not); ties
// go by the triangles' vertex indices, so the order is total and a sorted list sorts to itself.
class TriangleCentroidDirSort
{
public:
    TriangleCentroidDirSort(const BinModelFile::BinModelFileMesh::BinModelSortedFaceList& faces,
                            const _Vector3<float>& direction, const std::vector<uint16_t>& scratch);
    bool operator()(uint32_t a, uint32_t b) const;

private:
    std::vector<float> m_projections;
    const std::vector<uint16_t>& m_scratch;
};

// What the static and skinned readers share.
namespace ModelReading
{
// One 48-byte vertex record as stored (v not yet flipped). False when it is cut short or its
// position is not finite or lies beyond c_maxCoordinate.
bool ReadVertexRecord(ChunkStream& in, float out[12]);
// Applies a material chunk of either model kind. Answers false when `tag` is no material chunk;
// a damaged payload leaves the stream failed. Skinned files store self-illumination undivided.
bool ReadMaterialChunk(ChunkStream& in, uint32_t tag, RendererMaterial& material, bool skinned);
} // namespace ModelReading
} // namespace Plinth
