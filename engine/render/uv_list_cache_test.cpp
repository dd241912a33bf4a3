/*
 * Checks the cache through its public interface, using a small mesh whose id and geometry the
 * tests can alter. The tests cover how ids map to records, what a clip adds to a tree, what
 * clearing discards and how repeated positions resolve. The cache is a singleton, so the fixture
 * empties it around each test and ids cannot collide between them.
 */
#include "engine/render/uv_list_cache.h"

#include "engine/render/texture.h"

#include <gtest/gtest.h>

namespace
{

using Plinth::UVList_Cache;
using Plinth::UVList_CacheData;
using Point = _Vector2<float>;

// A unit square made of two triangles that share the diagonal from vertex 0 to vertex 2. The
// members are open, so a test can change the mesh after it was cached.
class TestMesh : public Plinth::UVMesh
{
public:
    explicit TestMesh(uint32_t id) : m_id(id)
    {
        m_meshPoints = {Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)};
        m_meshIndices = {0, 1, 2, 0, 2, 3};
        m_meshSplitCount = 3;
    }
    uint32_t GetUVMeshId() const override { return m_id; }

    uint32_t m_id;
};

// The cache is process-wide: every test starts and ends with it empty.
class UVListCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { UVList_Cache::GetInstance().ClearCachedData(); }
    void TearDown() override { UVList_Cache::GetInstance().ClearCachedData(); }

    // Asks for indices with no clip planes; the tests expect the count to equal the split count
    // the tree was built with.
    static uint32_t RootCount(UVList_CacheData* record)
    {
        uint32_t count = 0;
        record->GetClipperTree().GetIndices(nullptr, 0, count);
        return count;
    }
};

TEST_F(UVListCacheTest, OneRecordPerMeshId)
{
    UVList_Cache& cache = UVList_Cache::GetInstance();
    EXPECT_EQ(&cache, &UVList_Cache::GetInstance());
    TestMesh mesh(7);
    UVList_CacheData* record = cache.GetCachedUVInformation(mesh);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(cache.GetCachedUVInformation(mesh), record);
    EXPECT_EQ(RootCount(record), 3u);
    EXPECT_EQ(record->GetClipperTree().GetVertices().size(), 4u);

    // Another mesh under the same id shares the record, and a mesh that changed but kept its id
    // keeps the tree it was first read into.
    TestMesh twin(7);
    // Would give a root count of 6 if the cache read this mesh; the shared record shows that it
    // does not.
    twin.m_meshSplitCount = 6;
    EXPECT_EQ(cache.GetCachedUVInformation(twin), record);
    mesh.m_meshSplitCount = 0;
    EXPECT_EQ(RootCount(cache.GetCachedUVInformation(mesh)), 3u);

    // A new id is a new key: its record is built from the mesh as it is now.
    mesh.m_id = 8;
    UVList_CacheData* rebuilt = cache.GetCachedUVInformation(mesh);
    EXPECT_NE(rebuilt, record);
    EXPECT_EQ(RootCount(rebuilt), 0u);
    EXPECT_EQ(cache.GetCachedUVInformation(twin), record);
}

TEST_F(UVListCacheTest, RecordsClipAndClearCachedDataStartsOver)
{
    UVList_Cache& cache = UVList_Cache::GetInstance();
    TestMesh mesh(11);
    UVList_CacheData::ClipperTree& tree = cache.GetCachedUVInformation(mesh)->GetClipperTree();
    const UVList_CacheData::ClipperTree::Plane cut(1, 0, 0.5f);
    uint32_t count = 0;
    const auto* half = tree.GetIndices(&cut, 1, count);
    ASSERT_NE(half, nullptr);
    // The cut at x = 0.5 crosses the bottom edge, the shared diagonal and the top edge, so three
    // points join the four corners.
    EXPECT_EQ(tree.GetVertices().size(), 7u);
    EXPECT_EQ(tree.GetIndices(&cut, 1, count), half);

    // Deletes the record, so neither tree nor half may be used from here on.
    cache.ClearCachedData();
    mesh.m_meshPoints = {Point(0, 0), Point(2, 0), Point(0, 2)};
    mesh.m_meshIndices = {0, 1, 2};
    mesh.m_meshSplitCount = 0;
    UVList_CacheData* fresh = cache.GetCachedUVInformation(mesh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetClipperTree().GetVertices().size(), 3u);
    EXPECT_EQ(RootCount(fresh), 0u);
}

TEST_F(UVListCacheTest, DuplicatedPositionsMapToTheLaterIndex)
{
    TestMesh mesh(12);
    mesh.m_meshPoints = {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 0)};
    UVList_CacheData::ClipperTree& tree =
        UVList_Cache::GetInstance().GetCachedUVInformation(mesh)->GetClipperTree();
    uint16_t index = 0;
    // Position (1, 0) sits at indices 1 and 3. The lookup answers 3 and adds no fifth vertex.
    ASSERT_TRUE(tree.AddVertex(Point(1, 0), index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(tree.GetVertices().size(), 4u);
}

} // namespace
