/*
 * Builds model files byte by byte in memory and checks what the reader makes of them, so no file
 * on disk is needed. The stream's element readers are tested alone first; the later tests go
 * through Load, or call the memory loader directly with cut buffers. They cover which chunk
 * sequences load or are refused, how material and vertex values are converted, what baking the
 * matrix changes, and the order of the eight face lists. A mesh needs a "Name" chunk before its
 * data, and MeshFile supplies that for the sorting test.
 */
#include "engine/render/bin_model_file.h"

#include "engine/core/string_hash.h"
#include "engine/render/model_chunk_stream.h"
#include "engine/render/model_test_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <array>
#include <set>

namespace
{
using Plinth::AsciiString;
using Plinth::BinModelFile;
using Plinth::ChunkStream;
using Plinth::SmartPtr;
using Plinth::Testing::ChunkBytes;
using Mesh = BinModelFile::BinModelFileMesh;

SmartPtr<BinModelFile> Load(const ChunkBytes& bytes)
{
    return BinModelFile::LoadBinModelFileFromMemory("test.binmodel", bytes.Data(), bytes.Size());
}

// One mesh "m" with the given triangles' corners (x, y, z each).
ChunkBytes MeshFile(const std::vector<std::array<float, 3>>& positions, float alpha = 1.0f)
{
    ChunkBytes b;
    // The count is stored as a float, and the 0 after it is the value the loader reads and drops
    // before the records.
    b.Tag("CorvaneMesh").Tag("Version").F(1.0f).Tag("Name").Str("m").Tag("verts").F(float(positions.size())).F(0);
    for (const auto& p : positions)
        b.Vertex(p[0], p[1], p[2], alpha);
    return b.Trailer();
}

TEST(ChunkStream, ElementReadersKeepStepAndRefuseWhatRunsPastTheEnd)
{
    // A "Version" chunk holding 1.0 is exactly these 16 bytes.
    const unsigned char version[] = {7, 0, 0, 0, 'V', 'e', 'r', 's', 'i', 'o', 'n', 0, 0x00, 0x00, 0x80, 0x3F};
    // Four bytes give the length 7, then come the letters with a closing zero outside that length,
    // then 1.0 as a little-endian float: 4 + 7 + 1 + 4 = 16.
    ChunkStream in(version, version + sizeof version);
    EXPECT_EQ(in.ReadChunkHash(), StringHash("version", 7)); // tags fold case
    EXPECT_EQ(in.ReadFloat(), 1.0f);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FALSE(in.Failed());
    in.ReadFloat();
    EXPECT_TRUE(in.Failed());

    // A tag name over 100 bytes is no tag: 0, and the cursor stays.
    ChunkBytes longTag;
    longTag.Tag(std::string(101, 'a')).Trailer();
    ChunkStream tag(longTag.Data(), longTag.Data() + longTag.Size());
    EXPECT_EQ(tag.ReadChunkHash(), 0u);
    EXPECT_EQ(tag.Cursor(), longTag.Data());

    // 600 characters keep 511 and the cursor passes all 600, so the next element is read in step.
    ChunkBytes longString;
    // The 42 shows where the cursor stopped: had it passed only the 511 kept characters, the float
    // would be made of leftover letters.
    longString.Str(std::string(600, 'x')).F(42.0f);
    ChunkStream text(longString.Data(), longString.Data() + longString.Size());
    EXPECT_EQ(text.ReadString().GetLength(), 511u);
    EXPECT_EQ(text.ReadFloat(), 42.0f);
    EXPECT_FALSE(text.Failed());

    // A stored length that runs past the end fails without moving.
    ChunkBytes cut;
    cut.U32(50).Str("abc");
    ChunkStream short_(cut.Data(), cut.Data() + cut.Size());
    EXPECT_TRUE(short_.ReadString().IsEmpty());
    EXPECT_TRUE(short_.Failed());

    ChunkBytes colour;
    colour.Fs({255, 51, 0});
    ChunkStream c(colour.Data(), colour.Data() + colour.Size());
    EXPECT_EQ(c.ReadColour3(), _Vector3<float>(1.0f, 0.2f, 0.0f));

    // Counts must be finite, non-negative and fit in the bytes left.
    struct Case
    {
        float count;
        bool ok;
    };
    // Eight floats follow the count, 32 bytes. At 16 bytes an element, 2.9 is cut to 2 and fits
    // exactly, while 3 would need 48. The 5e9 lies beyond the 32-bit range.
    for (const Case& k : {Case{2.9f, true}, Case{3.0f, false}, Case{-1.0f, false},
                          Case{std::numeric_limits<float>::quiet_NaN(), false},
                          Case{std::numeric_limits<float>::infinity(), false}, Case{5e9f, false}})
    {
        ChunkBytes b;
        b.F(k.count).Fs({0, 0, 0, 0, 0, 0, 0, 0});
        ChunkStream s(b.Data(), b.Data() + b.Size());
        const uint32_t n = s.ReadCount(16);
        EXPECT_EQ(!s.Failed(), k.ok) << k.count;
        if (k.ok)
        {
            EXPECT_EQ(n, 2u);
        }
    }
}

TEST(BinModelFile, LoadsOrRefusesByTable)
{
    struct Case
    {
        const char* what;
        ChunkBytes bytes;
        bool loads;
        size_t meshes;
    };
    // A complete chunk of three vertices without a "Name", so that the cases can place it where
    // they need it.
    ChunkBytes verts;
    verts.Tag("verts").F(3).F(0).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
    std::vector<Case> cases;
    cases.push_back({"trailer only", ChunkBytes().Trailer(), true, 0});
    cases.push_back({"marker only", ChunkBytes().Tag("CorvaneMesh").Trailer(), true, 0});
    // Neither the marker nor a version is required; a wrong version is refused, a missing one is
    // not.
    cases.push_back({"no version", ChunkBytes().Tag("Name").Str("a").Trailer(), true, 1});
    cases.push_back({"version 2.0", ChunkBytes().Tag("Version").F(2.0f).Trailer(), false, 0});
    cases.push_back({"empty tag", ChunkBytes().Tag("").Trailer(), false, 0});
    cases.push_back({"unknown tag", ChunkBytes().Tag("Name").Str("a").Tag("vertz").Trailer(), false, 0});
    // A count of 0 is valid too: the mesh exists with no vertices and no triangles.
    cases.push_back({"tag in capitals", ChunkBytes().Tag("NAME").Str("a").Tag("VERTS").F(0).F(0).Trailer(), true, 1});
    cases.push_back({"skin chunk", ChunkBytes().Tag("Name").Str("a").Tag("SKINMODIFIER").U32(0).Trailer(), false, 0});
    cases.push_back({"bones chunk", ChunkBytes().Tag("Name").Str("a").Tag("BONES").F(0).Trailer(), false, 0});
    cases.push_back({"verts before Name", ChunkBytes().Append(verts).Trailer(), false, 0});
    cases.push_back({"material before Name", ChunkBytes().Tag("speclevel").F(5).Trailer(), false, 0});
    cases.push_back({"verts cut short", ChunkBytes().Tag("Name").Str("a").Tag("verts").F(3).F(0).Vertex(0, 0, 0).Trailer(),
                     false, 0});
    cases.push_back({"65,537 vertices", ChunkBytes().Tag("Name").Str("a").Tag("verts").F(65537).F(0).Trailer(), false, 0});
    cases.push_back({"negative count", ChunkBytes().Tag("Name").Str("a").Tag("faces").F(-1).Trailer(), false, 0});
    cases.push_back({"NaN position",
                     ChunkBytes().Tag("Name").Str("a").Tag("verts").F(1).F(0).Vertex(std::nanf(""), 0, 0).Trailer(),
                     false, 0});
    cases.push_back({"far position", ChunkBytes().Tag("Name").Str("a").Tag("verts").F(1).F(0).Vertex(0, 2e6f, 0).Trailer(),
                     false, 0});
    // The appended chunks serve as record bytes: each is 18 bytes of tag and floats plus 3 * 48,
    // so the two give 324 where 6 records need 288. The count fits, and the refusal comes from 6
    // differing from 3.
    cases.push_back({"second verts of another size",
                     ChunkBytes().Tag("Name").Str("a").Append(verts).Tag("verts").F(6).F(0).Append(verts).Append(verts).Trailer(),
                     false, 0});
    cases.push_back({"matrix not finite",
                     ChunkBytes().Tag("Name").Str("a").Tag("matrix0").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, INFINITY, 0}).Trailer(),
                     false, 0});
    cases.push_back({"string past the end", ChunkBytes().Tag("Name").U32(1000).Trailer(), false, 0});
    for (const Case& c : cases)
    {
        SmartPtr<BinModelFile> model = Load(c.bytes);
        EXPECT_EQ(bool(model), c.loads) << c.what;
        if (model)
        {
            EXPECT_EQ(model->m_meshes.size(), c.meshes) << c.what;
        }
    }
}

TEST(BinModelFile, ARecordListCutShortFailsTheLoad)
{
    ChunkBytes head;
    head.Tag("Name").Str("mesh").Tag("diffusetex").Str("rock").Tag("specular").Fs({1, 2, 3});
    ChunkBytes verts;
    verts.Tag("verts").F(3).F(0).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
    ChunkBytes whole = ChunkBytes(head).Append(verts);
    whole.Tag("matrix0").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // The uncut file must load, or the refusals below would prove nothing about the cut.
    ASSERT_TRUE(Load(ChunkBytes(whole).Trailer()));
    // Each cut inside the records, with a trailer after it, leaves a count the bytes cannot hold.
    const size_t recordsStart = head.Size() + 10 + 8;
    // The records start after the tag (4 + 5 + 1 bytes) and two floats (8). Three records of 48
    // bytes give 144 cuts, from no record byte at all to one short of the full list.
    for (size_t cut = recordsStart; cut < head.Size() + verts.Size(); ++cut)
    {
        std::vector<uint8_t> bytes(whole.Bytes().begin(), whole.Bytes().begin() + cut);
        bytes.insert(bytes.end(), 4, 0);
        EXPECT_FALSE(BinModelFile::LoadBinModelFileFromMemory("cut", bytes.data(), static_cast<uint32_t>(bytes.size())))
            << "cut at " << cut;
    }
    // Any cut at all, without a trailer, must not read past the end (the sanitizer build checks).
    for (size_t cut = 0; cut < whole.Size(); ++cut)
        BinModelFile::LoadBinModelFileFromMemory("cut", whole.Data(), static_cast<uint32_t>(cut));
}

TEST(BinModelFile, MaterialChunksAndVertexRecords)
{
    ChunkBytes b;
    // This count is a raw integer that the loader skips; two meshes result because two "Name"
    // chunks follow.
    b.Tag("CorvaneMesh").Tag("Version").F(1.0f).Tag("MeshCount").U32(2);
    b.Tag("Name").Str("first").Tag("Parent").Str("p").Tag("Matcount").F(1).Tag("matname").Str("x");
    b.Tag("diffusetex").Str("none").Tag("reflectlevel").F(20).Tag("ambientlevel").F(50).Tag("speclevel").F(80);
    b.Tag("glosslevel").F(3000).Tag("opacitylevel").F(75).Tag("selfilluminationlevel").F(50).Tag("alpha").F(1);
    b.Tag("twosided").F(1).Tag("specular").Fs({255, 0, 0}).Tag("diffuse").Fs({0, 255, 0}).Tag("ambient").Fs({0, 0, 255});
    // The block has to come before the vertices, since the loader looks at the second texture name
    // while reading each alpha. The faces chunk after it is found only if the stream moved past
    // exactly the block's length.
    b.Tag("PlinthMat").F(1).Str("s_SecondDiffuseTex").Str("detail").Str("MatEnd");
    b.Tag("faces").F(1).Fs({0, 1, 2, 0});
    // Alpha below 1 with a second diffuse texture named: no vertex alpha.
    b.Tag("verts").F(3).F(0).Vertex(1, 2, 3, 0.5f, 0.25f, 0.25f).Vertex(-1, 0, 0).Vertex(0, 5, -2);
    // Nine axis values, then the translation. A point (x, y, z) goes to (10 - y, 20 + x, 30 + z),
    // a quarter turn about z and a shift.
    b.Tag("matrix0").Fs({0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30});
    b.Tag("Name").Str("second").Tag("diffusetex").Str("NONE");
    b.Tag("verts").F(3).F(0).Vertex(0, 0, 0, 0.5f).Vertex(1, 0, 0).Vertex(0, 1, 0);
    SmartPtr<BinModelFile> model = Load(b.Trailer());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->m_meshes.size(), 2u);
    const Mesh& first = *model->m_meshes[0];
    EXPECT_STREQ(first.m_name._GetPtr(), "first");
    const Plinth::RendererMaterial& m = first.m_material;
    EXPECT_TRUE(m.m_diffuseTextureName.IsEmpty());
    EXPECT_FLOAT_EQ(m.m_reflectLevel, 0.2f);
    EXPECT_FLOAT_EQ(m.m_ambientScale, 0.5f);
    EXPECT_FLOAT_EQ(m.m_specularScale, 0.8f);
    EXPECT_FLOAT_EQ(m.m_specularPower, 30.0f);
    EXPECT_FLOAT_EQ(m.m_alpha, 0.75f);
    EXPECT_FLOAT_EQ(m.m_selfIllumination, 0.5f); // static files divide by 100
    EXPECT_TRUE(m.m_useTextureAlpha);
    EXPECT_TRUE(m.m_twoSided);
    EXPECT_EQ(m.m_specularColour, _Vector3<float>(1, 0, 0));
    EXPECT_EQ(m.m_diffuseColour, _Vector3<float>(0, 1, 0));
    EXPECT_EQ(m.m_ambientColour, _Vector3<float>(0, 0, 1));
    EXPECT_FALSE(m.m_useVertexAlpha);
    ASSERT_EQ(first.m_vertices.size(), 3u);
    EXPECT_FLOAT_EQ(first.m_vertices[0].v, 0.75f); // stored as 1 - v
    EXPECT_FLOAT_EQ(first.m_vertices[0].a, 0.5f);
    EXPECT_EQ(first.m_localBounds.m_localMin, _Vector3<float>(-1, 0, -2));
    EXPECT_EQ(first.m_localBounds.m_localMax, _Vector3<float>(1, 5, 3));
    EXPECT_EQ(first.m_sceneBounds.m_localMax, _Vector3<float>(1, 5, 3));
    EXPECT_EQ(first.m_matrix.m[12], 10.0f);
    EXPECT_EQ(first.m_matrix.m[15], 1.0f);
    EXPECT_EQ(first.m_matrix.m[3], 0.0f);

    const Mesh& second = *model->m_meshes[1];
    EXPECT_STREQ(second.m_material.m_diffuseTextureName._GetPtr(), "NONE"); // the comparison is exact
    EXPECT_TRUE(second.m_material.m_useVertexAlpha);

    // Baking the matrix: once, normals rotated without translation and renormalised.
    model->TranslateVertsBySceneMatrix();
    // A second turn and shift would give other positions, so the checks below also show that this
    // call changes nothing.
    model->TranslateVertsBySceneMatrix();
    EXPECT_EQ(first.m_vertices[0].position, _Vector3<float>(-2 + 10, 1 + 20, 3 + 30));
    EXPECT_EQ(first.m_vertices[0].normal, _Vector3<float>(0, 0, 1));
    // The moved x is 10 - y, and y reaches 5, so the least x is 5.
    EXPECT_EQ(first.m_sceneBounds.m_localMin.x, 5.0f);
    EXPECT_EQ(first.m_localBounds.m_localMin.x, -1.0f); // the local bounds stay as read
}

TEST(BinModelFile, FaceListsHoldTheSameTrianglesSortedAlongEachDirection)
{
    // Seven vertices: two triangles, the seventh never drawn.
    SmartPtr<BinModelFile> seven = Load(MeshFile({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {9, 9, 9}}));
    ASSERT_TRUE(seven);
    for (const auto& list : seven->m_meshes[0]->m_sortedFaces.m_faces)
        EXPECT_EQ(list.size(), 2u);
    // Along (1, 1, 1) the far triangle comes first; along (-1, -1, -1) it comes last.
    EXPECT_EQ(seven->m_meshes[0]->m_sortedFaces.m_faces[0][0].index[0], 3);
    EXPECT_EQ(seven->m_meshes[0]->m_sortedFaces.m_faces[7][0].index[0], 0);

    std::vector<std::array<float, 3>> corners;
    for (int k = 0; k < 60; ++k)
    {
        const float x = float((k * 37) % 11) - 5.0f, y = float((k * 13) % 7) - 3.0f, z = float(k % 5);
        corners.push_back({x, y, z});
        corners.push_back({x + 1, y, z});
        // For k divisible by 3 the third corner equals the first, which makes triangles without
        // area; they must be sorted like the others.
        corners.push_back({x, y + (k % 3 == 0 ? 0.0f : 1.0f), z}); // many equal projections
    }
    SmartPtr<BinModelFile> model = Load(MeshFile(corners));
    ASSERT_TRUE(model);
    Mesh& mesh = *model->m_meshes[0];
    const auto before = mesh.m_sortedFaces.m_faces;
    // A copy of the centroids, taken before the lists are built again, for the comparison at the
    // end.
    const auto centroids = mesh.m_sortedFaces.m_centroids;
    model->CreateSortedFaceList();
    for (int d = 0; d < 8; ++d)
    {
        EXPECT_EQ(mesh.m_sortedFaces.m_faces[d], before[d]) << "repeatable, list " << d;
        const _Vector3<float>& dir = Plinth::Renderer::g_sortAxisDirections[d];
        // The first index is a different multiple of 3 for each triangle, so it serves as the
        // triangle's identity. 60 entries and 60 distinct ones together mean that no triangle was
        // lost or repeated.
        std::multiset<int> triangles;
        float previous = INFINITY;
        for (const auto& t : mesh.m_sortedFaces.m_faces[d])
        {
            triangles.insert(t.index[0]);
            // The corners are added in the same order and scaled by the same factor as in the
            // sorting code, so the projections can be compared without a tolerance.
            const _Vector3<float> c =
                (mesh.m_vertices[t.index[0]].position + mesh.m_vertices[t.index[1]].position + mesh.m_vertices[t.index[2]].position) *
                (1.0f / 3.0f);
            const float p = c.Dot(dir);
            EXPECT_LE(p, previous) << "list " << d;
            previous = p;
        }
        EXPECT_EQ(triangles.size(), 60u);
        EXPECT_EQ(std::set<int>(triangles.begin(), triangles.end()).size(), 60u);
    }
    EXPECT_EQ(mesh.m_sortedFaces.m_centroids.size(), centroids.size());
    // Centroid k belongs to triangle k of list 0, so triangles with different centroids changing
    // places in that list would show up here.
    for (size_t k = 0; k < centroids.size(); ++k)
        EXPECT_EQ(mesh.m_sortedFaces.m_centroids[k], centroids[k]);
}
} // namespace
