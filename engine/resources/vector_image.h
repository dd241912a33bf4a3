#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/resources/path_command_queue.h"

#include <cstdint>
#include <map>
#include <type_traits>
#include <unordered_set>
#include <vector>

// The in-memory form of one vector image: a tree of groups and shapes, each carrying the draw state it
// overrides, gradients found by id, and named nodes that `use` references point to. The model knows
// nothing of how it is rasterised: it answers bounds and replays every shape as path operations into
// an IRenderer.
namespace Plinth
{
namespace VectorImageDOM
{
class Document;
class ComplexPaintMethod;
class IRenderer;

// Maps (x, y) to (sx·x + shx·y + tx, shy·x + sy·y + ty).
struct AffineTransform
{
    float sx = 1.0f;
    float shy = 0.0f;
    float shx = 0.0f;
    float sy = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float sxValue, float shyValue, float shxValue, float syValue, float txValue,
                              float tyValue)
        : sx(sxValue), shy(shyValue), shx(shxValue), sy(syValue), tx(txValue), ty(tyValue)
    {
    }

    constexpr bool operator==(const AffineTransform&) const = default;

    _Vector2<float> Apply(const _Vector2<float>& point) const
    {
        return _Vector2<float>(sx * point.x + shx * point.y + tx, shy * point.x + sy * point.y + ty);
    }

    // The transform that maps a point by applyFirst and then by applyAfter.
    static AffineTransform Combine(const AffineTransform& applyFirst, const AffineTransform& applyAfter);
};

// How a fill or a stroke is painted.
struct ColouringMode
{
    enum Kind : int32_t
    {
        Kind_None = 0,
        Kind_Solid = 1,
        Kind_PaintMethod = 2,
    };

    int32_t m_kind = Kind_Solid;
    Colour m_colour = Colour(0xFF000000u);
    // The id of the paint method for Kind_PaintMethod.
    AsciiString m_referenceId;
    // Found by ResolveReferences; not owned. Null until then, and when the id names nothing.
    ComplexPaintMethod* m_paintMethod = nullptr;

    void ResolveReferences(Document& document);
};

// A linear or radial gradient.
class ComplexPaintMethod
{
public:
    enum Type : int32_t
    {
        Type_Linear = 0,
        Type_Radial = 1,
    };
    enum Units : int32_t
    {
        Units_NotGiven = 0,
        Units_ObjectBoundingBox = 1,
        Units_UserSpace = 2,
    };
    enum Spread : int32_t
    {
        Spread_NotGiven = 0,
        Spread_Pad = 1,
        Spread_Reflect = 2,
        Spread_Repeat = 3,
    };
    // Indices into m_geometry.
    enum Geometry : int
    {
        Linear_X1 = 0,
        Linear_Y1 = 1,
        Linear_X2 = 2,
        Linear_Y2 = 3,
        Radial_CX = 0,
        Radial_CY = 1,
        Radial_R = 2,
        Radial_FX = 3,
        Radial_FY = 4,
    };

    struct ColourStop
    {
        // Nominally 0 to 1; a stop read without an offset carries -1.0e38.
        float m_offset = 0.0f;
        // Its alpha carries the stop opacity.
        Colour m_colour;
    };

    int32_t m_type = Type_Linear;
    // In document order, neither sorted nor clamped.
    std::vector<ColourStop> m_stops;
    int32_t m_units = Units_NotGiven;
    AffineTransform m_gradientTransform;
    int32_t m_spread = Spread_NotGiven;
    // The id of the method whose stops, units and spread this one inherits; emptied once resolved.
    AsciiString m_inheritedId;
    // Linear: x1, y1, x2, y2. Radial: cx, cy, r, fx, fy.
    float m_geometry[5] = {};

    // Takes what is inherited through m_inheritedId and fills in the defaults of units and spread.
    void ResolveReferences(Document& document);
};

namespace Utility
{
// Draw-state policy of plain values: the effective state while rendering.
struct ValueOnly
{
    template <typename T>
    using Field = T;
};

// Draw-state policy of values that override the inherited state only when their flag is set.
struct OptionalValue
{
    template <typename T>
    struct Field
    {
        T m_value = T();
        bool m_set = false;

        Field() = default;
        Field(const T& value) : m_value(value) {}

        void Set(const T& value)
        {
            m_value = value;
            m_set = true;
        }
    };
};

// A reference that can be resolved after it was copied. A copy of a propagating reference shares
// the source's holder, so a target set on the holder later is seen through every copy; a copy of a
// plain reference takes the target and holds it itself.
template <typename T>
class PropagatableReference
{
public:
    PropagatableReference() : m_holder(this) {}
    explicit PropagatableReference(T* target, bool propagate = false)
        : m_propagate(propagate), m_target(target), m_holder(this)
    {
    }
    PropagatableReference(const PropagatableReference& other) : m_holder(this) { CopyFrom(other); }
    PropagatableReference& operator=(const PropagatableReference& other)
    {
        if (this != &other)
        {
            CopyFrom(other);
        }
        return *this;
    }

    // The effective target: the holder's.
    T* GetTarget() const { return m_holder->m_target; }
    // Sets this reference's own target, which copies see when this reference is their holder.
    void SetTarget(T* target) { m_target = target; }
    bool IsPropagating() const { return m_propagate; }

private:
    void CopyFrom(const PropagatableReference& other)
    {
        m_propagate = other.m_propagate;
        if (m_propagate)
        {
            m_target = nullptr;
            m_holder = other.m_holder;
        }
        else
        {
            m_target = other.m_target;
            m_holder = this;
        }
    }

    bool m_propagate = false;
    T* m_target = nullptr;
    PropagatableReference* m_holder;
};
} // namespace Utility

// The cascading draw state. The value form holds plain values; the optional form, carried by every
// node, holds each field with a flag, and only flagged fields override what the node inherits.
// Unflagged fields hold the same defaults as the value form.
template <typename Policy>
class DrawStateContainer
{
public:
    template <typename T>
    using Field = typename Policy::template Field<T>;

    static constexpr bool IsValueState = std::is_same_v<Policy, Utility::ValueOnly>;

    enum FillRule : int32_t
    {
        FillRule_NonZero = 0,
        FillRule_EvenOdd = 1,
    };

    Field<float> m_strokeWidth{0.0f};
    Field<ColouringMode> m_stroke{ColouringMode()};
    Field<ColouringMode> m_fill{ColouringMode()};
    // There is no stroke opacity and no group opacity.
    Field<float> m_fillOpacity{1.0f};
    Field<int32_t> m_fillRule{int32_t(FillRule_NonZero)};
    Field<AffineTransform> m_transform{AffineTransform()};

    // Overrides this inherited state with a node's flagged fields. A node's transform is not a
    // replacement: it applies to the node's points before the inherited one.
    void Apply(const DrawStateContainer<Utility::OptionalValue>& own) requires IsValueState
    {
        if (own.m_strokeWidth.m_set)
        {
            m_strokeWidth = own.m_strokeWidth.m_value;
        }
        if (own.m_stroke.m_set)
        {
            m_stroke = own.m_stroke.m_value;
        }
        if (own.m_fill.m_set)
        {
            m_fill = own.m_fill.m_value;
        }
        if (own.m_fillOpacity.m_set)
        {
            m_fillOpacity = own.m_fillOpacity.m_value;
        }
        if (own.m_fillRule.m_set)
        {
            m_fillRule = own.m_fillRule.m_value;
        }
        if (own.m_transform.m_set)
        {
            m_transform = AffineTransform::Combine(own.m_transform.m_value, m_transform);
        }
    }

    // Finds the paint methods named by the flagged stroke and fill.
    void ResolveReferences(Document& document) requires(!IsValueState)
    {
        if (m_stroke.m_set)
        {
            m_stroke.m_value.ResolveReferences(document);
        }
        if (m_fill.m_set)
        {
            m_fill.m_value.ResolveReferences(document);
        }
    }
};

using ValueDrawState = DrawStateContainer<Utility::ValueOnly>;
using OptionalDrawState = DrawStateContainer<Utility::OptionalValue>;

// Every node of the tree.
class IRenderable
{
public:
    // What IsKindOf answers; a document is also a group and a polygon also a polyline.
    enum Kind : int
    {
        Kind_Document = 0,
        Kind_GeometryGroup = 1,
        Kind_Ellipse = 2,
        Kind_Line = 3,
        Kind_Path = 4,
        Kind_Polygon = 5,
        Kind_Polyline = 6,
        Kind_Rectangle = 7,
    };

    virtual ~IRenderable() = default;

    // In the node's own coordinates, before its own transform.
    virtual PlinthRectangleT<float> GetBounds() const = 0;
    // GetBounds through the node's own transform, as an axis-aligned box.
    virtual PlinthRectangleT<float> GetTransformedBounds() const = 0;
    virtual OptionalDrawState& GetDrawState() = 0;
    virtual Document& GetDocument() = 0;
    virtual bool IsKindOf(int kind) const = 0;
    // Draws the node over the inherited state; changes nothing in the node.
    virtual void Render(const ValueDrawState& state, IRenderer& renderer) const = 0;
    virtual const OptionalDrawState& GetDrawState() const = 0;
};

using RenderableReference = Utility::PropagatableReference<IRenderable>;

// Receives the primitives of a document. The bounds given with a primitive are its own box, before
// any transform, which bounding-box gradients span.
class IRenderer : public IPathAcceptor
{
public:
    ~IRenderer() override {}

    virtual void BeginPrimitive(const ValueDrawState& state, const PlinthRectangleT<float>& bounds) = 0;
    virtual void EndPrimitive() = 0;
    // One complete ellipse primitive; the EndPrimitive that follows it adds nothing.
    virtual void DrawEllipse(const ValueDrawState& state, const _Vector2<float>& centre, float rx,
                             float ry) = 0;
};

// A node that belongs to a document, which owns it from construction on: create nodes with new and
// never delete them yourself.
class BasicRenderable : public IRenderable
{
public:
    explicit BasicRenderable(Document& document);
    BasicRenderable(const BasicRenderable&) = delete;
    BasicRenderable& operator=(const BasicRenderable&) = delete;

    PlinthRectangleT<float> GetTransformedBounds() const override;
    OptionalDrawState& GetDrawState() override { return m_drawState; }
    const OptionalDrawState& GetDrawState() const override { return m_drawState; }
    Document& GetDocument() override { return m_document; }

protected:
    // The document itself is not registered in its own list of nodes.
    BasicRenderable(Document& document, bool registerWithDocument);

    Document& m_document;
    OptionalDrawState m_drawState;
};

class GeometryGroup : public BasicRenderable
{
public:
    explicit GeometryGroup(Document& document);

    // Appends a copy of the reference (a propagating reference keeps following its holder).
    void AddRenderable(const RenderableReference& reference);
    std::vector<RenderableReference>& GetChildren() { return m_children; }
    const std::vector<RenderableReference>& GetChildren() const { return m_children; }

    // The union of the children's transformed boxes; children without a target, and empty boxes,
    // do not count.
    PlinthRectangleT<float> GetBounds() const override;
    bool IsKindOf(int kind) const override { return kind == Kind_GeometryGroup; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

protected:
    GeometryGroup(Document& document, bool registerWithDocument);

private:
    std::vector<RenderableReference> m_children;
};

// The root group, owner of every node registered with it and of the paint methods.
class Document : public GeometryGroup
{
public:
    Document();
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The view box when any of its values is non-zero; otherwise the content's box with left and
    // top raised to 0 when negative. The document's own transform does not apply.
    PlinthRectangleT<float> GetBounds() const override;
    bool IsKindOf(int kind) const override { return kind == Kind_Document || kind == Kind_GeometryGroup; }

    // A new zero-filled paint method of the type (ComplexPaintMethod::Type), owned by the document.
    ComplexPaintMethod* CreatePaintMethod(int32_t type);
    // Stores the method under the id, replacing an earlier one of the same id in the map. The
    // document takes ownership of a method it did not create.
    void SetPaintMethod(const AsciiString& id, ComplexPaintMethod* method);
    // The method stored under the id; an absent id is entered with null.
    ComplexPaintMethod* GetPaintMethod(const AsciiString& id);

    // The first node registered under an id keeps it.
    void SetNamedRenderable(const AsciiString& id, IRenderable* renderable);
    // The entry for the id, created propagating and empty when absent, so a reference copied from it
    // finds a node registered under the id later.
    RenderableReference& GetNamedRenderable(const AsciiString& id);

    // From the root element's viewBox; all zero when absent.
    const PlinthRectangleT<float>& GetViewBox() const { return m_viewBox; }
    void SetViewBox(const PlinthRectangleT<float>& viewBox) { m_viewBox = viewBox; }

    // Every node registered with the document, in creation order.
    const std::vector<IRenderable*>& GetRenderables() const { return m_renderables; }

private:
    friend class BasicRenderable;

    std::map<AsciiString, ComplexPaintMethod*> m_paintMethods;
    std::map<AsciiString, RenderableReference> m_namedRenderables;
    std::vector<IRenderable*> m_renderables;
    PlinthRectangleT<float> m_viewBox;
    std::unordered_set<ComplexPaintMethod*> m_ownedPaintMethods;
};

// Drawn as a stroke only: a line never fills, and a line under groups that set no stroke is still
// stroked in the inherited stroke colour.
class Line : public BasicRenderable
{
public:
    explicit Line(Document& document) : BasicRenderable(document) {}

    PlinthRectangleT<float> GetBounds() const override;
    bool IsKindOf(int kind) const override { return kind == Kind_Line; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

    float m_x1 = 0.0f;
    float m_y1 = 0.0f;
    float m_x2 = 0.0f;
    float m_y2 = 0.0f;
};

// Rounded corners only when both radii are non-zero; radii beyond half the size are cut to half.
class Rectangle : public BasicRenderable
{
public:
    explicit Rectangle(Document& document) : BasicRenderable(document) {}

    PlinthRectangleT<float> GetBounds() const override;
    bool IsKindOf(int kind) const override { return kind == Kind_Rectangle; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    float m_rx = 0.0f;
    float m_ry = 0.0f;
};

// Circles too (rx = ry). Draws nothing unless both radii are positive.
class Ellipse : public BasicRenderable
{
public:
    explicit Ellipse(Document& document) : BasicRenderable(document) {}

    PlinthRectangleT<float> GetBounds() const override;
    bool IsKindOf(int kind) const override { return kind == Kind_Ellipse; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

    float m_cx = 0.0f;
    float m_cy = 0.0f;
    float m_rx = 0.0f;
    float m_ry = 0.0f;
};

// An open run of points; fewer than two draw nothing. Call UpdateBounds after changing the points.
class Polyline : public BasicRenderable
{
public:
    explicit Polyline(Document& document) : BasicRenderable(document) {}

    void UpdateBounds();
    // The box cached by UpdateBounds; empty (all zero) without points.
    PlinthRectangleT<float> GetBounds() const override { return m_bounds; }
    bool IsKindOf(int kind) const override { return kind == Kind_Polyline; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

    std::vector<_Vector2<float>> m_points;

protected:
    void RenderPoints(const ValueDrawState& state, IRenderer& renderer, bool closed) const;

private:
    PlinthRectangleT<float> m_bounds;
};

// A polyline drawn closed.
class Polygon : public Polyline
{
public:
    explicit Polygon(Document& document) : Polyline(document) {}

    bool IsKindOf(int kind) const override { return kind == Kind_Polygon || kind == Kind_Polyline; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;
};

class Path : public BasicRenderable
{
public:
    explicit Path(Document& document) : BasicRenderable(document) {}

    // The queue's accumulated box.
    PlinthRectangleT<float> GetBounds() const override { return m_queue.GetBounds(); }
    bool IsKindOf(int kind) const override { return kind == Kind_Path; }
    void Render(const ValueDrawState& state, IRenderer& renderer) const override;

    PathCommandQueue& GetQueue() { return m_queue; }
    const PathCommandQueue& GetQueue() const { return m_queue; }

private:
    PathCommandQueue m_queue;
};
} // namespace VectorImageDOM
} // namespace Plinth
