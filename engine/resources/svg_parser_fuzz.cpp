// Drives the SVG document parser and the value readers with arbitrary bytes: the bytes as path data,
// as every kind of attribute value, and as an XML document whose parsed image is then measured and
// rendered into a renderer that only looks at what it is given.

#include "engine/core/binary_xml.h"
#include "engine/resources/svg_parser.h"
#include "engine/resources/svg_values.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using namespace Plinth::VectorImageDOM;

// Larger inputs only nest deeper, which TinyXML's own recursive reader does not survive.
constexpr std::size_t c_maxInput = 16 * 1024;
// Documents whose use references expand to more primitives than this are measured but not drawn:
// references may legitimately fan out exponentially, and drawing them all would only time out.
constexpr uint64_t c_maxExpansion = 20000;

class TouchingRenderer : public IRenderer
{
public:
    float m_sum = 0.0f;

    void BeginPrimitive(const ValueDrawState& state, const Plinth::PlinthRectangleT<float>& bounds) override
    {
        Touch(state);
        m_sum += bounds.left + bounds.right;
    }
    void EndPrimitive() override {}
    void DrawEllipse(const ValueDrawState& state, const _Vector2<float>& centre, float rx, float ry) override
    {
        Touch(state);
        m_sum += centre.x + rx + ry;
    }
    void MoveTo(const _Vector2<float>& p) override { m_sum += p.x; }
    void LineTo(const _Vector2<float>& p) override { m_sum += p.y; }
    void BezierCurveTo(const _Vector2<float>& c, const _Vector2<float>& e) override { m_sum += c.x + e.y; }
    void BezierCurveTo(const _Vector2<float>& c1, const _Vector2<float>& c2,
                       const _Vector2<float>& e) override
    {
        m_sum += c1.x + c2.y + e.x;
    }
    void EllipseTo(const _Vector2<float>& r, float rotation, bool, bool, const _Vector2<float>& e) override
    {
        m_sum += r.x + rotation + e.y;
    }
    void ClosePath() override {}
    void EndPath() override {}

private:
    void Touch(const ValueDrawState& state)
    {
        m_sum += state.m_strokeWidth + state.m_transform.tx;
        for (const ColouringMode* mode : {&state.m_fill, &state.m_stroke})
        {
            if (mode->m_paintMethod != nullptr)
            {
                for (const ComplexPaintMethod::ColourStop& stop : mode->m_paintMethod->m_stops)
                    m_sum += stop.m_offset;
            }
        }
    }
};

// Primitives a render of the node would draw, counting a cycle once.
uint64_t Expansion(const IRenderable* node, std::unordered_map<const IRenderable*, uint64_t>& memo)
{
    if (!node->IsKindOf(IRenderable::Kind_GeometryGroup))
        return 1;
    auto found = memo.find(node);
    if (found != memo.end())
        return found->second;
    memo[node] = 0;
    uint64_t total = 1;
    for (const RenderableReference& child : static_cast<const GeometryGroup*>(node)->GetChildren())
    {
        if (child.GetTarget() != nullptr)
            total += Expansion(child.GetTarget(), memo);
        if (total > c_maxExpansion)
            break;
    }
    memo[node] = total;
    return total;
}

void ParseValues(const char* text)
{
    namespace SVG = Plinth::SVGParser;
    PathCommandQueue queue;
    SVG::ParsePathData(text, queue);
    // A replay must reproduce the recording exactly.
    PathCommandQueue copy;
    queue.Replay(copy);
    if (copy.GetCommands() != queue.GetCommands() ||
        copy.GetCoordinates().size() != queue.GetCoordinates().size())
        std::abort();

    Colour colour;
    SVG::ParseColour(text, colour);
    ColouringMode mode;
    SVG::ParsePaint(text, mode);
    AffineTransform transform;
    SVG::ParseTransformList(text, transform);
    Plinth::PlinthRectangleT<float> box;
    Plinth::ParseViewBoxAttribute(text, box);
    std::vector<_Vector2<float>> points;
    SVG::ParsePointList(text, points);
    float number = 0.0f;
    SVG::ParseNumber(text, number);
    OptionalDrawState state;
    SVG::ApplyStyleAttribute(text, state);
}

void ParseDocument(const char* data, std::size_t size)
{
    TiXmlDocument xml;
    if (!LoadFileFromMemory(xml, data, size))
        return;
    std::unique_ptr<Document> document(Plinth::ParseSVG(xml.RootElement()));
    if (!document)
        return;
    std::unordered_map<const IRenderable*, uint64_t> memo;
    if (Expansion(document.get(), memo) > c_maxExpansion)
        return;
    volatile float sink = document->GetBounds().right;
    TouchingRenderer renderer;
    document->Render(ValueDrawState(), renderer);
    sink = sink + renderer.m_sum;
    (void)sink;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > c_maxInput)
        return 0;
    // The readers take NUL-terminated text; a copy of exactly that length catches reads past it.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    ParseValues(text.get());
    ParseDocument(text.get(), size);
    return 0;
}
