/*
 * Reads a skinned model from a stream of tagged chunks and turns it into indexed triangle batches,
 * each drawn with a small palette of bones. The loader fills meshes and bones first and then runs
 * a fixed chain: missing skinning is filled in, bones are ordered parents first, influences are
 * cut to three, triangles are sorted into batches and indices are built. Splitting into batches
 * changes what an influence's bone number means, from a bone of the model to a slot in the batch's
 * palette. Index building likewise turns a batch's m_first from a vertex position into an index
 * position. Crowd preparation runs later, on request, and relies on both to store skinned vertices
 * for each animation frame.
 */
#include "engine/render/skin_model_file.h"

#include "engine/core/string_hash.h"
#include "engine/platform/platform_log.h"
#include "engine/render/animation.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/model_chunk_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Plinth
{
namespace
{
const char* const c_sceneRoot = "-sceneroot-";

uint32_t WholeHash(const AsciiString& s)
{
    return StringHash(s._GetPtr(), static_cast<int>(s.GetLength()));
}

// The root names itself as its parent. BuildInternalData starts its parent search at bone 1, so
// this entry keeps the parent index -1 that marks the top.
SkinModelFile::SkinModelBone SceneRootBone()
{
    SkinModelFile::SkinModelBone root;
    root.m_name = c_sceneRoot;
    root.m_parentName = c_sceneRoot;
    root.GenerateHash();
    return root;
}
} // namespace

// With 128 vertex uniform vectors, the least GL ES 2.0 promises, 32 stay for other uniforms and
// each bone matrix takes four.
std::atomic<int> SkinModelFile::s_maximumBoneCount{24};

void SkinModelFile::SetMaximumBoneCount(int bones)
{
    // Nine is the floor because a triangle has three corners with at most three influences each,
    // so a palette of nine can hold any one triangle.
    s_maximumBoneCount.store(bones < 9 ? 9 : bones);
}

int SkinModelFile::GetMaximumBoneCount()
{
    return s_maximumBoneCount.load();
}

// Both hashes come from the names, so this has to run again whenever a name changes. The two name
// hashes are combined by XOR, which makes m_hash 0 for a bone that is its own parent, such as the
// scene root.
void SkinModelFile::SkinModelBone::GenerateHash()
{
    m_nameHash = WholeHash(m_name);
    m_hash = m_nameHash ^ WholeHash(m_parentName);
}

SkinModelFile::SkinModelFileMesh::~SkinModelFileMesh()
{
    for (DrawBatch* batch : m_batches)
        delete batch;
}

// The model owns its meshes, animation bindings and layers through plain pointers. Nothing may use
// a binding taken from it after the model is gone.
SkinModelFile::~SkinModelFile()
{
    for (SkinModelFileMesh* mesh : m_meshes)
        delete mesh;
    for (AnimationBinding* binding : m_animations)
        delete binding;
    for (AnimationLayer* layer : m_layers)
        delete layer;
}

SmartPtr<SkinModelFile> SkinModelFile::LoadSkinModelFile(const AsciiString& path, bool optimise)
{
    ChunkFileData file(path._GetPtr());
    if (!file.IsLoaded())
        return SmartPtr<SkinModelFile>();
    // The bone limit is read once here and passed on, so a later SetMaximumBoneCount affects only
    // later loads.
    return LoadSkinModelFileFromMemory(path, file.Data(), file.Size(), optimise, GetMaximumBoneCount());
}

SmartPtr<SkinModelFile> SkinModelFile::LoadSkinModelFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                                   uint32_t size, bool optimise, int maxBones)
{
    // Null data is refused only when a size is claimed for it.
    if (!data && size != 0)
        return SmartPtr<SkinModelFile>();
    // The smart pointer holds the model from the start, so every early return below also frees the
    // meshes read so far.
    SmartPtr<SkinModelFile> model(new SkinModelFile());
    model->m_name = name;
    const ChunkTags::Values& t = ChunkTags::Get();
    ChunkStream in = ChunkStream::ForFile(data, size);
    SkinModelFileMesh* mesh = nullptr;
    const SmartPtr<SkinModelFile> refused;
    while (in.HasMoreChunks())
    {
        const uint32_t tag = in.ReadChunkHash();
        if (in.Failed() || tag == 0)
            return refused;
        if (tag == t.corvaneMesh)
            continue;
        if (tag == t.version)
        {
            if (in.ReadFloat() != 2.0f)
                return refused;
        }
        else if (tag == t.meshCount)
            in.Skip(4);
        else if (tag == t.name)
        {
            // A name chunk opens a new mesh, and the material, vertex and skin chunks after it go
            // to that mesh until the next name. The mesh is handed to the model before anything
            // else is read, so a failure cannot leak it.
            mesh = new SkinModelFileMesh();
            model->m_meshes.push_back(mesh);
            mesh->m_name = in.ReadString();
        }
        else if (tag == t.parent || tag == t.matname)
            in.ReadString();
        else if (tag == t.matcount)
            in.ReadFloat();
        else if (!mesh)
        {
            // Mesh, material and skin data before any "Name" has no mesh to belong to.
            return refused;
        }
        else if (ModelReading::ReadMaterialChunk(in, tag, mesh->m_material, true))
        {
        }
        else if (tag == t.faces)
        {
            // The vertices already come as whole triangles, so the face records of 16 bytes each
            // are skipped. Written with "!", the range tests also turn away NaN, and the upper
            // bound is the largest float below 2^32. Adding 0.5 rounds to the nearest whole count.
            const float f = in.ReadFloat();
            if (in.Failed() || !(f >= 0.0f) || !(f < 4294967040.0f))
                return refused;
            const uint64_t count = static_cast<uint64_t>(f + 0.5f);
            in.Skip(count * 16);
        }
        else if (tag == t.verts)
        {
            const uint32_t count = in.ReadCount(48, c_maxVertices);
            in.ReadFloat();
            // A record is twelve floats, 48 bytes. Checking that all of them are present comes
            // before the list is sized, so a damaged count does not cause an allocation for data
            // that is not there.
            if (in.Failed() || !in.Has(static_cast<uint64_t>(count) * 48))
                return refused;
            // "SKINMODIFIER" may have sized the list already; a different count is damage.
            if (mesh->m_vertices.empty())
                mesh->m_vertices.resize(count);
            else if (mesh->m_vertices.size() != count)
                return refused;
            mesh->m_bounds.BeginAddingLocalPoints();
            for (uint32_t i = 0; i < count; ++i)
            {
                float f[12];
                if (!ModelReading::ReadVertexRecord(in, f))
                    return refused;
                SkinModelFileMesh::SkinModelVertex& v = mesh->m_vertices[i];
                v.m_position = _Vector3<float>(f[0], f[1], f[2]);
                v.m_normal = _Vector3<float>(f[3], f[4], f[5]);
                v.m_u = f[6];
                // The v coordinate is flipped: 0.25 in the file becomes 0.75 here.
                v.m_v = 1.0f - f[7];
                v.m_r = f[8];
                v.m_g = f[9];
                v.m_b = f[10];
                v.m_a = f[11];
                // One translucent vertex switches vertex alpha on for the whole mesh, unless the
                // material, as read up to this point, has a second diffuse texture.
                if (v.m_a < 1.0f && mesh->m_material.m_secondDiffuseTextureName.IsEmpty())
                    mesh->m_material.SetUseVertexAlpha(true);
                mesh->m_bounds.AddLocalPoint(v.m_position);
            }
        }
        else if (tag == t.matrix0)
        {
            const _Matrix44<float> matrix = in.ReadMatrix43();
            // The matrix is tested in a local copy, so infinity or NaN does not reach the mesh.
            for (float value : matrix.m)
            {
                if (!std::isfinite(value))
                    return refused;
            }
            mesh->m_matrix = matrix;
        }
        else if (tag == t.skinModifier)
        {
            // Skin data may come before or after the vertices, so whichever chunk is read first
            // sizes the list.
            const uint32_t count = in.ReadUnsignedCount(4, c_maxVertices);
            if (in.Failed())
                return refused;
            if (mesh->m_vertices.empty())
                mesh->m_vertices.resize(count);
            else if (mesh->m_vertices.size() != count)
                return refused;
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t k = in.ReadUnsignedCount(8, c_maxStoredInfluences);
                if (in.Failed())
                    return refused;
                std::vector<SkinModelFileMesh::SkinModelBoneIndex>& influences = mesh->m_vertices[i].m_influences;
                influences.resize(k);
                for (uint32_t j = 0; j < k; ++j)
                {
                    // Bone numbers are not checked here because the bones may follow in a later
                    // chunk. FixMissingSkinning checks them once everything has been read.
                    influences[j].m_bone = in.ReadUnsigned();
                    influences[j].m_weight = in.ReadFloat();
                }
            }
        }
        else if (tag == t.bones)
        {
            // Each entry holds two strings and two matrices: at least 106 bytes.
            const uint32_t count = in.ReadCount(106);
            if (in.Failed())
                return refused;
            // The root goes in first and takes slot 0, so the bones of the file start at 1 and
            // influences are numbered to match.
            if (model->m_bones.empty())
                model->m_bones.push_back(SceneRootBone());
            for (uint32_t i = 0; i < count && !in.Failed(); ++i)
            {
                const AsciiString boneName = in.ReadString();
                const AsciiString parentName = in.ReadString();
                if (in.Failed())
                    return refused;
                // A name that is already known gets no new slot: its entry keeps parent and hash,
                // and only the two matrices are replaced. An entry called "-sceneroot-" therefore
                // sets the matrices of slot 0.
                SkinModelBone* bone = nullptr;
                for (SkinModelBone& existing : model->m_bones)
                {
                    if (std::strcmp(existing.m_name._GetPtr(), boneName._GetPtr()) == 0)
                    {
                        bone = &existing;
                        break;
                    }
                }
                if (!bone)
                {
                    if (model->m_bones.size() >= c_maxBones)
                        return refused;
                    model->m_bones.emplace_back();
                    // The pointer is taken after the list has grown, since growing may move the
                    // bones to new memory.
                    bone = &model->m_bones.back();
                    bone->m_name = boneName;
                    bone->m_parentName = parentName;
                    bone->GenerateHash();
                }
                bone->m_firstMatrix = in.ReadMatrix43();
                bone->m_skinningMatrix = in.ReadMatrix43();
            }
        }
        else
            return refused;
        if (in.Failed())
            return refused;
    }
    if (in.Failed())
        return refused;
    model->FixMissingSkinning();
    // The limit is tested again because FixMissingSkinning can add one bone for each mesh.
    if (model->m_bones.size() > c_maxBones)
        return refused;
    model->BuildInternalData();
    // The order of these steps matters. Batches can promise room for any triangle only after
    // influences are cut to three, and index building needs the batch ranges.
    model->ReduceBoneCountsToMax(3);
    model->CountMaximumBonesUsed();
    model->DecomposeMeshIntoBatches(maxBones < 9 ? 9 : maxBones);
    if (optimise)
    {
        if (!model->OptimizeIntoTriangleLists())
            return refused;
    }
    else
        model->OptimizeIntoTriangleListsFast();
    return model;
}

// Afterwards every vertex has at least one influence and every influence names an existing bone.
// Bone 0 stands in for numbers out of range and for bare vertices in a mesh that is otherwise
// skinned. A mesh with no skinning at all gets a bone of its own, named after it and hung from the
// scene root.
void SkinModelFile::FixMissingSkinning()
{
    if (m_bones.empty())
        m_bones.push_back(SceneRootBone());
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        bool skinned = false;
        for (const SkinModelFileMesh::SkinModelVertex& v : mesh->m_vertices)
            skinned = skinned || !v.m_influences.empty();
        bool needsBone = false;
        // The count is taken afresh for each mesh and before its bone is added, so it is also the
        // number of the bone to come: with 65 bones the vertices get 65, and the push below fills
        // that slot.
        const uint32_t boneCount = static_cast<uint32_t>(m_bones.size());
        for (SkinModelFileMesh::SkinModelVertex& v : mesh->m_vertices)
        {
            if (!v.m_influences.empty())
            {
                for (SkinModelFileMesh::SkinModelBoneIndex& influence : v.m_influences)
                {
                    if (influence.m_bone >= boneCount)
                        influence.m_bone = 0;
                }
            }
            else if (skinned)
                v.m_influences.push_back({1.0f, 0});
            else
            {
                v.m_influences.push_back({1.0f, boneCount});
                needsBone = true;
            }
        }
        if (needsBone)
        {
            SkinModelBone bone;
            bone.m_name = mesh->m_name;
            bone.m_parentName = c_sceneRoot;
            bone.GenerateHash();
            m_bones.push_back(bone);
        }
    }
}

void SkinModelFile::BuildInternalData()
{
    const size_t count = m_bones.size();
    for (SkinModelBone& bone : m_bones)
        bone.m_parentIndex = -1;
    for (size_t i = 1; i < count; ++i)
    {
        for (size_t j = 0; j < count; ++j)
        {
            // The first bone with the parent's name wins, and a bone that names itself finds no
            // parent here.
            if (j != i && std::strcmp(m_bones[j].m_name._GetPtr(), m_bones[i].m_parentName._GetPtr()) == 0)
            {
                m_bones[i].m_parentIndex = static_cast<int32_t>(j);
                break;
            }
        }
    }
    m_boneOrder.clear();
    if (count == 0)
        return;
    std::vector<bool> placed(count, false);
    m_boneOrder.push_back(0);
    placed[0] = true;
    // Each pass places the bones whose parent is already placed, so m_boneOrder can be walked with
    // parents before children. If bone 1 hangs from 2 and bone 2 from 0, the first pass places 2,
    // the second places 1, and the order is 0, 2, 1.
    while (m_boneOrder.size() < count)
    {
        bool progress = false;
        for (size_t i = 1; i < count; ++i)
        {
            const int32_t parent = m_bones[i].m_parentIndex;
            if (!placed[i] && parent >= 0 && placed[static_cast<size_t>(parent)])
            {
                placed[i] = true;
                m_boneOrder.push_back(static_cast<uint32_t>(i));
                progress = true;
            }
        }
        if (progress)
            continue;
        // A parent that matches no bone, or a cycle of parents, would never be placed: the first
        // such bone hangs from the scene root, which lets its own children follow.
        for (size_t i = 1; i < count; ++i)
        {
            if (!placed[i])
            {
                PlatformLog((std::string("skinned model ") + m_name._GetPtr() + ": bone \"" + m_bones[i].m_name._GetPtr() +
                             "\" has no placeable parent \"" + m_bones[i].m_parentName._GetPtr() +
                             "\"; it hangs from the scene root")
                                .c_str());
                // Only one bone is moved before trying again, so those below it keep their own
                // parents. If bones 1 and 2 name each other, 1 is hung from the root and the next
                // pass places 1 and then 2. This also makes the outer loop end, since the moved
                // bone can be placed at once.
                m_bones[i].m_parentIndex = 0;
                break;
            }
        }
    }
}

// Drops the lightest influence until the limit is met and shares its weight equally among the
// rest, which keeps the sum. Weights 0.4, 0.3, 0.2 and 0.1 with a limit of 3 become about 0.433,
// 0.333 and 0.233. Returns whether anything was dropped; giving an empty vertex bone 0 does not
// count.
bool SkinModelFile::SkinModelFileMesh::SkinModelVertex::ReduceBoneCountToMax(int max)
{
    if (m_influences.empty())
        m_influences.push_back({1.0f, 0});
    const size_t limit = max < 1 ? 1 : static_cast<size_t>(max);
    bool removed = false;
    while (m_influences.size() > limit)
    {
        size_t lightest = 0;
        for (size_t i = 1; i < m_influences.size(); ++i)
        {
            // With "<=" the later of two equal weights is the one to go.
            if (m_influences[i].m_weight <= m_influences[lightest].m_weight)
                lightest = i;
        }
        const float share = m_influences[lightest].m_weight / static_cast<float>(m_influences.size() - 1);
        m_influences.erase(m_influences.begin() + static_cast<std::ptrdiff_t>(lightest));
        for (SkinModelBoneIndex& influence : m_influences)
            influence.m_weight += share;
        removed = true;
    }
    return removed;
}

void SkinModelFile::ReduceBoneCountsToMax(int max)
{
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        for (SkinModelFileMesh::SkinModelVertex& v : mesh->m_vertices)
            v.ReduceBoneCountToMax(max);
    }
}

// Recounts from scratch for each mesh and for the model, so it has to follow any step that changes
// influences. In the loader it runs after the cut to three.
int SkinModelFile::CountMaximumBonesUsed()
{
    m_maxInfluences = 0;
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        mesh->m_maxInfluences = 0;
        for (const SkinModelFileMesh::SkinModelVertex& v : mesh->m_vertices)
            mesh->m_maxInfluences = std::max(mesh->m_maxInfluences, static_cast<int32_t>(v.m_influences.size()));
        m_maxInfluences = std::max(m_maxInfluences, static_cast<int>(mesh->m_maxInfluences));
    }
    return m_maxInfluences;
}

namespace
{
// A batch in the making: the model's bone numbers it uses, and its triangles with influences
// already rewritten as positions in that list.
struct CandidateBatch
{
    std::vector<uint32_t> palette;
    std::vector<SkinModelFile::SkinModelFileMesh::SkinModelVertex> vertices;

    bool Offer(SkinModelFile::SkinModelFileMesh::SkinModelVertex triangle[3], size_t maxBones)
    {
        // The triangle is not renumbered until the bones of all three corners have found room, so
        // a refused one can still be offered elsewhere with its model bone numbers.
        for (int c = 0; c < 3; ++c)
        {
            for (const auto& influence : triangle[c].m_influences)
            {
                if (std::find(palette.begin(), palette.end(), influence.m_bone) != palette.end())
                    continue;
                if (palette.size() >= maxBones)
                    return false;
                palette.push_back(influence.m_bone);
            }
        }
        for (int c = 0; c < 3; ++c)
        {
            for (auto& influence : triangle[c].m_influences)
            {
                // With a palette of 5, 9 and 12, bone 9 becomes slot 1. The search always succeeds
                // because the loop above has put in every bone of the triangle.
                influence.m_bone = static_cast<uint32_t>(
                    std::find(palette.begin(), palette.end(), influence.m_bone) - palette.begin());
            }
            vertices.push_back(std::move(triangle[c]));
        }
        return true;
    }
};
} // namespace

// Each triangle goes to the first batch that can take its bones, and a new batch is opened when
// none can. Once this has run, a vertex's bone can be found only through the palette of its batch.
void SkinModelFile::DecomposeMeshIntoBatches(int maxBones)
{
    const size_t limit = maxBones < 9 ? 9 : static_cast<size_t>(maxBones);
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        // Without a whole triangle there is nothing to draw, and the mesh goes without new
        // batches.
        if (mesh->m_vertices.size() < 3)
            continue;
        for (SkinModelFileMesh::DrawBatch* batch : mesh->m_batches)
            delete batch;
        mesh->m_batches.clear();
        const size_t triangles = mesh->m_vertices.size() / 3;
        std::vector<CandidateBatch> candidates;
        for (size_t t = 0; t < triangles; ++t)
        {
            bool taken = false;
            for (CandidateBatch& batch : candidates)
            {
                // An accepted offer renumbers and moves the vertices it is given, so each attempt
                // works on copies.
                SkinModelFileMesh::SkinModelVertex copy[3] = {mesh->m_vertices[3 * t], mesh->m_vertices[3 * t + 1],
                                                              mesh->m_vertices[3 * t + 2]};
                if (batch.Offer(copy, limit))
                {
                    taken = true;
                    break;
                }
            }
            if (!taken)
            {
                candidates.emplace_back();
                SkinModelFileMesh::SkinModelVertex copy[3] = {mesh->m_vertices[3 * t], mesh->m_vertices[3 * t + 1],
                                                              mesh->m_vertices[3 * t + 2]};
                // The result needs no test: an empty palette has at least nine slots, enough for
                // three corners of three influences.
                candidates.back().Offer(copy, limit);
            }
        }
        uint32_t written = 0;
        for (CandidateBatch& batch : candidates)
        {
            SkinModelFileMesh::DrawBatch* draw = new SkinModelFileMesh::DrawBatch();
            draw->m_count = static_cast<uint32_t>(batch.vertices.size());
            draw->m_first = written;
            draw->m_palette = batch.palette;
            // The mesh's list can be overwritten in place because the candidates hold copies of
            // all the triangles by now. Batches lie back to back, so batches of 300 and 90
            // vertices start at 0 and 300.
            for (SkinModelFileMesh::SkinModelVertex& v : batch.vertices)
                mesh->m_vertices[written++] = std::move(v);
            mesh->m_batches.push_back(draw);
        }
    }
}

// The quick path merges nothing and writes one index for each batch vertex in order. Indices have
// 16 bits, so vertex numbers must stay below 65,536.
void SkinModelFile::OptimizeIntoTriangleListsFast()
{
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        mesh->m_indices.clear();
        for (SkinModelFileMesh::DrawBatch* batch : mesh->m_batches)
        {
            const uint32_t vertexFirst = batch->m_first;
            batch->m_first = static_cast<uint32_t>(mesh->m_indices.size());
            for (uint32_t i = 0; i < batch->m_count; ++i)
                mesh->m_indices.push_back(static_cast<uint16_t>(vertexFirst + i));
        }
    }
}

// Builds the indices while merging equal vertices, so a flat quad of six vertices can shrink to
// four with six indices. Returns false when the merged list is full, and the loader then drops the
// model.
bool SkinModelFile::OptimizeIntoTriangleLists()
{
    for (SkinModelFileMesh* mesh : m_meshes)
    {
        mesh->m_indices.clear();
        OptimizedVertList merged;
        for (SkinModelFileMesh::DrawBatch* batch : mesh->m_batches)
        {
            // The vertex position is saved first because m_first is about to become the batch's
            // start in the index list.
            const uint32_t vertexFirst = batch->m_first;
            batch->m_first = static_cast<uint32_t>(mesh->m_indices.size());
            for (uint32_t i = 0; i < batch->m_count; ++i)
            {
                const int32_t index = merged.AddVertex(mesh->m_vertices[vertexFirst + i]);
                if (index < 0)
                    return false;
                mesh->m_indices.push_back(static_cast<uint16_t>(index));
            }
        }
        // The merged list replaces the old one only after the last batch, as every batch still
        // reads its vertices from the old list.
        mesh->m_vertices = std::move(merged.m_vertices);
    }
    return true;
}

namespace
{
// The difference must be strictly below 0.001, so 1.0 and 1.0005 match. NaN matches nothing, not
// even itself.
bool Close(float a, float b)
{
    return std::fabs(a - b) < 0.001f;
}
} // namespace

// Returns the number of a stored vertex that matches, or stores this one and returns its new
// number, or -1 when the list is full. Only vertices in the same bucket are compared, which spares
// a search through the whole list.
int32_t SkinModelFile::OptimizedVertList::AddVertex(SkinModelFileMesh::SkinModelVertex& v)
{
    // Buckets are keyed by whole x and y, cut towards zero, so -0.5 and 0.5 share one. Positions
    // 0.9999 and 1.0001 fall into different buckets and stay separate, which costs a vertex but
    // leaves the shape as it was.
    const int32_t x = static_cast<int32_t>(v.m_position.x);
    const int32_t y = static_cast<int32_t>(v.m_position.y);
    // The casts to unsigned keep a negative y in the lower half; sign extension would otherwise
    // overwrite the bits of x.
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
    std::vector<uint32_t>& bucket = m_buckets[key];
    for (uint32_t stored : bucket)
    {
        const SkinModelFileMesh::SkinModelVertex& s = m_vertices[stored];
        if (!Close(v.m_position.x, s.m_position.x) || !Close(v.m_position.y, s.m_position.y) ||
            !Close(v.m_position.z, s.m_position.z) || !Close(v.m_normal.x, s.m_normal.x) ||
            !Close(v.m_normal.y, s.m_normal.y) || !Close(v.m_normal.z, s.m_normal.z) || !Close(v.m_u, s.m_u) ||
            !Close(v.m_v, s.m_v) || !Close(v.m_r, s.m_r) || !Close(v.m_g, s.m_g) || !Close(v.m_b, s.m_b) ||
            !Close(v.m_a, s.m_a) || v.m_influences.size() != s.m_influences.size())
            continue;
        // Influences must agree exactly and in the same order, with no tolerance on the weights.
        bool same = true;
        for (size_t i = 0; i < v.m_influences.size() && same; ++i)
        {
            same = v.m_influences[i].m_bone == s.m_influences[i].m_bone &&
                   v.m_influences[i].m_weight == s.m_influences[i].m_weight;
        }
        if (same)
            return static_cast<int32_t>(stored);
    }
    if (m_vertices.size() >= c_maxVertices)
        return -1;
    const uint32_t number = static_cast<uint32_t>(m_vertices.size());
    // The number is set before the copy is stored, so the caller's vertex and the stored one both
    // carry it.
    v.m_optimisedIndex = static_cast<int32_t>(number);
    bucket.push_back(number);
    m_largestBucket = std::max(m_largestBucket, static_cast<uint32_t>(bucket.size()));
    m_vertices.push_back(v);
    return static_cast<int32_t>(number);
}

// The work is done once for each model. A later call returns at once, so animations have to be
// added before the first call for it to cover them.
void SkinModelFile::PrepareForCrowdRendering()
{
    if (m_crowdPrepared)
        return;
    m_crowdPrepared = true;
    for (size_t m = 0; m < m_meshes.size(); ++m)
        m_meshes[m]->PrepareForCrowdRendering(this, static_cast<unsigned>(m));
}

// Stores every vertex of the mesh for every frame of every animation, so memory grows with the
// product: 1,000 vertices and 100 frames make 100,000 entries for one animation.
void SkinModelFile::SkinModelFileMesh::PrepareForCrowdRendering(SkinModelFile* file, unsigned meshNumber)
{
    if (!file)
        return;
    for (AnimationBinding* binding : file->m_animations)
    {
        VertexPoseDataStruct& data = binding->m_crowdData[meshNumber];
        data.m_frames.resize(binding->m_frameCount);
        data.m_textureOffsets.resize(binding->m_frameCount);
        for (uint32_t f = 0; f < binding->m_frameCount; ++f)
            ProduceTransformedVertices(data.m_frames[f], data.m_textureOffsets[f], binding, static_cast<int>(f));
    }
}

// Skins the mesh on the CPU for one frame. The output runs parallel to m_vertices, so the mesh's
// index list serves for it too.
void SkinModelFile::SkinModelFileMesh::ProduceTransformedVertices(std::vector<SkinModelTransformedVertex>& out,
                                                                  _Vector2<float>& textureOffset,
                                                                  AnimationBinding* binding, int frame)
{
    // The offset is reset first, so it holds no old value when there is no binding or no animated
    // material of this name.
    textureOffset = _Vector2<float>();
    if (!binding)
        return;
    SmartPtr<AnimationPose> pose = binding->GetPose(frame);
    binding->GetAnimatedMaterials(frame, frame, 0.0f, pose->m_animatedMaterials);
    const auto found = pose->m_animatedMaterials.find(m_material.m_name);
    if (found != pose->m_animatedMaterials.end() && found->second)
    {
        const RendererMaterial& animated = *found->second;
        if (animated.m_textureOffsetU != 0.0f || animated.m_textureOffsetV != 0.0f)
            textureOffset = _Vector2<float>(animated.m_textureOffsetU, animated.m_textureOffsetV);
    }
    out.resize(m_vertices.size());
    // The render bones are built once for the pose, before any batch takes its subset of them.
    pose->BuildRenderBones();
    for (const DrawBatch* batch : m_batches)
    {
        // The palette is set up anew for each batch because influences hold slots, and slot 1 may
        // mean a different bone in the next batch.
        pose->GenerateSubset(batch->m_palette);
        for (uint32_t i = batch->m_first; i < batch->m_first + batch->m_count && i < m_indices.size(); ++i)
        {
            const uint16_t n = m_indices[i];
            if (n >= m_vertices.size())
                continue;
            const SkinModelVertex& v = m_vertices[n];
            if (v.m_influences.empty())
                continue;
            _Vector3<float> position;
            _Vector3<float> normal;
            for (const SkinModelBoneIndex& influence : v.m_influences)
            {
                if (influence.m_bone >= pose->m_palette.size())
                    continue;
                const _Matrix44<float>& p = pose->m_palette[influence.m_bone];
                // The position is the weighted sum over the influences, for example 0.75 of one
                // bone's result plus 0.25 of another's. The normal is blended likewise and not
                // brought back to unit length, so it can come out shorter than 1.
                position = position + p.TransformPoint(v.m_position) * influence.m_weight;
                normal = normal + p.TransformDirection(v.m_normal) * influence.m_weight;
            }
            // The result is assigned and not added, so a vertex that several triangles share is
            // worked out again without being counted twice.
            out[n].m_position = position;
            out[n].m_normal = normal;
        }
    }
}
} // namespace Plinth
