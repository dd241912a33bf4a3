/*
 * Turns a parsed SVG element tree into a Document of drawable nodes and paint methods. ParseSVG
 * sets the inherited defaults, lets a Reader walk the elements, applies the root's own attributes
 * and resolves paint references last, since an element may name a gradient that is defined further
 * down. The Reader offers each element to the shape, structure and gradient readers in turn, and
 * all of them register ids in the shared document for later lookup. Gradient stops take their own
 * route through StopCSSBlockAttribParser, which handles attributes and style declarations alike.
 */
#include "engine/resources/svg_parser.h"

#include "engine/resources/svg_values.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace Plinth
{
namespace
{
using namespace VectorImageDOM;

// Elements nested deeper than this are skipped with their content, so a hostile file cannot drive
// the reader, or the recursive bounds and rendering of the document, through the stack.
constexpr int c_maxNestingDepth = 256;

// Folds only the letters A to Z, so the result does not depend on the locale. Strings of different
// length part at the shorter one's terminator, before either is read past its end.
bool EqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const char ca = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// The XML layer's double query: the leading number of the value. Absent, not a number, or not
// finite ("nan", "inf") all count as absent.
bool QueryNumber(const TiXmlElement* element, const char* name, double& value)
{
    // Read into a local so that the caller's value stays untouched on failure.
    double number = 0.0;
    if (element->QueryDoubleAttribute(name, &number) != TIXML_SUCCESS || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

float NumberOr(const TiXmlElement* element, const char* name, float fallback)
{
    double value = 0.0;
    return QueryNumber(element, name, value) ? SVGParser::ToFloat(value) : fallback;
}

// A gradient coordinate or stop number: a number with an optional per-cent sign, 0 when the value
// holds no number.
float NumberOrZero(const char* value)
{
    float number = 0.0f;
    return SVGParser::ParseNumber(value, number) ? number : 0.0f;
}

// Replaces the top byte and keeps the other three: alpha 128 turns 0xFFFFFFFF into 0x80FFFFFF. The
// alpha must be at most 255, as higher bits would be shifted out.
Colour WithAlpha(Colour colour, unsigned alpha)
{
    return Colour((colour.PlatformColour() & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
}

// Walks the element tree and builds nodes into the group it is handed. It never deletes a node, so
// each one is constructed with the document it belongs to.
class Reader
{
public:
    explicit Reader(Document& document) : m_document(document) {}

    void ReadChildren(const TiXmlElement* parent, GeometryGroup& group, int depth);
    void ApplyAttributes(const TiXmlElement* element, OptionalDrawState& state);
    void ApplyStyle(const TiXmlElement* element, OptionalDrawState& state);

private:
    // The three readers below return whether they recognised the element, not whether they built
    // anything. A rect of zero width is recognised and adds no node.
    bool ReadShape(const TiXmlElement* element, GeometryGroup& group);
    bool ReadStructure(const TiXmlElement* element, GeometryGroup& group, int depth);
    bool ReadGradient(const TiXmlElement* element);

    void RegisterId(const TiXmlElement* element, IRenderable* node);
    // The id, attributes and style steps of a shape, which lets style win over attributes.
    void ReadShapeState(const TiXmlElement* element, IRenderable* node);
    void Append(GeometryGroup& group, IRenderable* node) { group.AddRenderable(RenderableReference(node)); }

    Document& m_document;
};

void Reader::ReadChildren(const TiXmlElement* parent, GeometryGroup& group, int depth)
{
    // The root's children are read at depth 1. A group whose content would sit at depth 257 still
    // gets its node but stays empty.
    if (depth > c_maxNestingDepth)
        return;
    for (const TiXmlElement* child = parent->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        // The first reader that recognises the element ends the search. An unknown element falls
        // through all three, and since its children are not visited, they are dropped with it.
        if (!ReadShape(child, group) && !ReadStructure(child, group, depth))
            ReadGradient(child);
    }
}

void Reader::RegisterId(const TiXmlElement* element, IRenderable* node)
{
    const char* id = element->Attribute("id");
    // An empty id counts as no id.
    if (id != nullptr && *id != 0)
        m_document.SetNamedRenderable(AsciiString(id), node);
}

void Reader::ApplyAttributes(const TiXmlElement* element, OptionalDrawState& state)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        // Transform is not among the names handled by this call's success path alone: whatever it
        // declines is checked against "transform" below, and other names are ignored.
        if (SVGParser::ApplyPresentationAttribute(name, value, state))
            continue;
        if (std::strcmp(name, "transform") == 0)
        {
            // A list that fails anywhere leaves the element untransformed.
            AffineTransform transform;
            if (SVGParser::ParseTransformList(value, transform))
                state.m_transform.Set(transform);
        }
    }
}

void Reader::ApplyStyle(const TiXmlElement* element, OptionalDrawState& state)
{
    const char* style = element->Attribute("style");
    if (style != nullptr)
        SVGParser::ApplyStyleAttribute(style, state);
}

void Reader::ReadShapeState(const TiXmlElement* element, IRenderable* node)
{
    RegisterId(element, node);
    // Both steps write to the same state, so the order decides which one wins.
    ApplyAttributes(element, node->GetDrawState());
    ApplyStyle(element, node->GetDrawState());
}

bool Reader::ReadShape(const TiXmlElement* element, GeometryGroup& group)
{
    const char* name = element->Value();
    if (std::strcmp(name, "path") == 0)
    {
        const char* data = element->Attribute("d");
        // Without data there is no node, and so the element's id is not registered either.
        if (data == nullptr || *data == 0)
            return true;
        Path* path = new Path(m_document);
        Append(group, path);
        ReadShapeState(element, path);
        SVGParser::ParsePathData(data, path->GetQueue());
        return true;
    }
    if (std::strcmp(name, "rect") == 0)
    {
        // Kept as doubles so that the right and bottom edges are summed in double and narrowed
        // once.
        const double x = NumberOr(element, "x", 0.0f);
        const double y = NumberOr(element, "y", 0.0f);
        const double width = NumberOr(element, "width", 0.0f);
        const double height = NumberOr(element, "height", 0.0f);
        // Tested before the node is created, so a rectangle without area leaves no trace in the
        // group or among the ids.
        if (width <= 0.0 || height <= 0.0)
            return true;
        Rectangle* rectangle = new Rectangle(m_document);
        rectangle->m_left = float(x);
        rectangle->m_top = float(y);
        // The node stores edges, not a size: x 10 and width 30 give left 10 and right 40.
        rectangle->m_right = SVGParser::ToFloat(x + width);
        rectangle->m_bottom = SVGParser::ToFloat(y + height);
        rectangle->m_rx = NumberOr(element, "rx", 0.0f);
        rectangle->m_ry = NumberOr(element, "ry", 0.0f);
        Append(group, rectangle);
        ReadShapeState(element, rectangle);
        return true;
    }
    if (std::strcmp(name, "circle") == 0)
    {
        double r = 0.0;
        // A radius that is missing, unreadable, zero or negative draws nothing.
        if (!QueryNumber(element, "r", r) || r <= 0.0)
            return true;
        Ellipse* circle = new Ellipse(m_document);
        circle->m_cx = NumberOr(element, "cx", 0.0f);
        circle->m_cy = NumberOr(element, "cy", 0.0f);
        circle->m_rx = SVGParser::ToFloat(r);
        // A circle is stored as an ellipse with equal radii, so there is no separate node type for
        // it.
        circle->m_ry = circle->m_rx;
        Append(group, circle);
        ReadShapeState(element, circle);
        return true;
    }
    if (std::strcmp(name, "ellipse") == 0)
    {
        const float rx = NumberOr(element, "rx", 0.0f);
        const float ry = NumberOr(element, "ry", 0.0f);
        if (rx <= 0.0f || ry <= 0.0f)
            return true;
        Ellipse* ellipse = new Ellipse(m_document);
        ellipse->m_cx = NumberOr(element, "cx", 0.0f);
        ellipse->m_cy = NumberOr(element, "cy", 0.0f);
        ellipse->m_rx = rx;
        ellipse->m_ry = ry;
        Append(group, ellipse);
        ReadShapeState(element, ellipse);
        return true;
    }
    if (std::strcmp(name, "line") == 0)
    {
        // Unlike the shapes above, a line is always built: missing coordinates become 0, and no
        // length is required.
        Line* line = new Line(m_document);
        line->m_x1 = NumberOr(element, "x1", 0.0f);
        line->m_y1 = NumberOr(element, "y1", 0.0f);
        line->m_x2 = NumberOr(element, "x2", 0.0f);
        line->m_y2 = NumberOr(element, "y2", 0.0f);
        Append(group, line);
        ReadShapeState(element, line);
        return true;
    }
    const bool polyline = std::strcmp(name, "polyline") == 0;
    if (polyline || std::strcmp(name, "polygon") == 0)
    {
        // Both kinds are handled through the Polyline type and differ only in the class created
        // here.
        Polyline* shape = polyline ? new Polyline(m_document) : new Polygon(m_document);
        Append(group, shape);
        ReadShapeState(element, shape);
        SVGParser::ParsePointList(element->Attribute("points"), shape->m_points);
        // Must follow the parsing of the points, from which the bounds are taken.
        shape->UpdateBounds();
        return true;
    }
    return false;
}

bool Reader::ReadStructure(const TiXmlElement* element, GeometryGroup& group, int depth)
{
    const char* name = element->Value();
    if (std::strcmp(name, "g") == 0)
    {
        GeometryGroup* child = new GeometryGroup(m_document);
        Append(group, child);
        RegisterId(element, child);
        // For groups the attribute wins over a style declaration of the same name.
        ApplyStyle(element, child->GetDrawState());
        ApplyAttributes(element, child->GetDrawState());
        // The group is already linked and named by now, so its descendants are added to a node
        // that is in place.
        ReadChildren(element, *child, depth + 1);
        return true;
    }
    if (std::strcmp(name, "defs") == 0)
    {
        // Registered so the document owns what is read into it, but linked into no parent: its
        // elements are drawn only through use.
        GeometryGroup* defs = new GeometryGroup(m_document);
        RegisterId(element, defs);
        ApplyStyle(element, defs->GetDrawState());
        ApplyAttributes(element, defs->GetDrawState());
        ReadChildren(element, *defs, depth + 1);
        // The group served only as somewhere to append while reading. Dropping its children
        // afterwards leaves the elements reachable by id, not by walking this group.
        defs->GetChildren().clear();
        return true;
    }
    if (std::strcmp(name, "use") == 0)
    {
        const char* href = element->Attribute("xlink:href");
        // Only references into the same document, written "#id", are followed; anything else adds
        // no node.
        if (href == nullptr || href[0] != '#')
            return true;
        GeometryGroup* use = new GeometryGroup(m_document);
        Append(group, use);
        // The named entry follows the id even when its element comes later in the file.
        use->AddRenderable(m_document.GetNamedRenderable(AsciiString(href + 1)));
        RegisterId(element, use);
        OptionalDrawState& state = use->GetDrawState();
        ApplyStyle(element, state);
        ApplyAttributes(element, state);
        const float x = NumberOr(element, "x", 0.0f);
        const float y = NumberOr(element, "y", 0.0f);
        // The x and y offset acts inside the element's own transform, so it passes through the
        // scale and shear first. With sx 2, shx 0, tx 5 and x 10, the new tx is 5 + 2 * 10 = 25.
        AffineTransform transform = state.m_transform.m_value;
        transform.tx =
            SVGParser::ToFloat(double(transform.tx) + double(transform.sx) * x + double(transform.shx) * y);
        transform.ty =
            SVGParser::ToFloat(double(transform.ty) + double(transform.shy) * x + double(transform.sy) * y);
        // Has to come after ApplyAttributes, which would otherwise replace the combined transform
        // with the plain attribute.
        state.m_transform.Set(transform);
        return true;
    }
    // Recognised so that nothing inside them is ever drawn, not even through use.
    return std::strcmp(name, "symbol") == 0 || std::strcmp(name, "svg") == 0;
}

// Gradients are read wherever they stand, inside defs or not, and are never added to a group.
bool Reader::ReadGradient(const TiXmlElement* element)
{
    const char* name = element->Value();
    const bool linear = std::strcmp(name, "linearGradient") == 0;
    if (!linear && std::strcmp(name, "radialGradient") != 0)
        return false;
    ComplexPaintMethod* method = m_document.CreatePaintMethod(linear ? ComplexPaintMethod::Type_Linear
                                                                     : ComplexPaintMethod::Type_Radial);
    // Still reported as recognised: the element is a gradient even if no method could be made for
    // it.
    if (method == nullptr)
        return true;
    ParseSvgCommonGradientInfo(element, method, m_document);

    auto coordinate = [element](const char* attribute, float fallback)
    {
        const char* value = element->Attribute(attribute);
        // The fallback is for a missing attribute only. An x2 that is present but holds no number
        // gives 0, while an absent x2 gives 1.
        return value != nullptr ? NumberOrZero(value) : fallback;
    };
    float* geometry = method->m_geometry;
    if (linear)
    {
        // With no coordinates given, the gradient runs along x from 0 to 1 at y 0.
        geometry[ComplexPaintMethod::Linear_X1] = coordinate("x1", 0.0f);
        geometry[ComplexPaintMethod::Linear_Y1] = coordinate("y1", 0.0f);
        geometry[ComplexPaintMethod::Linear_X2] = coordinate("x2", 1.0f);
        geometry[ComplexPaintMethod::Linear_Y2] = coordinate("y2", 0.0f);
    }
    else
    {
        const float cx = coordinate("cx", 0.5f);
        const float cy = coordinate("cy", 0.5f);
        geometry[ComplexPaintMethod::Radial_CX] = cx;
        geometry[ComplexPaintMethod::Radial_CY] = cy;
        geometry[ComplexPaintMethod::Radial_R] = coordinate("r", 0.5f);
        // Without a focus of its own the gradient is centred, so the fallback is the cx and cy
        // just read rather than a fixed 0.5.
        geometry[ComplexPaintMethod::Radial_FX] = coordinate("fx", cx);
        geometry[ComplexPaintMethod::Radial_FY] = coordinate("fy", cy);
    }
    return true;
}

// Breadth first from the document, resolving the paint references of every node reached. Each
// group is expanded once: use references may form cycles, or fan out so that a walk of every path
// would take exponential time, and resolving a node again changes nothing.
void ResolveDocument(Document& document)
{
    // The document is no group's child, so the loop below would not resolve its own state.
    document.GetDrawState().ResolveReferences(document);
    std::deque<GeometryGroup*> queue;
    std::unordered_set<const IRenderable*> expanded;
    queue.push_back(&document);
    expanded.insert(&document);
    while (!queue.empty())
    {
        GeometryGroup* group = queue.front();
        queue.pop_front();
        for (const RenderableReference& child : group->GetChildren())
        {
            IRenderable* target = child.GetTarget();
            // A reference may have no target; there is then nothing to resolve.
            if (target == nullptr)
                continue;
            // Done on every visit, outside the once-only test, which guards only the expansion of
            // groups.
            target->GetDrawState().ResolveReferences(document);
            // insert reports true only the first time a group is seen, so two use elements naming
            // the same group queue it once, and a group that reaches itself ends the walk. The
            // kind test also makes the cast valid.
            if (target->IsKindOf(IRenderable::Kind_GeometryGroup) && expanded.insert(target).second)
                queue.push_back(static_cast<GeometryGroup*>(target));
        }
    }
}
} // namespace

// Returns null unless the root is exactly "svg", compared with case. Otherwise the caller receives
// a newly allocated document.
Document* ParseSVG(const TiXmlElement* root)
{
    if (root == nullptr || root->Value() == nullptr || std::strcmp(root->Value(), "svg") != 0)
        return nullptr;
    Document* document = new Document();
    OptionalDrawState& state = document->GetDrawState();
    // What every element inherits unless it says otherwise: a one-unit stroke that is off.
    state.m_strokeWidth.Set(1.0f);
    // Copied and written back so that only the kind changes and the other stroke defaults survive.
    ColouringMode stroke = state.m_stroke.m_value;
    stroke.m_kind = ColouringMode::Kind_None;
    state.m_stroke.Set(stroke);

    Reader reader(*document);
    reader.ReadChildren(root, *document, 1);
    // Applied after the defaults above, so the file can override them. Style comes second and
    // wins, as it does for shapes.
    reader.ApplyAttributes(root, state);
    reader.ApplyStyle(root, state);

    PlinthRectangleT<float> viewBox;
    // A missing or unreadable viewBox leaves the document's own setting alone.
    if (ParseViewBoxAttribute(root->Attribute("viewBox"), viewBox))
        document->SetViewBox(viewBox);

    // Runs once every id has been registered, so references to elements later in the file can be
    // found.
    ResolveDocument(*document);
    return document;
}

// Reads what linear and radial gradients have in common. The geometry is left to the caller, and a
// null element or method makes the call do nothing.
void ParseSvgCommonGradientInfo(const TiXmlElement* element, ComplexPaintMethod* method, Document& document)
{
    if (element == nullptr || method == nullptr)
        return;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Value(), "stop") != 0)
            continue;
        ComplexPaintMethod::ColourStop stop;
        // A stop that gives no offset keeps this value.
        stop.m_offset = -1.0e38f;
        stop.m_colour = Colour::White;
        // The parser writes through to the local stop, which is copied into the method only after
        // all its attributes have been read.
        StopCSSBlockAttribParser parser(stop);
        for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next())
        {
            if (std::strcmp(attribute->Name(), "style") != 0)
            {
                parser(attribute->Name(), attribute->Value());
                continue;
            }
            // Declarations inside style go through the same parser at the point where the
            // attribute stands. Of two settings for the same property, the later one in the
            // element wins.
            SVGParser::StyleDeclarationReader declarations(attribute->Value());
            while (declarations.Next())
                parser(declarations.GetName(), declarations.GetValue());
        }
        method->m_stops.push_back(stop);
    }

    if (const char* id = element->Attribute("id"))
        document.SetPaintMethod(AsciiString(id), method);

    // A missing attribute and an unrecognised value both end as "not given", which stays distinct
    // from any unit chosen in the file. The spread below follows the same rule.
    method->m_units = ComplexPaintMethod::Units_NotGiven;
    if (const char* units = element->Attribute("gradientUnits"))
    {
        if (EqualsNoCase(units, "objectBoundingBox"))
            method->m_units = ComplexPaintMethod::Units_ObjectBoundingBox;
        else if (EqualsNoCase(units, "userSpaceOnUse"))
            method->m_units = ComplexPaintMethod::Units_UserSpace;
    }

    method->m_spread = ComplexPaintMethod::Spread_NotGiven;
    if (const char* spread = element->Attribute("spreadMethod"))
    {
        if (EqualsNoCase(spread, "pad"))
            method->m_spread = ComplexPaintMethod::Spread_Pad;
        else if (EqualsNoCase(spread, "reflect"))
            method->m_spread = ComplexPaintMethod::Spread_Reflect;
        else if (EqualsNoCase(spread, "repeat"))
            method->m_spread = ComplexPaintMethod::Spread_Repeat;
    }

    // Straight into the method: a list that fails part-way keeps what it read before.
    method->m_gradientTransform = AffineTransform();
    if (const char* transform = element->Attribute("gradientTransform"))
        SVGParser::ParseTransformList(transform, method->m_gradientTransform);

    if (const char* href = element->Attribute("xlink:href"))
    {
        const char* id = SVGParser::SkipWhiteSpace(href);
        // The check keeps a blank value from being stepped past its terminator. A value of "
        // #fade" yields "fade".
        if (*id != 0)
            ++id; // the '#'
        method->m_inheritedId.Set(id);
    }
}

// Serves both plain attributes and style declarations, so it is called with many names that do not
// concern a stop; those are ignored.
void StopCSSBlockAttribParser::operator()(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    if (EqualsNoCase(name, "stop-color"))
    {
        SVGParser::ParseColour(value, m_stop.m_colour);
    }
    else if (EqualsNoCase(name, "stop-opacity"))
    {
        const float opacity = NumberOrZero(value);
        // The clamp keeps the conversion to unsigned defined: an opacity of 2 gives 255 and -1
        // gives 0. The fraction is cut off, so 0.5 gives 127. A value without a number counts as 0
        // and makes the stop transparent.
        const float alpha = std::clamp(opacity * 255.0f, 0.0f, 255.0f);
        // Only the alpha changes, so a colour read earlier from the same stop is kept.
        m_stop.m_colour = WithAlpha(m_stop.m_colour, unsigned(alpha));
    }
    else if (EqualsNoCase(name, "offset"))
    {
        // Stored as read; no limit to the range 0 to 1 is applied at this point.
        m_stop.m_offset = NumberOrZero(value);
    }
}
} // namespace Plinth
