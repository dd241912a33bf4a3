/*
 * Turns a chunk stream into a model of meshes, each with vertices, a material, bounds, a matrix
 * and eight triangle lists sorted along fixed directions. A load reads tag after tag: a "Name"
 * opens a mesh, and the material, vertex and matrix chunks after it fill that mesh until the next
 * one. Damage is marked on the stream and turned into a null result by the loader. The lists are
 * sorted once the stream is read, and again after the matrices are baked in, because moving
 * vertices moves the centroids the sort depends on.
 */
#include "engine/render/bin_model_file.h"

#include "engine/render/model_chunk_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace Plinth
{
namespace ModelReading
{
bool ReadVertexRecord(ChunkStream& in, float out[12])
{
    if (!in.Has(48))
    {
        in.Fail();
        return false;
    }
    for (int i = 0; i < 12; ++i)
        out[i] = in.ReadFloat();
    for (int i = 0; i < 3; ++i)
    {
        // The finite test is needed besides the limit, since a NaN compares false with > and would
        // pass it. A coordinate of exactly 1.0e6 is accepted, 2.0e6 is not.
        if (!std::isfinite(out[i]) || std::fabs(out[i]) > BinModelFile::c_maxCoordinate)
        {
            in.Fail();
            return false;
        }
    }
    return true;
}

// A recognised tag has its payload consumed here and gives true even if that payload was damaged,
// so the caller must still look at Failed(). An unrecognised tag gives false before anything is
// read, which lets the caller test it against its own tags.
bool ReadMaterialChunk(ChunkStream& in, uint32_t tag, RendererMaterial& material, bool skinned)
{
    const ChunkTags::Values& t = ChunkTags::Get();
    if (tag == t.diffusetex)
    {
        const AsciiString name = in.ReadString();
        material.SetDiffuseTextureName(std::strcmp(name._GetPtr(), "none") == 0 ? AsciiString() : name);
    }
    else if (tag == t.reflectlevel)
        material.SetReflectLevel(in.ReadFloat() / 100.0f);
    else if (tag == t.ambientlevel)
        material.SetAmbientScale(in.ReadFloat() / 100.0f);
    else if (tag == t.speclevel)
        material.SetSpecularScale(in.ReadFloat() / 100.0f);
    else if (tag == t.glosslevel)
        material.SetSpecularPower(in.ReadFloat() / 100.0f);
    else if (tag == t.opacitylevel)
        material.SetAlpha(in.ReadFloat() / 100.0f);
    else if (tag == t.selfilluminationlevel)
    {
        const float value = in.ReadFloat();
        material.SetSelfIllumination(skinned ? value : value / 100.0f);
    }
    else if (tag == t.alpha)
    {
        // This chunk can only switch the flag on: zero or less leaves it as it was, while the
        // two-sided chunk writes either value.
        if (in.ReadFloat() > 0.0f)
            material.SetUseTextureAlpha(true);
    }
    else if (tag == t.twosided)
        material.SetTwoSided(in.ReadFloat() > 0.0f);
    else if (tag == t.specular)
        material.SetSpecularColour(in.ReadColour3());
    else if (tag == t.diffuse)
        material.SetDiffuseColour(in.ReadColour3());
    else if (tag == t.ambient)
        material.SetAmbientColour(in.ReadColour3());
    else if (tag == t.plinthMat)
    {
        // The material parser moves its own cursor, not the stream's. Skipping the distance it
        // covered brings the stream to the next tag; without that the block's bytes would be read
        // as tags.
        const unsigned char* cursor = in.Cursor();
        const unsigned char* end = cursor + in.Remaining();
        if (!RendererMaterial::ParseMaterialData(&material, &cursor, end))
            in.Fail();
        else
            in.Skip(static_cast<uint64_t>(cursor - in.Cursor()));
    }
    else
        return false;
    return true;
}
} // namespace ModelReading

BinModelFile::~BinModelFile()
{
    for (BinModelFileMesh* mesh : m_meshes)
        delete mesh;
}

SmartPtr<BinModelFile> BinModelFile::LoadBinModelFile(const AsciiString& path)
{
    ChunkFileData file(path._GetPtr());
    if (!file.IsLoaded())
        return SmartPtr<BinModelFile>();
    return LoadBinModelFileFromMemory(path, file.Data(), file.Size());
}

SmartPtr<BinModelFile> BinModelFile::LoadBinModelFileFromMemory(const AsciiString& name, const unsigned char* data,
                                                                 uint32_t size)
{
    if (!data && size != 0)
        return SmartPtr<BinModelFile>();
    SmartPtr<BinModelFile> model(new BinModelFile());
    model->m_name = name;
    const ChunkTags::Values& t = ChunkTags::Get();
    ChunkStream in = ChunkStream::ForFile(data, size);
    BinModelFileMesh* mesh = nullptr;
    while (in.HasMoreChunks())
    {
        const uint32_t tag = in.ReadChunkHash();
        if (in.Failed())
            return SmartPtr<BinModelFile>();
        if (tag == 0)
            return SmartPtr<BinModelFile>();
        if (tag == t.corvaneMesh)
            continue;
        if (tag == t.version)
        {
            if (in.ReadFloat() != 1.0f)
                return SmartPtr<BinModelFile>();
        }
        else if (tag == t.meshCount)
            in.Skip(4);
        else if (tag == t.name)
        {
            // The mesh joins the model before its name is read, so an early return further on
            // leaves it to the model's destructor. The stored mesh count plays no part; the number
            // of "Name" chunks decides.
            mesh = new BinModelFileMesh();
            model->m_meshes.push_back(mesh);
            mesh->m_name = in.ReadString();
        }
        else if (tag == t.parent || tag == t.matname)
            in.ReadString();
        else if (tag == t.matcount)
            in.ReadFloat();
        else if (!mesh)
        {
            // Mesh data before any "Name" has no mesh to belong to.
            return SmartPtr<BinModelFile>();
        }
        else if (ModelReading::ReadMaterialChunk(in, tag, mesh->m_material, false))
        {
        }
        else if (tag == t.faces)
        {
            // Stored faces are stepped over, 16 bytes each, because triangles are taken from
            // consecutive vertices instead. The cast makes the product 64-bit, so it cannot wrap.
            const uint32_t count = in.ReadCount(16);
            in.Skip(static_cast<uint64_t>(count) * 16);
        }
        else if (tag == t.verts)
        {
            const uint32_t count = in.ReadCount(48, c_maxVertices);
            in.ReadFloat();
            // ReadCount measured the records before the extra float was taken, so the bytes are
            // measured again. With a count of 1 and 48 bytes after it the first test passes, but
            // the float leaves 44 and the chunk is refused here.
            if (in.Failed() || !in.Has(static_cast<uint64_t>(count) * 48))
                return SmartPtr<BinModelFile>();
            // A second "verts" of another size would write past the list it does not resize.
            if (mesh->m_vertices.empty())
                mesh->m_vertices.resize(count);
            else if (mesh->m_vertices.size() != count)
                return SmartPtr<BinModelFile>();
            // A second chunk of the same size overwrites the vertices in place, so the bounds must
            // start afresh or they would keep the old points.
            mesh->m_localBounds.BeginAddingLocalPoints();
            for (uint32_t i = 0; i < count; ++i)
            {
                float f[12];
                if (!ModelReading::ReadVertexRecord(in, f))
                    return SmartPtr<BinModelFile>();
                BinModelFileMesh::BinModelVertex& v = mesh->m_vertices[i];
                v.position = _Vector3<float>(f[0], f[1], f[2]);
                v.normal = _Vector3<float>(f[3], f[4], f[5]);
                v.u = f[6];
                v.v = 1.0f - f[7];
                v.r = f[8];
                v.g = f[9];
                v.b = f[10];
                v.a = f[11];
                // One vertex below 1 is enough to set the flag for the mesh. The second texture
                // name is tested as it stands now, so a material block counts only if it came
                // before the vertices.
                if (v.a < 1.0f && mesh->m_material.m_secondDiffuseTextureName.IsEmpty())
                    mesh->m_material.SetUseVertexAlpha(true);
                mesh->m_localBounds.AddLocalPoint(v.position);
            }
            mesh->m_sceneBounds = mesh->m_localBounds;
        }
        else if (tag == t.matrix0)
        {
            const _Matrix44<float> matrix = in.ReadMatrix43();
            for (float value : matrix.m)
            {
                if (!std::isfinite(value))
                    return SmartPtr<BinModelFile>();
            }
            mesh->m_matrix = matrix;
        }
        else
            return SmartPtr<BinModelFile>();
        // Some branches above let a damaged payload mark the stream without returning; it is
        // caught here, before another tag is read.
        if (in.Failed())
            return SmartPtr<BinModelFile>();
    }
    if (in.Failed())
        return SmartPtr<BinModelFile>();
    model->CreateSortedFaceList();
    return model;
}

void BinModelFile::BinModelFileMesh::InitialiseTriFaces()
{
    // Existing lists are kept, so sorting again starts from the present order of list 0, and a
    // later change in the number of vertices would not show in them.
    if (!m_sortedFaces.m_faces[0].empty())
        return;
    // Whole triples only: 7 vertices give 2 triangles and the seventh is left out. At the limit of
    // 65536 vertices the last triangle is 21844, whose last index is 65534, so the 16-bit casts
    // lose nothing.
    const size_t triangles = m_vertices.size() / 3;
    for (std::vector<BinModelTriangle>& list : m_sortedFaces.m_faces)
    {
        list.resize(triangles);
        for (size_t k = 0; k < triangles; ++k)
        {
            list[k] = BinModelTriangle{{static_cast<uint16_t>(3 * k), static_cast<uint16_t>(3 * k + 1),
                                        static_cast<uint16_t>(3 * k + 2)}};
        }
    }
}

void BinModelFile::BinModelFileMesh::CreateSortedFaceList()
{
    InitialiseTriFaces();
    if (m_sortedFaces.m_faces[0].empty())
        return;
    const std::vector<BinModelTriangle>& source = m_sortedFaces.m_faces[0];
    const size_t triangles = source.size();
    m_sortedFaces.m_centroids.resize(triangles);
    // Sorting overwrites list 0, which `source` refers to, so the indices are copied first and the
    // eight sorts read the copy. Centroid k and scratch entries 3k to 3k + 2 describe the same
    // triangle.
    std::vector<uint16_t> scratch(3 * triangles);
    const size_t vertexCount = m_vertices.size();
    for (size_t k = 0; k < triangles; ++k)
    {
        _Vector3<float> sum;
        for (int c = 0; c < 3; ++c)
        {
            const uint16_t index = source[k].index[c];
            // An index past the vertices adds nothing to the centroid and becomes 0 in the copy,
            // so no position is read out of range.
            if (index < vertexCount)
            {
                sum = sum + m_vertices[index].position;
                scratch[3 * k + c] = index;
            }
            else
                scratch[3 * k + c] = 0;
        }
        m_sortedFaces.m_centroids[k] = sum * (1.0f / 3.0f);
    }
    for (int d = 0; d < 8; ++d)
        m_sortedFaces.ConstructSorting(d, Renderer::g_sortAxisDirections[d], scratch);
    // Centroid k belongs to triangle k of face list 0, which the sorting just reordered; following
    // it keeps the centroids the same when the lists are made again.
    for (size_t k = 0; k < triangles; ++k)
    {
        _Vector3<float> sum;
        for (int c = 0; c < 3; ++c)
        {
            const uint16_t index = m_sortedFaces.m_faces[0][k].index[c];
            if (index < vertexCount)
                sum = sum + m_vertices[index].position;
        }
        m_sortedFaces.m_centroids[k] = sum * (1.0f / 3.0f);
    }
}

void BinModelFile::BinModelFileMesh::BinModelSortedFaceList::ConstructSorting(int list,
                                                                              const _Vector3<float>& direction,
                                                                              const std::vector<uint16_t>& scratch)
{
    if (list < 0 || list > 7)
        return;
    const size_t triangles = std::min(m_centroids.size(), scratch.size() / 3);
    std::vector<uint32_t> order(triangles);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), TriangleCentroidDirSort(*this, direction, scratch));
    std::vector<BinModelTriangle>& faces = m_faces[list];
    faces.resize(triangles);
    for (size_t k = 0; k < triangles; ++k)
    {
        const uint32_t t = order[k];
        // With order[0] = 1 and scratch holding 0 1 2 3 4 5, the first face becomes 3 4 5.
        faces[k] = BinModelTriangle{{scratch[3 * t], scratch[3 * t + 1], scratch[3 * t + 2]}};
    }
}

TriangleCentroidDirSort::TriangleCentroidDirSort(const BinModelFile::BinModelFileMesh::BinModelSortedFaceList& faces,
                                                 const _Vector3<float>& direction,
                                                 const std::vector<uint16_t>& scratch)
    : m_projections(faces.m_centroids.size()), m_scratch(scratch)
{
    for (size_t k = 0; k < m_projections.size(); ++k)
    {
        const float p = faces.m_centroids[k].Dot(direction);
        // A centroid that is not a number would make the order intransitive.
        m_projections[k] = p != p ? -std::numeric_limits<float>::infinity() : p;
    }
}

bool TriangleCentroidDirSort::operator()(uint32_t a, uint32_t b) const
{
    if (m_projections[a] != m_projections[b])
        return m_projections[a] > m_projections[b];
    for (int c = 0; c < 3; ++c)
    {
        if (m_scratch[3 * a + c] != m_scratch[3 * b + c])
            return m_scratch[3 * a + c] < m_scratch[3 * b + c];
    }
    // Reached only when both triangles have the same projection and the same three indices.
    // Comparing a triangle with itself gives false, as std::sort requires.
    return a < b;
}

void BinModelFile::TranslateVertsBySceneMatrix()
{
    if (m_translated)
        return;
    m_translated = true;
    for (BinModelFileMesh* mesh : m_meshes)
    {
        // The scene bounds were a copy of the local ones until now. They are rebuilt from the
        // moved points, while the local bounds keep describing the positions as read.
        mesh->m_sceneBounds.BeginAddingLocalPoints();
        for (BinModelFileMesh::BinModelVertex& v : mesh->m_vertices)
        {
            _Matrix44<float>::MultVec44(v.position, mesh->m_matrix, v.position);
            _Matrix44<float>::MultVec44Normal(v.normal, mesh->m_matrix, v.normal);
            v.normal.Normalise();
            mesh->m_sceneBounds.AddLocalPoint(v.position);
        }
    }
    // The matrix can change which triangle is farthest, so the lists made at load time may no
    // longer be in order.
    CreateSortedFaceList();
}

void BinModelFile::CreateSortedFaceList()
{
    for (BinModelFileMesh* mesh : m_meshes)
        mesh->CreateSortedFaceList();
}
} // namespace Plinth
