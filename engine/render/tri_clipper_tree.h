#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/micro_buffer.h"
#include "engine/core/stl_pool_allocator.h"
#include "engine/core/vector.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The tolerant point order of the clipper trees' vertex maps: coordinates within 0.00001 count as
// equal, so points produced twice by different clips share one vertex.
template <>
struct std::less<_Vector2<float>>
{
    bool operator()(const _Vector2<float>& a, const _Vector2<float>& b) const
    {
        if (std::fabs(a.x - b.x) > 0.00001f)
        {
            return a.x < b.x;
        }
        if (std::fabs(a.y - b.y) > 0.00001f)
        {
            return a.y < b.y;
        }
        return false;
    }
};

namespace Plinth
{

template <typename TPoint>
struct _Plane;

// A 2D half-plane: a point p lies on its front (inner) side when normal . p - distance >= 0.
template <typename T>
struct _Plane<_Vector2<T>>
{
    T x = 0;
    T y = 0;
    T distance = 0;

    constexpr _Plane() = default;
    constexpr _Plane(T normalX, T normalY, T planeDistance) : x(normalX), y(normalY), distance(planeDistance)
    {
    }
    constexpr _Plane(const _Vector2<T>& normal, T planeDistance)
        : x(normal.x), y(normal.y), distance(planeDistance)
    {
    }

    constexpr _Plane operator-() const { return _Plane(-x, -y, -distance); }

    constexpr T DistanceTo(const _Vector2<T>& point) const { return x * point.x + y * point.y - distance; }

    static bool Equals(const _Plane& a, const _Plane& b, T eps)
    {
        return std::fabs(a.distance - b.distance) <= eps && std::fabs(a.x - b.x) <= eps &&
               std::fabs(a.y - b.y) <= eps;
    }

    // Orders by distance first. The distance tolerance is fixed and finer than `eps`: crop planes of
    // neighbouring sub-rectangles differ mainly in their distance.
    static bool CompareLess(const _Plane& a, const _Plane& b, T eps)
    {
        if (std::fabs(a.distance - b.distance) > T(0.000001))
        {
            return a.distance < b.distance;
        }
        if (std::fabs(a.x - b.x) > eps)
        {
            return a.x < b.x;
        }
        if (std::fabs(a.y - b.y) > eps)
        {
            return a.y < b.y;
        }
        return false;
    }
};

// Hands the tree's vertex to the plane tests as it is.
template <typename TVertex>
struct PassThroughSelector
{
    const TVertex& operator()(const TVertex& vertex) const { return vertex; }
};

// Linear interpolation with the value type's own arithmetic: (1 - t) * a + t * b.
template <typename TValue>
struct OperatorInterpolator
{
    TValue operator()(const TValue& a, const TValue& b, float t) const { return a * (1.0f - t) + b * t; }
};

template <typename T>
struct OperatorInterpolator<_Vector2<T>>
{
    _Vector2<T> operator()(const _Vector2<T>& a, const _Vector2<T>& b, float t) const
    {
        return _Vector2<T>(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t);
    }
};

// Splits one triangle by a plane. The classification keeps a triangle whole unless a vertex lies
// clearly on each side, which guarantees that the lone vertex's distance differs from the other two
// by at least the classification tolerance, so the crossing parameters never divide by zero.
template <typename TVertex, typename TPoint, typename TSelector, typename TInterpolator>
class TriClipper
{
public:
    // `output.Emit(front, p0, p1, p2)` receives each resulting triangle and the side it lies on. The
    // winding of split triangles is not kept: their consumers draw without culling.
    template <typename TOutput>
    void SplitTri(const TVertex& a, const TVertex& b, const TVertex& c, TOutput& output,
                  const _Plane<TPoint>& plane) const
    {
        const TSelector select{};
        const float da = plane.DistanceTo(select(a));
        const float db = plane.DistanceTo(select(b));
        const float dc = plane.DistanceTo(select(c));
        const float onPlane = 0.0000001f;
        if (da > -onPlane && db > -onPlane && dc > -onPlane)
        {
            output.Emit(true, a, b, c);
            return;
        }
        if (da < onPlane && db < onPlane && dc < onPlane)
        {
            output.Emit(false, a, b, c);
            return;
        }

        struct Entry
        {
            float distance;
            const TVertex* vertex;
        };
        Entry sorted[3] = {{da, &a}, {db, &b}, {dc, &c}};
        // Stable insertion sort: equal distances keep the order a, b, c.
        for (int i = 1; i < 3; ++i)
        {
            const Entry moving = sorted[i];
            int j = i;
            while (j > 0 && moving.distance < sorted[j - 1].distance)
            {
                sorted[j] = sorted[j - 1];
                --j;
            }
            sorted[j] = moving;
        }

        const Entry& middle = sorted[1];
        const bool loneIsLowest = middle.distance >= 0.0f;
        const Entry& lone = loneIsLowest ? sorted[0] : sorted[2];
        const Entry& opposite = loneIsLowest ? sorted[2] : sorted[0];
        const bool loneFront = lone.distance >= 0.0f;

        const TVertex& L = *lone.vertex;
        const TVertex& P = *opposite.vertex;
        const TVertex& M = *middle.vertex;
        const TPoint& pl = select(L);
        const TPoint& pp = select(P);
        const TPoint& pm = select(M);
        const float t1 = -opposite.distance / ((pl.x - pp.x) * plane.x + (pl.y - pp.y) * plane.y);
        const float t2 = -middle.distance / ((pl.x - pm.x) * plane.x + (pl.y - pm.y) * plane.y);

        const TInterpolator interpolate{};
        const float onEdge = 0.000001f;
        if (std::fabs(t1) < onEdge)
        {
            const TVertex X = interpolate(M, L, t2);
            output.Emit(loneFront, L, P, X);
            output.Emit(!loneFront, X, P, M);
            return;
        }
        const TVertex Y = interpolate(P, L, t1);
        if (std::fabs(t2) < onEdge)
        {
            output.Emit(loneFront, L, Y, M);
            output.Emit(!loneFront, M, Y, P);
            return;
        }
        const TVertex X = interpolate(M, L, t2);
        output.Emit(loneFront, L, Y, X);
        output.Emit(!loneFront, X, Y, M);
        output.Emit(!loneFront, M, Y, P);
    }
};

// Caches the results of clipping one fixed triangle mesh against sets of half-planes. Every result
// is a node keyed by its sorted plane set; a request starts from the cached node covering the longest
// run of its planes and clips only by the planes still missing, so a repeated request does no
// clipping at all. All results index one shared vertex list that only grows; listeners are told when
// it does. Render thread only.
template <typename TVertex, typename TPoint, typename TIndex, typename TSelector, typename TInterpolator,
          typename TLess, typename TVertexAllocator, typename TIndexAllocator, typename TMapAllocator>
class TriClipperTree
{
public:
    using Plane = _Plane<TPoint>;
    using IndexList = std::vector<TIndex, TIndexAllocator>;
    using VertexList = std::vector<TVertex, TVertexAllocator>;
    using VertexMap = std::map<TVertex, TIndex, TLess, TMapAllocator>;
    using VerticesChangedEvent = DelegateEvent<void(const TriClipperTree&)>;

    // Indices are TIndex-wide, so the vertex list never grows past this many entries.
    static constexpr size_t c_maxVertices = size_t(1) << (8 * sizeof(TIndex));
    // The node slots remember the newest node per plane count up to this count.
    static constexpr unsigned c_slotCount = 8;

    // A sorted set of planes: the key of a node.
    class PlaneGroup
    {
    public:
        void Set(const Plane* planes, unsigned count)
        {
            m_planes.Resize(count, 0);
            for (unsigned i = 0; i < count; ++i)
            {
                m_planes[i] = planes[i];
            }
            _Sort();
        }
        void Set(const Plane& plane, const PlaneGroup& group) { _SetJoined(&plane, group, nullptr); }
        void Set(const PlaneGroup& group, const Plane& plane) { _SetJoined(nullptr, group, &plane); }

        // The first position at which `other`'s planes appear in this group as one run: 0 for an empty
        // `other`, -1 when there is no such run.
        int MatchStart(const PlaneGroup& other) const
        {
            const unsigned count = m_planes.GetCount();
            const unsigned otherCount = other.m_planes.GetCount();
            if (otherCount == 0)
            {
                return 0;
            }
            if (otherCount > count)
            {
                return -1;
            }
            for (unsigned start = 0; start + otherCount <= count; ++start)
            {
                unsigned matched = 0;
                while (matched < otherCount &&
                       Plane::Equals(m_planes[start + matched], other.m_planes[matched], c_planeEpsilon))
                {
                    ++matched;
                }
                if (matched == otherCount)
                {
                    return static_cast<int>(start);
                }
            }
            return -1;
        }

        unsigned GetCount() const { return m_planes.GetCount(); }
        const Plane& operator[](unsigned index) const { return m_planes[index]; }

    private:
        void _SetJoined(const Plane* before, const PlaneGroup& group, const Plane* after)
        {
            const unsigned groupCount = group.m_planes.GetCount();
            MicroBuffer<Plane, 4u> joined;
            joined.Resize(groupCount + 1, 0);
            unsigned next = 0;
            if (before)
            {
                joined[next++] = *before;
            }
            for (unsigned i = 0; i < groupCount; ++i)
            {
                joined[next++] = group.m_planes[i];
            }
            if (after)
            {
                joined[next++] = *after;
            }
            m_planes = std::move(joined);
            _Sort();
        }

        // Insertion sort: groups hold a handful of planes, and the tolerant order is not a strict weak
        // order, which std::sort is not required to survive.
        void _Sort()
        {
            const unsigned count = m_planes.GetCount();
            for (unsigned i = 1; i < count; ++i)
            {
                const Plane moving = m_planes[i];
                unsigned j = i;
                while (j > 0 && Plane::CompareLess(moving, m_planes[j - 1], c_planeEpsilon))
                {
                    m_planes[j] = m_planes[j - 1];
                    --j;
                }
                m_planes[j] = moving;
            }
        }

        MicroBuffer<Plane, 4u> m_planes;
    };

    // One clipped part of the mesh. The leading part of the index list is the part the mesh marked
    // as not fully opaque; clipping keeps that split.
    struct Side
    {
        explicit Side(const TIndexAllocator& allocator) : m_indices(allocator) {}

        IndexList m_indices;
        uint32_t m_leadingCount = 0;
    };

    struct Node : Side
    {
        explicit Node(const TIndexAllocator& allocator) : Side(allocator) {}

        PlaneGroup m_planes;
        Node* m_next = nullptr;
    };

    TriClipperTree(const TVertexAllocator& vertexAllocator, const TIndexAllocator& indexAllocator,
                   const TMapAllocator& mapAllocator)
        : m_indexAllocator(indexAllocator), m_vertices(vertexAllocator), m_vertexMap(TLess(), mapAllocator)
    {
    }
    ~TriClipperTree() { Destroy(); }

    TriClipperTree(const TriClipperTree&) = delete;
    TriClipperTree& operator=(const TriClipperTree&) = delete;

    // Starts over from a mesh: the root node holds the indices unchanged with the given split.
    template <typename TIndexContainer, typename TVertexContainer>
    void Init(const TIndexContainer& indices, const TVertexContainer& vertices, uint32_t split)
    {
        m_building = true;
        m_verticesChanged = true;
        Destroy();

        m_vertices.assign(vertices.begin(), vertices.end());
        m_vertexMap.clear();
        // Indices cannot address vertices past the index range, so those are never shared.
        const size_t mapped = m_vertices.size() < c_maxVertices ? m_vertices.size() : c_maxVertices;
        for (size_t i = 0; i < mapped; ++i)
        {
            m_vertexMap.insert_or_assign(m_vertices[i], static_cast<TIndex>(i));
        }

        Node* root = _NewNode();
        if (root)
        {
            root->m_indices.assign(indices.begin(), indices.end());
            // A split past the end of the list would make callers draw indices that do not exist.
            const size_t indexCount = root->m_indices.size();
            root->m_leadingCount = split < indexCount ? split : static_cast<uint32_t>(indexCount);
            m_nodeListHead = root;
            for (Node*& slot : m_nodeSlots)
            {
                slot = root;
            }
        }

        if (m_verticesChanged)
        {
            m_verticesChanged = false;
            m_verticesChangedEvent.Dispatch(*this);
        }
        m_building = false;
    }

    // The part of the mesh on the front side of every plane, with its leading count in `count`. Null
    // (count 0) only before Init or when the pool cannot hold a new node.
    const Side* GetIndices(const Plane* planes, uint32_t planeCount, uint32_t& count)
    {
        count = 0;
        if (!m_nodeListHead)
        {
            return nullptr;
        }
        PlaneGroup request;
        request.Set(planes, planeCount);

        // The list runs from most planes to fewest and ends with the root, which matches every
        // request, so the first match is the longest cached run (the newest among equals).
        Node* node = m_nodeListHead;
        int matchStart = request.MatchStart(node->m_planes);
        while (matchStart < 0 && node->m_next)
        {
            node = node->m_next;
            matchStart = request.MatchStart(node->m_planes);
        }
        if (matchStart < 0)
        {
            return nullptr;
        }

        const unsigned requestCount = request.GetCount();
        const unsigned matchedCount = node->m_planes.GetCount();
        if (matchedCount < requestCount)
        {
            m_building = true;
            for (int i = matchStart - 1; i >= 0 && node; --i)
            {
                node = _ClipNodeAppend(request[static_cast<unsigned>(i)], node, true);
            }
            for (unsigned i = static_cast<unsigned>(matchStart) + matchedCount; i < requestCount && node; ++i)
            {
                node = _ClipNodeAppend(request[i], node, false);
            }
            if (m_verticesChanged)
            {
                m_verticesChanged = false;
                m_verticesChangedEvent.Dispatch(*this);
            }
            m_building = false;
            if (!node)
            {
                return nullptr;
            }
        }
        count = node->m_leadingCount;
        return node;
    }

    // Frees every node. The vertex list and its map stay until the next Init.
    void Destroy()
    {
        for (Node*& slot : m_nodeSlots)
        {
            slot = nullptr;
        }
        Node* node = m_nodeListHead;
        m_nodeListHead = nullptr;
        NodeAllocator allocator(m_indexAllocator);
        while (node)
        {
            Node* next = node->m_next;
            node->~Node();
            allocator.deallocate(node, 1);
            node = next;
        }
    }

    // The index of the point, adding it when no vertex lies within the tolerance. False when the
    // vertex list is full, so nothing is added and the caller must drop what needed the point.
    bool AddVertex(const TVertex& vertex, TIndex& index)
    {
        const TSelector select{};
        const auto found = m_vertexMap.lower_bound(vertex);
        if (found != m_vertexMap.end())
        {
            const TPoint& key = select(found->first);
            const TPoint& point = select(vertex);
            if (std::fabs(key.x - point.x) <= c_pointEpsilon && std::fabs(key.y - point.y) <= c_pointEpsilon)
            {
                index = found->second;
                return true;
            }
        }
        if (m_vertices.size() >= c_maxVertices)
        {
            return false;
        }
        index = static_cast<TIndex>(m_vertices.size());
        m_vertices.push_back(vertex);
        m_vertexMap.emplace_hint(found, vertex, index);
        if (!m_building)
        {
            m_verticesChangedEvent.Dispatch(*this);
        }
        else
        {
            m_verticesChanged = true;
        }
        return true;
    }

    const VertexList& GetVertices() const { return m_vertices; }
    VerticesChangedEvent& GetVerticesChangedEvent() { return m_verticesChangedEvent; }

private:
    static constexpr float c_planeEpsilon = 0.00001f;
    static constexpr float c_pointEpsilon = 0.00001f;

    using NodeAllocator = typename std::allocator_traits<TIndexAllocator>::template rebind_alloc<Node>;
    using Clipper = TriClipper<TVertex, TPoint, TSelector, TInterpolator>;

    // Where one split sends its triangles.
    struct TriOuput
    {
        Side* m_front;
        Side* m_back;
        TriClipperTree* m_tree;

        void Emit(bool front, const TVertex& p0, const TVertex& p1, const TVertex& p2)
        {
            TIndex i0;
            TIndex i1;
            TIndex i2;
            if (!m_tree->AddVertex(p0, i0) || !m_tree->AddVertex(p1, i1) || !m_tree->AddVertex(p2, i2))
            {
                return;
            }
            IndexList& indices = (front ? m_front : m_back)->m_indices;
            indices.push_back(i0);
            indices.push_back(i1);
            indices.push_back(i2);
        }
    };

    Node* _NewNode()
    {
        NodeAllocator allocator(m_indexAllocator);
        Node* memory = allocator.allocate(1);
        if (!memory)
        {
            return nullptr;
        }
        return ::new (static_cast<void*>(memory)) Node(m_indexAllocator);
    }

    // Splits `node` by the plane into the part in front of it (returned) and the part behind it; both
    // are cached, keyed by the node's planes plus the plane, or plus the negated plane.
    Node* _ClipNodeAppend(const Plane& plane, Node* node, bool left)
    {
        Node* inner = _NewNode();
        Node* outer = _NewNode();
        if (!inner || !outer)
        {
            _FreeNode(inner);
            _FreeNode(outer);
            return nullptr;
        }
        if (left)
        {
            inner->m_planes.Set(plane, node->m_planes);
            outer->m_planes.Set(-plane, node->m_planes);
        }
        else
        {
            inner->m_planes.Set(node->m_planes, plane);
            outer->m_planes.Set(node->m_planes, -plane);
        }
        _Clip(*node, plane, inner, outer);
        _AddNode(inner);
        // Only the inner part goes into the slots; the outer one has as many planes, so it keeps the
        // list's order when it follows the inner one directly.
        outer->m_next = inner->m_next;
        inner->m_next = outer;
        return inner;
    }

    void _FreeNode(Node* node)
    {
        if (node)
        {
            NodeAllocator allocator(m_indexAllocator);
            node->~Node();
            allocator.deallocate(node, 1);
        }
    }

    // Inserts the node before the first node with as many planes or fewer. The slot of the newest
    // seven-plane node lets most insertions skip the deep part of the list.
    void _AddNode(Node* node)
    {
        const unsigned count = node->m_planes.GetCount();
        Node* start = count + 1 < c_slotCount ? m_nodeSlots[c_slotCount - 1] : m_nodeListHead;
        Node* previous = nullptr;
        if (start && start->m_planes.GetCount() > count)
        {
            previous = start;
        }
        Node* current = previous ? previous->m_next : m_nodeListHead;
        while (current && current->m_planes.GetCount() > count)
        {
            previous = current;
            current = current->m_next;
        }
        node->m_next = current;
        if (previous)
        {
            previous->m_next = node;
        }
        else
        {
            m_nodeListHead = node;
        }
        if (count < c_slotCount)
        {
            m_nodeSlots[count] = node;
        }
    }

    void _Clip(const Side& side, const Plane& plane, Side* front, Side* back)
    {
        // A plane and its negation classify alike: both are used with a distance that is not negative.
        Plane used = plane;
        if (used.distance < 0)
        {
            used = -used;
            std::swap(front, back);
        }
        TriOuput output{front, back, this};
        const IndexList& indices = side.m_indices;
        const size_t indexCount = indices.size();
        const size_t leadingCount = side.m_leadingCount < indexCount ? side.m_leadingCount : indexCount;

        size_t position = 0;
        for (; position + 2 < leadingCount; position += 3)
        {
            _SplitAt(indices, position, output, used);
        }
        front->m_leadingCount = static_cast<uint32_t>(front->m_indices.size());
        back->m_leadingCount = static_cast<uint32_t>(back->m_indices.size());
        for (; position + 2 < indexCount; position += 3)
        {
            _SplitAt(indices, position, output, used);
        }
    }

    void _SplitAt(const IndexList& indices, size_t position, TriOuput& output, const Plane& plane)
    {
        const size_t vertexCount = m_vertices.size();
        const TIndex i0 = indices[position];
        const TIndex i1 = indices[position + 1];
        const TIndex i2 = indices[position + 2];
        // A mesh whose indices point past its points has nothing to clip there.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
        {
            return;
        }
        // Copies: adding crossing points may move the vertex list.
        const TVertex a = m_vertices[i0];
        const TVertex b = m_vertices[i1];
        const TVertex c = m_vertices[i2];
        m_clipper.SplitTri(a, b, c, output, plane);
    }

    TIndexAllocator m_indexAllocator;
    Clipper m_clipper;
    VertexList m_vertices;
    VertexMap m_vertexMap;
    Node* m_nodeSlots[c_slotCount] = {};
    Node* m_nodeListHead = nullptr;
    bool m_building = false;
    bool m_verticesChanged = false;
    VerticesChangedEvent m_verticesChangedEvent;
};

// The one instantiation in use: a texture's UV mesh in texture space, all storage from one shared
// pool.
using UVMeshClipperTree =
    TriClipperTree<_Vector2<float>, _Vector2<float>, unsigned short, PassThroughSelector<_Vector2<float>>,
                   OperatorInterpolator<_Vector2<float>>, std::less<_Vector2<float>>,
                   StlPoolAllocator<_Vector2<float>, 512u>, StlPoolAllocator<unsigned short, 512u>,
                   StlPoolAllocator<std::pair<const _Vector2<float>, unsigned short>, 512u>>;

extern template class TriClipperTree<
    _Vector2<float>, _Vector2<float>, unsigned short, PassThroughSelector<_Vector2<float>>,
    OperatorInterpolator<_Vector2<float>>, std::less<_Vector2<float>>,
    StlPoolAllocator<_Vector2<float>, 512u>, StlPoolAllocator<unsigned short, 512u>,
    StlPoolAllocator<std::pair<const _Vector2<float>, unsigned short>, 512u>>;

} // namespace Plinth
