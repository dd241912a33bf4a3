#pragma once

#include "engine/core/stl_pool_allocator.h"
#include "engine/render/tri_clipper_tree.h"

#include <cstdint>
#include <map>

namespace Plinth
{
class UVMesh;

// What the renderer keeps for one UV mesh: a clipper tree over the mesh, all of whose storage comes
// from one pool of 512-byte pages, so clip results accumulate without many separate allocations.
class UVList_CacheData
{
public:
    using ClipperTree = UVMeshClipperTree;

    // Reads the mesh's points, indices and split once; later changes to the mesh are not seen.
    explicit UVList_CacheData(const UVMesh& mesh);
    ~UVList_CacheData();

    UVList_CacheData(const UVList_CacheData&) = delete;
    UVList_CacheData& operator=(const UVList_CacheData&) = delete;

    ClipperTree& GetClipperTree() { return m_tree; }

private:
    // The renderer draws from the tree's vertex list as it stands, so growth needs no action here.
    void vertsChanged(const ClipperTree& tree);

    // Held first so that it outlives the tree's allocators; the tree's own references keep it alive
    // while they exist.
    StlPoolAllocatorStructs::SharedData* m_pool;
    ClipperTree m_tree;
};

// The process-wide store of clipper trees, one per UV mesh id, kept until ClearCachedData (the
// texture manager's shutdown) or exit. Render thread only.
class UVList_Cache
{
public:
    static UVList_Cache& GetInstance();

    // The record for the mesh's id, built from the mesh on the first request for that id. Meshes that
    // share an id share a record; a mesh that changes while keeping its id keeps its old tree until
    // ClearCachedData. Never null.
    UVList_CacheData* GetCachedUVInformation(const UVMesh& mesh);
    void ClearCachedData();

    UVList_Cache(const UVList_Cache&) = delete;
    UVList_Cache& operator=(const UVList_Cache&) = delete;

private:
    UVList_Cache() = default;
    ~UVList_Cache();

    std::map<uint32_t, UVList_CacheData*> m_entries;
};

} // namespace Plinth
