/*
 * Keeps one clipper tree per UV mesh id and hands the same record back on later requests. Each
 * record creates its memory pool first, builds its tree on allocators drawing from it, then fills
 * the tree from the mesh. The cache owns its records through raw pointers, so clearing or
 * destroying it deletes them.
 */
#include "engine/render/uv_list_cache.h"

#include "engine/render/texture.h"

namespace Plinth
{

namespace
{

StlPoolAllocatorStructs::SharedData* NewSharedPool()
{
    StlPoolAllocatorStructs::SharedData* pool = new StlPoolAllocatorStructs::SharedData(512u, true);
    // The record's own reference; the tree's allocators add theirs.
    pool->AddRef();
    return pool;
}

} // namespace

UVList_CacheData::UVList_CacheData(const UVMesh& mesh)
    : m_pool(NewSharedPool()),
      m_tree(StlPoolAllocator<_Vector2<float>, 512u>(m_pool), StlPoolAllocator<unsigned short, 512u>(m_pool),
             StlPoolAllocator<std::pair<const _Vector2<float>, unsigned short>, 512u>(m_pool))
{
    // Subscribed before Init, so an event raised while the tree is being filled already has its
    // handler.
    m_tree.GetVerticesChangedEvent().Add(
        Delegate<void(const ClipperTree&)>(this, &UVList_CacheData::vertsChanged));
    m_tree.Init(mesh.m_meshIndices, mesh.m_meshPoints, mesh.m_meshSplitCount);
}

UVList_CacheData::~UVList_CacheData()
{
    // The tree still holds references, so the pool goes only when the tree's allocators do.
    m_pool->DropRef();
}

void UVList_CacheData::vertsChanged(const ClipperTree&) {}

UVList_Cache& UVList_Cache::GetInstance()
{
    static UVList_Cache s_instance;
    return s_instance;
}

UVList_Cache::~UVList_Cache()
{
    ClearCachedData();
}

UVList_CacheData* UVList_Cache::GetCachedUVInformation(const UVMesh& mesh)
{
    const uint32_t id = mesh.GetUVMeshId();
    const auto found = m_entries.find(id);
    if (found != m_entries.end())
    {
        return found->second;
    }
    UVList_CacheData* record = new UVList_CacheData(mesh);
    m_entries.emplace(id, record);
    return record;
}

// Pointers and tree references obtained earlier dangle after this; callers must ask for the record
// again.
void UVList_Cache::ClearCachedData()
{
    for (auto& entry : m_entries)
    {
        delete entry.second;
    }
    m_entries.clear();
}

} // namespace Plinth
