/*
 * Builds skinned-model chunk files in memory, loads them through the same parser that reads
 * bundles from disk, and checks the prepared meshes, bones and batches. Small builders append
 * tags, counts and values to a byte buffer, and the load helper turns that buffer into a model, or
 * null when it is refused. The tests then follow the data through the loader's stages: chunk
 * checks, bones for rigid meshes, influence reduction, palette batches, vertex merging and bone
 * order. Bone numbers in the skin chunk count the scene root as 0, so the first bone written to a
 * file is number 1. After loading, an influence holds a position in its batch's palette instead,
 * and must be looked up there to get the bone back.
 */
#include "engine/render/skin_model_file.h"

#include "engine/render/model_test_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace
{
using Plinth::SkinModelFile;
using Plinth::SmartPtr;
using Plinth::Testing::ChunkBytes;
using Mesh = SkinModelFile::SkinModelFileMesh;
using Vertex = Mesh::SkinModelVertex;

// Null means the file was refused. The default of 24 is the bone limit for a batch; tests about
// batching pass a smaller one to force splits.
SmartPtr<SkinModelFile> Load(const ChunkBytes& bytes, bool optimise = true, int maxBones = 24)
{
    return SkinModelFile::LoadSkinModelFileFromMemory("test.skinmodel", bytes.Data(), bytes.Size(), optimise, maxBones);
}

ChunkBytes& Identity43(ChunkBytes& b)
{
    // Twelve values for a 4x4 matrix: three axes of three floats, then the translation. The last
    // three land in m[12] to m[14] once loaded.
    return b.Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
}

// A "BONES" chunk of (name, parent) pairs with identity matrices.
ChunkBytes Bones(const std::vector<std::pair<std::string, std::string>>& bones)
{
    ChunkBytes b;
    // This count is written as a float, as is the one for verts, while the skin chunk's counts are
    // integers. Mixing the two up would make the reader see a wildly different number.
    b.Tag("BONES").F(float(bones.size()));
    for (const auto& [name, parent] : bones)
    {
        b.Str(name).Str(parent);
        Identity43(b);
        Identity43(b);
    }
    return b;
}

// A mesh of `triangles` triangles spread along x, each vertex with the influences given by `skin`.
ChunkBytes SkinnedMesh(const std::string& name, int triangles,
                       const std::function<std::vector<std::pair<uint32_t, float>>(int)>& skin)
{
    ChunkBytes b;
    // Each triangle writes its own three vertices. Triangle t has x values t, t + 0.5 and t, so
    // cutting x to a whole number gives the triangle back; the batch test relies on this.
    b.Tag("Name").Str(name).Tag("verts").F(float(3 * triangles)).F(0);
    for (int t = 0; t < triangles; ++t)
        b.Vertex(float(t), 0, 0).Vertex(float(t) + 0.5f, 0, 0).Vertex(float(t), 0.5f, 0);
    // With no skin function the chunk is left out altogether, which makes the mesh rigid: the
    // loader then gives it a bone of its own.
    if (skin)
    {
        b.Tag("SKINMODIFIER").U32(uint32_t(3 * triangles));
        for (int v = 0; v < 3 * triangles; ++v)
        {
            const auto influences = skin(v);
            b.U32(uint32_t(influences.size()));
            for (const auto& [bone, weight] : influences)
                b.U32(bone).F(weight);
        }
    }
    return b;
}

TEST(SkinModelFile, LoadsOrRefusesByTable)
{
    const ChunkBytes mesh = SkinnedMesh("m", 1, [](int) { return std::vector<std::pair<uint32_t, float>>{{1, 1.0f}}; });
    const ChunkBytes bones = Bones({{"a", "-sceneroot-"}});
    struct Case
    {
        const char* what;
        ChunkBytes bytes;
        bool loads;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", ChunkBytes().Tag("Version").F(2.0f).Append(mesh).Append(bones).Trailer(), true});
    cases.push_back({"version 1.0", ChunkBytes().Tag("Version").F(1.0f).Append(mesh).Trailer(), false});
    cases.push_back({"bones before Name", ChunkBytes().Append(bones).Append(mesh).Trailer(), false});
    cases.push_back({"skin before Name", ChunkBytes().Tag("SKINMODIFIER").U32(0).Append(mesh).Trailer(), false});
    // The mesh has three vertices and the skin chunk lists four, each with no influences.
    cases.push_back({"skin count unlike verts",
                     ChunkBytes().Append(mesh).Tag("SKINMODIFIER").U32(4).U32(0).U32(0).U32(0).U32(0).Trailer(), false});
    // The two counts must agree whichever chunk comes first. Here the skin lists one vertex and
    // verts brings three; the next case keeps the order but has three of each, and loads.
    cases.push_back({"verts count unlike skin",
                     ChunkBytes().Tag("Name").Str("m").Tag("SKINMODIFIER").U32(1).U32(0).Tag("verts").F(3).F(0)
                         .Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0).Trailer(),
                     false});
    cases.push_back({"skin before verts, equal counts",
                     ChunkBytes().Tag("Name").Str("m").Tag("SKINMODIFIER").U32(3).U32(0).U32(0).U32(0).Tag("verts").F(3).F(0)
                         .Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0).Trailer(),
                     true});
    cases.push_back({"influences past the end", ChunkBytes().Tag("Name").Str("m").Tag("SKINMODIFIER").U32(1).U32(1000).Trailer(), false});
    // All 257 influences are really present, so it is the limit of 256 that refuses this file and
    // not a lack of data.
    cases.push_back({"too many influences",
                     [] {
                         ChunkBytes b;
                         b.Tag("Name").Str("m").Tag("SKINMODIFIER").U32(1).U32(257);
                         for (int i = 0; i < 257; ++i)
                             b.U32(0).F(0.1f);
                         return b.Trailer();
                     }(),
                     false});
    cases.push_back({"65,537 skinned vertices", ChunkBytes().Tag("Name").Str("m").Tag("SKINMODIFIER").U32(65537).Trailer(), false});
    cases.push_back({"bones cut short", ChunkBytes().Append(mesh).Tag("BONES").F(2).Str("a").Str("b").Trailer(), false});
    cases.push_back({"misspelt tag", ChunkBytes().Append(mesh).Tag("BONEZ").F(0).Trailer(), false});
    // 0.6 has to become one face, which takes the four values after it. Cut down to 0, the count
    // would leave those values standing where the next tag is expected.
    cases.push_back({"faces rounds its count", ChunkBytes().Tag("Name").Str("m").Tag("faces").F(0.6f).Fs({0, 1, 2, 0}).Trailer(), true});
    std::vector<std::pair<std::string, std::string>> many;
    // 4,095 bones plus the scene root make exactly c_maxBones. The mesh is skinned, so it adds no
    // bone for itself; one more name tips the total over.
    for (int i = 0; i < 4095; ++i)
        many.push_back({"b" + std::to_string(i), "-sceneroot-"});
    cases.push_back({"4,096 bones with the scene root", ChunkBytes().Append(mesh).Append(Bones(many)).Trailer(), true});
    many.push_back({"one more", "-sceneroot-"});
    cases.push_back({"4,097 bones", ChunkBytes().Append(mesh).Append(Bones(many)).Trailer(), false});
    for (const Case& c : cases)
        EXPECT_EQ(bool(Load(c.bytes)), c.loads) << c.what;
}

TEST(SkinModelFile, RigidMeshesGetABoneEachAndSelfIlluminationStaysUndivided)
{
    ChunkBytes b;
    // The level follows the first mesh and precedes the second mesh's Name, so it belongs to
    // "hull".
    b.Append(SkinnedMesh("hull", 2, nullptr)).Tag("selfilluminationlevel").F(50);
    b.Append(SkinnedMesh("mast", 1, nullptr));
    SmartPtr<SkinModelFile> model = Load(b.Trailer());
    ASSERT_TRUE(model);
    EXPECT_FLOAT_EQ(model->m_meshes[0]->m_material.m_selfIllumination, 50.0f);
    ASSERT_EQ(model->m_bones.size(), 3u);
    EXPECT_STREQ(model->m_bones[0].m_name._GetPtr(), "-sceneroot-");
    EXPECT_STREQ(model->m_bones[1].m_name._GetPtr(), "hull");
    EXPECT_STREQ(model->m_bones[2].m_name._GetPtr(), "mast");
    EXPECT_STREQ(model->m_bones[2].m_parentName._GetPtr(), "-sceneroot-");
    EXPECT_EQ(model->m_bones[2].m_parentIndex, 0);
    EXPECT_EQ(model->m_boneOrder, (std::vector<uint32_t>{0, 1, 2}));
    for (size_t m = 0; m < 2; ++m)
    {
        const Mesh& mesh = *model->m_meshes[m];
        ASSERT_EQ(mesh.m_batches.size(), 1u);
        // The palette holds the mesh's own bone, 1 for "hull" and 2 for "mast", while the vertices
        // below refer to it as position 0.
        EXPECT_EQ(mesh.m_batches[0]->m_palette, std::vector<uint32_t>{uint32_t(m + 1)});
        for (const Vertex& v : mesh.m_vertices)
        {
            ASSERT_EQ(v.m_influences.size(), 1u);
            EXPECT_EQ(v.m_influences[0].m_bone, 0u); // palette position 0
            EXPECT_EQ(v.m_influences[0].m_weight, 1.0f);
        }
    }
}

TEST(SkinModelFile, InfluenceReductionSharesTheDroppedWeight)
{
    struct Case
    {
        std::vector<float> weights;
        int max;
        std::vector<float> expected;
        std::vector<uint32_t> bones;
    };
    // In the first case the last 0.1 goes, and a quarter of it, 0.025, is added to each of the
    // four left: 0.425, 0.325, 0.125, 0.125. Then the last 0.125 goes and each of the three left
    // gains a third of it, giving about 0.467, 0.367 and 0.167, which still add up to 1. A vertex
    // with no influences ends up wholly on bone 0.
    const Case cases[] = {
        {{0.4f, 0.3f, 0.1f, 0.1f, 0.1f}, 3, {0.4f + 0.025f + 0.125f / 3, 0.3f + 0.025f + 0.125f / 3, 0.125f + 0.125f / 3}, {0, 1, 2}},
        {{0.5f, 0.5f}, 0, {1.0f}, {0}}, // a max of 0 counts as 1, and the last of equal weights goes first
        {{0.2f, 0.8f}, 3, {0.2f, 0.8f}, {0, 1}},
        {{}, 3, {1.0f}, {0}},
    };
    for (const Case& c : cases)
    {
        Vertex v;
        for (size_t i = 0; i < c.weights.size(); ++i)
            v.m_influences.push_back({c.weights[i], uint32_t(i)});
        v.ReduceBoneCountToMax(c.max);
        ASSERT_EQ(v.m_influences.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR(v.m_influences[i].m_weight, c.expected[i], 1e-6f);
            EXPECT_EQ(v.m_influences[i].m_bone, c.bones[i]);
        }
    }
}

TEST(SkinModelFile, BatchesKeepEachPaletteWithinTheLimit)
{
    // Twelve bones, each triangle on its own bone plus its neighbour's.
    std::vector<std::pair<std::string, std::string>> bones;
    for (int i = 0; i < 12; ++i)
        bones.push_back({"b" + std::to_string(i), i == 0 ? "-sceneroot-" : "b" + std::to_string(i - 1)});
    // Vertices 3t to 3t + 2 share triangle t's two bones. The 1 skips the scene root, and the
    // remainder wraps: triangle 11 uses bones 12 and 1.
    auto skin = [](int v) {
        const uint32_t t = uint32_t(v / 3);
        return std::vector<std::pair<uint32_t, float>>{{1 + t % 12, 0.75f}, {1 + (t + 1) % 12, 0.25f}};
    };
    ChunkBytes b;
    b.Append(SkinnedMesh("m", 24, skin)).Append(Bones(bones));
    for (bool optimise : {true, false})
    {
        // The trailer goes on a copy, so the second pass starts from the same bytes.
        SmartPtr<SkinModelFile> model = Load(ChunkBytes(b).Trailer(), optimise, 9);
        ASSERT_TRUE(model);
        const Mesh& mesh = *model->m_meshes[0];
        // Twelve bones cannot fit in one palette of nine.
        EXPECT_GE(mesh.m_batches.size(), 2u);
        std::set<uint32_t> used;
        uint32_t indices = 0;
        for (const auto* batch : mesh.m_batches)
        {
            EXPECT_LE(batch->m_palette.size(), 9u);
            // Batches must lie end to end in the index list, with no gap or overlap; the running
            // total reaches 72, three for each of the 24 triangles.
            EXPECT_EQ(batch->m_first, indices);
            indices += batch->m_count;
            for (uint32_t i = batch->m_first; i < batch->m_first + batch->m_count; ++i)
            {
                const Vertex& v = mesh.m_vertices[mesh.m_indices[i]];
                ASSERT_EQ(v.m_influences.size(), 2u);
                for (const auto& influence : v.m_influences)
                {
                    ASSERT_LT(influence.m_bone, batch->m_palette.size());
                    used.insert(batch->m_palette[influence.m_bone]);
                }
                // The heavier influence names the triangle's own bone: the palette maps back.
                const uint32_t t = uint32_t(v.m_position.x);
                EXPECT_EQ(batch->m_palette[v.m_influences[0].m_bone], 1 + t % 12);
            }
        }
        EXPECT_EQ(indices, 72u);
        EXPECT_EQ(used.size(), 12u);
        EXPECT_EQ(model->m_maxInfluences, 2);
        EXPECT_EQ(model->m_boneOrder.size(), 13u);
        // Bone 12 is "b11", whose parent "b10" is bone 11.
        EXPECT_EQ(model->m_bones[12].m_parentIndex, 11);
    }
}

TEST(SkinModelFile, IdenticalVerticesMergeOnlyWhenOptimising)
{
    ChunkBytes b;
    b.Tag("Name").Str("m").Tag("verts").F(6).F(0);
    for (int t = 0; t < 2; ++t)
        b.Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
    SmartPtr<SkinModelFile> merged = Load(ChunkBytes(b).Trailer(), true);
    SmartPtr<SkinModelFile> fast = Load(ChunkBytes(b).Trailer(), false);
    ASSERT_TRUE(merged && fast);
    EXPECT_EQ(merged->m_meshes[0]->m_vertices.size(), 3u);
    // The second triangle repeats the first, so its indices point back at the same three vertices.
    EXPECT_EQ(merged->m_meshes[0]->m_indices, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(fast->m_meshes[0]->m_vertices.size(), 6u);
    EXPECT_EQ(fast->m_meshes[0]->m_indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));

    // Within 0.001 merges; weights must match exactly.
    SkinModelFile::OptimizedVertList list;
    Vertex a;
    a.m_position = _Vector3<float>(2.5f, -1.5f, 0);
    a.m_influences = {{0.5f, 1}};
    Vertex near = a;
    // Only z moves, so both vertices stay in the same x and y cell and do get compared.
    near.m_position.z = 0.0009f;
    Vertex otherWeight = a;
    // As a float this is two steps above 0.5, so it is a different value and the vertex gets a new
    // number.
    otherWeight.m_influences[0].m_weight = 0.5000001f;
    EXPECT_EQ(list.AddVertex(a), 0);
    EXPECT_EQ(list.AddVertex(near), 0);
    EXPECT_EQ(list.AddVertex(otherWeight), 1);
}

TEST(SkinModelFile, BonesRepeatedUnknownParentsAndCyclesAllFindAPlace)
{
    ChunkBytes b;
    // Bone 9 lies past the six bones of this model, and its zero weight does not remove the
    // influence: it still takes a palette entry.
    auto weightOne = [](int) { return std::vector<std::pair<uint32_t, float>>{{1, 1.0f}, {9, 0.0f}}; };
    b.Append(SkinnedMesh("m", 1, weightOne));
    b.Append(Bones({{"a", "-sceneroot-"}, {"orphan", "nobody"}, {"x", "y"}, {"y", "x"}, {"child", "x"}}));
    // "a" again, with a translation in its skinning matrix.
    b.Tag("BONES").F(1).Str("a").Str("ignored");
    Identity43(b);
    // The second matrix of a bone is its skinning matrix, here moved by 5, 6, 7.
    b.Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7});
    SmartPtr<SkinModelFile> model = Load(b.Trailer());
    ASSERT_TRUE(model);
    // Five names plus the scene root: the repeated "a" replaces matrices on bone 1, keeps its
    // first parent and adds no bone.
    ASSERT_EQ(model->m_bones.size(), 6u);
    EXPECT_STREQ(model->m_bones[1].m_parentName._GetPtr(), "-sceneroot-");
    EXPECT_EQ(model->m_bones[1].m_skinningMatrix.m[12], 5.0f);
    EXPECT_EQ(model->m_bones[2].m_parentIndex, 0); // hung from the scene root
    std::set<uint32_t> order(model->m_boneOrder.begin(), model->m_boneOrder.end());
    // Six entries that are also six distinct values mean each bone is placed exactly once, even
    // "x" and "y", which name each other as parent.
    EXPECT_EQ(model->m_boneOrder.size(), 6u);
    EXPECT_EQ(order.size(), 6u);
    // Parents always come before their children in the order.
    std::vector<int> position(6);
    for (size_t k = 0; k < model->m_boneOrder.size(); ++k)
        position[model->m_boneOrder[k]] = int(k);
    // Starts at 1 because the scene root has no parent. The parent index is used directly as a
    // subscript, so it must be valid for each other bone, including one whose cycle was broken.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_LT(position[size_t(model->m_bones[i].m_parentIndex)], position[i]) << i;
    // The bone number 9 names no bone: it becomes the scene root (palette entry of bone 0).
    const Mesh& mesh = *model->m_meshes[0];
    const auto& palette = mesh.m_batches[0]->m_palette;
    EXPECT_EQ(palette[mesh.m_vertices[0].m_influences[1].m_bone], 0u);
}
} // namespace
