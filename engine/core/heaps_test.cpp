/*
 * Checks the engine's allocators largely by the addresses they hand out, since the distance
 * between two payloads shows rounding, header size and reuse at once. The arena tests fill a small
 * heap until it refuses, then release blocks and look at which address comes back. The LinkedHeap
 * tests also step back from a payload to its header to read size, kind and name. The pool tests
 * take a reference before they allocate, because the count decides when the pages go. Where
 * merging is tested, a live block sits behind the released ones or the page is full, so reuse
 * can't be mistaken for fresh space.
 */
#include "engine/core/free_list.h"
#include "engine/core/linked_heap.h"
#include "engine/core/stack_heap.h"
#include "engine/core/stl_pool_allocator.h"
#include "engine/core/untracked_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

using Plinth::StlPoolAllocator;
using Plinth::StlPoolAllocatorStructs::SharedData;

namespace
{

char* Bytes(void* pointer)
{
    return static_cast<char*>(pointer);
}

// The header sits directly in front of the payload, so stepping back c_headerSize bytes reaches
// it. This holds only for an address where a LinkedHeap payload starts, including the free
// remainder of a split block.
const LinkedHeap::BlockHeader* HeaderOf(void* payload)
{
    return reinterpret_cast<const LinkedHeap::BlockHeader*>(Bytes(payload) - LinkedHeap::c_headerSize);
}

} // namespace

// ---- StackHeap ----

TEST(StackHeap, BumpsByRoundedSizesAndRefusesToReachTheEnd)
{
    StackHeap heap(64);
    char* a = Bytes(heap.Allocate(5));
    char* b = Bytes(heap.Allocate(16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 5 bytes round up to 8, the next multiple of 4, so b starts 8 bytes after a.
    EXPECT_EQ(b - a, 8);
    // 24 bytes used, 40 left: a request that would end exactly at the end is refused, one below is not.
    EXPECT_EQ(heap.Allocate(40), nullptr);
    // 24 + 36 = 60 stays below 64. After that even a single byte rounds up to 4 and would end
    // exactly at 64, so it is refused.
    char* c = Bytes(heap.Allocate(36));
    EXPECT_EQ(c - a, 24);
    EXPECT_EQ(heap.Allocate(1), nullptr);
    // Rounding this size up in 32 bits would wrap to 0, so it must not pass for a tiny request.
    EXPECT_EQ(heap.Allocate(0xFFFFFFFF), nullptr);
}

TEST(StackHeap, HeaderModeWritesHeaderAndGuards)
{
    StackHeap heap(256, false, 4);
    const char* name = "block";
    char* payload = Bytes(heap.Allocate(10, name));
    ASSERT_NE(payload, nullptr);

    // The order in memory is header, guard, payload, guard. The first guard is therefore 4 bytes
    // before the payload, and the second follows the 10 requested bytes rounded up to 12.
    uint32_t guard = 0;
    std::memcpy(&guard, payload - 4, 4);
    EXPECT_EQ(guard, StackHeap::c_guardWord);
    std::memcpy(&guard, payload + 12, 4);
    EXPECT_EQ(guard, StackHeap::c_guardWord);

    StackHeap::Header header{};
    std::memcpy(&header, payload - 4 - sizeof(header), sizeof(header));
    // 16 for the header, 4 for each guard and 12 for the payload make 36: the recorded size covers
    // the whole block, not only what the caller asked for.
    EXPECT_EQ(header.m_totalSize, 16u + 4u + 12u + 4u);
    // This compares pointers, not text, so the header has to keep the caller's own pointer.
    EXPECT_EQ(header.m_name, name);

    // The next block starts right after the trailing guard.
    char* next = Bytes(heap.Allocate(4));
    EXPECT_EQ(next - payload, 12 + 4 + 16 + 4);
}

// ---- FreeList ----

TEST(FreeList, RecyclesReleasedBlocksLastInFirstOut)
{
    // Declared before the list that draws on it, so it is destroyed after that list.
    StackHeap arena(1024);
    FreeList fromHeap(24, &arena);
    FreeList fromGeneralHeap(24);
    for (FreeList* list : {&fromHeap, &fromGeneralHeap})
    {
        void* a = list->Allocate();
        void* b = list->Allocate();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        list->Release(a);
        list->Release(b);
        // A null release must add nothing to the list, or the next Allocate would not return b.
        list->Release(nullptr);
        EXPECT_EQ(list->Allocate(), b);
        EXPECT_EQ(list->Allocate(), a);
        void* c = list->Allocate();
        EXPECT_NE(c, a);
        EXPECT_NE(c, b);
        // All three blocks go back first, so that Clear has something to forget.
        list->Release(a);
        list->Release(b);
        list->Release(c);
        list->Clear();
        // After Clear nothing is recycled: blocks are new.
        void* d = list->Allocate();
        list->Release(d);
    }
}

TEST(FreeList, BlocksSmallerThanALinkStillRecycle)
{
    StackHeap arena(256);
    FreeList list(1, &arena);
    // A released block holds the link to the next free one in its own bytes, so a block size of 1
    // is raised to the size of a pointer.
    EXPECT_EQ(list.GetBlockSize(), sizeof(void*));
    char* a = Bytes(list.Allocate());
    char* b = Bytes(list.Allocate());
    // With a smaller gap, the link written into a would run over into b.
    EXPECT_GE(static_cast<size_t>(b - a), sizeof(void*));
    list.Release(a);
    list.Release(b);
    EXPECT_EQ(list.Allocate(), b);
    EXPECT_EQ(list.Allocate(), a);
}

// ---- LinkedHeap ----

TEST(LinkedHeap, BlocksTakeHeaderPlusRoundedSizeAndTheTailShrinksBack)
{
    LinkedHeap heap(1000);
    char* first = Bytes(heap.Allocate(100, "first"));
    ASSERT_NE(first, nullptr);
    // 32 bytes of header plus 100 of payload.
    EXPECT_EQ(HeaderOf(first)->Size(), 132u);
    EXPECT_EQ(HeaderOf(first)->Kind(), LinkedHeap::c_kindAllocated);
    EXPECT_STREQ(HeaderOf(first)->m_name, "first");

    char* second = Bytes(heap.Allocate(10));
    // Each payload has its own header in front, so the distance between two neighbouring payloads
    // equals the size of the first block.
    EXPECT_EQ(second - first, 132);
    EXPECT_EQ(HeaderOf(second)->Size(), 44u);

    // Releasing the tail in either order hands the arena back to its start.
    heap.Release(first);
    heap.Release(second);
    EXPECT_EQ(heap.Allocate(100), first);
    heap.Release(first);

    // The arena is full when a block would reach its end.
    EXPECT_EQ(heap.Allocate(1000 - 32), nullptr);
    // 964 + 32 = 996 leaves 4 bytes of the arena, too few for another header, so the request after
    // it fails.
    EXPECT_EQ(heap.Allocate(1000 - 32 - 4), first);
    EXPECT_EQ(heap.Allocate(1), nullptr);
}

TEST(LinkedHeap, ReleasedNeighboursCoalesceInAnyOrder)
{
    // Starts sorted because next_permutation stops after the last ordering; from here the loop
    // visits all six.
    std::array<int, 3> order = {0, 1, 2};
    do
    {
        LinkedHeap heap(1000);
        void* head = heap.Allocate(40);
        std::array<void*, 3> middle = {heap.Allocate(40), heap.Allocate(40), heap.Allocate(40)};
        // Head and tail stay allocated around the three middle blocks. Without the tail, the
        // released blocks would go back to the unused top of the arena instead of forming a free
        // block.
        void* tail = heap.Allocate(40);
        ASSERT_NE(tail, nullptr);
        for (int index : order)
        {
            heap.Release(middle[index]);
        }
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        // Each block is 40 + 32 = 72 bytes, so the merged one is 216 and carries a single header.
        EXPECT_EQ(HeaderOf(middle[0])->Size(), 3u * 72u);
        EXPECT_EQ(HeaderOf(middle[0])->Kind(), LinkedHeap::c_kindFree);
        EXPECT_STREQ(HeaderOf(middle[0])->m_name, "unnamed");
        // Only the merged block can hold this, so it comes from the free list, not the top.
        EXPECT_EQ(heap.Allocate(3 * 72 - 32), middle[0]);
        heap.Release(head);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(LinkedHeap, FreeBlocksAreSplitUnlessTheRestIsTooSmall)
{
    LinkedHeap heap(2000);
    void* big = heap.Allocate(200); // 232 bytes
    // A live block behind the big one keeps it from being handed back to the top, which would
    // leave no free block to split.
    void* tail = heap.Allocate(8);
    heap.Release(big);

    char* front = Bytes(heap.Allocate(40)); // takes 72 of 232, the rest stays free
    EXPECT_EQ(front, big);
    EXPECT_EQ(HeaderOf(front)->Size(), 72u);
    // The remainder's header begins where the 72-byte block ends, so its payload lies 72 bytes
    // after this one.
    char* rest = front + 72;
    EXPECT_EQ(HeaderOf(rest)->Kind(), LinkedHeap::c_kindFree);
    EXPECT_EQ(HeaderOf(rest)->Size(), 160u);

    // 160 - (32 + 100) = 28 left over: too little for a block, so the whole block is handed out.
    EXPECT_EQ(heap.Allocate(100), rest);
    EXPECT_EQ(HeaderOf(rest)->Size(), 160u);
    heap.Release(tail);
}

TEST(LinkedHeap, DoubleReleaseAndPinnedBlocksAreIgnored)
{
    LinkedHeap heap(1000);
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(40);
    void* c = heap.Allocate(40);
    heap.Release(b);
    // Linking the block a second time would give b to two callers; the two allocations below check
    // that it comes back only once.
    heap.Release(b);
    heap.Release(nullptr);
    EXPECT_EQ(heap.Allocate(40), b);
    void* fresh = heap.Allocate(40);
    EXPECT_NE(fresh, b);
    // With b in use again, the next block is cut from the top, one 72-byte block after c.
    EXPECT_EQ(Bytes(fresh) - Bytes(c), 72);

    void* pinned = heap.AllocateMemory(16, "pinned", LinkedHeap::c_kindPinned);
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(HeaderOf(pinned)->Kind(), LinkedHeap::c_kindPinned);
    heap.Release(pinned);
    EXPECT_EQ(HeaderOf(pinned)->Kind(), LinkedHeap::c_kindPinned);

    // A caller's kind must not pose as a free block.
    EXPECT_EQ(heap.AllocateMemory(16, "bad", LinkedHeap::c_kindFree), nullptr);
    heap.Release(a);
}

TEST(LinkedHeap, EmptyRequestsStillHoldTheFreeLink)
{
    LinkedHeap heap(1000);
    void* a = heap.Allocate(0);
    void* b = heap.Allocate(0);
    void* c = heap.Allocate(0);
    // An empty request is raised to the size of a pointer, which makes 32 + 8 = 40 bytes a block
    // where pointers take 8.
    EXPECT_EQ(Bytes(b) - Bytes(a), 32 + static_cast<int>(sizeof(void*)));
    heap.Release(a);
    heap.Release(b);
    // This header follows b's payload directly, so a free link too big for that payload would
    // damage it.
    EXPECT_EQ(HeaderOf(c)->Kind(), LinkedHeap::c_kindAllocated);
    // The two merged blocks are one header and this payload: with 8-byte pointers 40 + 40 = 80,
    // less 32 leaves 48.
    EXPECT_EQ(heap.Allocate(2 * sizeof(void*) + 32), a);
}

TEST(LinkedHeap, SizesBeyondTwentyFourBitsAreRefusedNotTruncated)
{
    // The 3 leaves room for rounding. One byte more rounds up by 4 and gives a block of
    // c_maxBlockSize + 1.
    constexpr uint32_t largestPayload = LinkedHeap::c_maxBlockSize - LinkedHeap::c_headerSize - 3;
    // 40 MiB has room for both large blocks, so the two refusals come from the size limit and not
    // from a full arena.
    LinkedHeap heap(40u << 20);
    EXPECT_EQ(heap.Allocate(largestPayload + 1), nullptr);
    EXPECT_EQ(heap.Allocate(0xFFFFFFFF), nullptr);

    void* a = heap.Allocate(largestPayload);
    void* b = heap.Allocate(largestPayload);
    // Keeps a and b from returning to the top when they are released.
    void* c = heap.Allocate(16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(HeaderOf(a)->Size(), largestPayload + 32);

    // Together they would not fit in the size field, so they stay two free blocks.
    heap.Release(a);
    heap.Release(b);
    EXPECT_EQ(HeaderOf(a)->Size(), largestPayload + 32);
    EXPECT_EQ(HeaderOf(b)->Size(), largestPayload + 32);
    EXPECT_EQ(heap.Allocate(largestPayload), a);
    EXPECT_EQ(heap.Allocate(largestPayload), b);

    // Construction has to go through even with this size; the heap then answers requests with
    // null.
    LinkedHeap unmakeable(0xFFFFFFFF);
    EXPECT_EQ(unmakeable.Allocate(8), nullptr);
}

// ---- Pool ----

TEST(StlPool, FixedPoolServesOnePageThenRefuses)
{
    SharedData* pool = new SharedData(256, false);
    // The count starts at zero, so the test needs a reference of its own, and dropping it at the
    // end destroys the pool.
    pool->AddRef();
    EXPECT_EQ(pool->max_size(), 256u);
    EXPECT_EQ(pool->Allocate(300), nullptr);

    std::vector<char*> blocks;
    while (char* block = static_cast<char*>(pool->Allocate(64)))
    {
        // Filling the whole payload would overwrite a neighbour's header if the blocks overlapped.
        std::memset(block, 0xAB, 64);
        blocks.push_back(block);
        // Bounds the loop should the pool never refuse.
        ASSERT_LT(blocks.size(), 10u);
    }
    // 256 bytes: two splits of 64 + 32 header, then the last 64 taken whole.
    EXPECT_EQ(blocks.size(), 3u);
    for (char* block : blocks)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    }
    pool->DropRef();
}

TEST(StlPool, FreedBlocksMergeBackInAnyOrder)
{
    std::array<int, 3> order = {0, 1, 2};
    do
    {
        SharedData* pool = new SharedData(256, false);
        pool->AddRef();
        std::array<void*, 3> blocks = {pool->Allocate(64), pool->Allocate(64), pool->Allocate(64)};
        // 64 + 32 + 64 + 32 + 64 = 256 fills the page, so the later success can only come from
        // freed blocks.
        ASSERT_EQ(pool->Allocate(1), nullptr);
        for (int index : order)
        {
            pool->Free(blocks[index]);
        }
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        // Only a fully merged page can serve the whole page again.
        EXPECT_EQ(pool->Allocate(256), blocks[0]);
        pool->DropRef();
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(StlPool, GrowablePoolAddsPagesSizedForLargeRequests)
{
    SharedData* pool = new SharedData(256, true);
    pool->AddRef();
    EXPECT_EQ(pool->max_size(), 0x7fffffffu);
    // Far more than the 256-byte page size, so this request needs a page made to fit it.
    char* large = static_cast<char*>(pool->Allocate(5000));
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 5000);
    char* small = static_cast<char*>(pool->Allocate(200));
    ASSERT_NE(small, nullptr);
    std::memset(small, 2, 200);
    // Empty requests still get a payload that can carry the free link.
    void* empty = pool->Allocate(0);
    void* empty2 = pool->Allocate(0);
    pool->Free(empty);
    pool->Free(empty2);
    pool->Free(large);
    pool->Free(small);
    // One more than max_size.
    EXPECT_EQ(pool->Allocate(0x80000000u), nullptr);
    pool->DropRef();
}

TEST(StlPool, ContainersShareOnePoolAndReleaseTheirReferences)
{
    SharedData* pool = new SharedData(512, true);
    pool->AddRef();
    {
        using IntAllocator = StlPoolAllocator<int, 512u>;
        std::vector<int, IntAllocator> numbers{IntAllocator(pool)};
        // The map rebinds its allocator to its own node type, so the pool has to carry over into
        // an allocator for another type.
        std::map<int, int, std::less<int>, StlPoolAllocator<std::pair<const int, int>, 512u>> map{
            StlPoolAllocator<std::pair<const int, int>, 512u>(pool)};
        for (int i = 0; i < 2000; ++i)
        {
            numbers.push_back(i);
            // 7 and 1000 share no factor, so 2000 steps reach each of the 1000 keys twice. Erasing
            // the even ones leaves 500 odd keys.
            map[i * 7 % 1000] += i;
        }
        for (int i = 0; i < 1000; i += 2)
        {
            map.erase(i);
        }
        EXPECT_GT(pool->GetRefCount(), 1u);
        EXPECT_EQ(numbers[1999], 1999);
        EXPECT_EQ(map.size(), 500u);
        for (const auto& entry : map)
        {
            EXPECT_EQ(entry.first % 2, 1);
        }
    }
    // The containers are gone by now, and each must have given its references back.
    EXPECT_EQ(pool->GetRefCount(), 1u);
    pool->DropRef(); // the last reference frees the pages and the pool (the leak checker confirms)
}

TEST(StlPool, PoolHeldByValueSurvivesItsContainers)
{
    SharedData pool(256, true);
    // This reference is never dropped: the last drop deletes the pool, and this one lives on the
    // stack.
    pool.AddRef();
    {
        std::vector<unsigned short, StlPoolAllocator<unsigned short, 2u>> indices{
            StlPoolAllocator<unsigned short, 2u>(&pool)};
        // 300 values of 2 bytes take 600 bytes, more than one 256-byte page.
        indices.assign(300, 7);
    }
    EXPECT_EQ(pool.GetRefCount(), 1u);
}

TEST(UntrackedAllocator, BacksStandardContainers)
{
    std::vector<int, Plinth::Internal::UntrackedAllocator<int>> numbers;
    for (int i = 0; i < 1000; ++i)
    {
        numbers.push_back(i);
    }
    EXPECT_EQ(numbers[999], 999);
    // The byte count would overflow size_t, and the expected answer is null, not an exception.
    EXPECT_EQ(Plinth::Internal::UntrackedAllocator<int>().allocate(static_cast<size_t>(-1) / 2), nullptr);
}
