/*
 * Turns a row of values into a thick line made of triangles. Text set on DataPointsCSV is parsed
 * into m_dataPoints by OnPropertyChanged, and GenerateCSV writes the values back as text when
 * m_csvDirty says the text is stale. DirtyDataPoints links the two sides: it marks both the text
 * and the triangles as out of date. AddTriangles then rebuilds the whole shape from the values and
 * the current range, size, colour and thickness.
 */
#include "engine/ui/widgets/component_line_graph.h"

#include "engine/ui/core/entity_system.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Plinth
{
namespace
{
bool IsSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

struct Point
{
    float x;
    float y;
};

// Gives the unit vector at right angles to a direction: (3, 4) becomes (0.8, -0.6).
Point Normal(float dx, float dy)
{
    const float length = std::sqrt(dy * dy + dx * dx);
    // Written as a negated test so that a length that is not a number also gives the zero vector,
    // as a zero length does.
    if (!(length > 0.0f))
        return Point{0.0f, 0.0f};
    return Point{dy / length, -dx / length};
}

// Only x and y are checked, since they are the fields computed from the data points.
bool Finite(const Lattice::UIDrawQueue::Triangle& triangle)
{
    for (const VertBatchVertex& v : triangle.vertices)
    {
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    }
    return true;
}
} // namespace

UIComponentTypeInfo ComponentLineGraph::TypeInfo(
    "ComponentLineGraph", GenerateCustomTypeId(), 1, &ComponentLineGraph::GetContracts,
    &ComponentTriangleList::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentLineGraph>("ComponentLineGraph"));

void ComponentLineGraph::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentLineGraph::ComponentLineGraph()
{
    m_rangeBottom.Init(this, UIPropertyMap::Name("GraphRangeBottom"), 0.0f);
    m_rangeTop.Init(this, UIPropertyMap::Name("GraphRangeTop"), 1.0f);
    m_rangePoints.Init(this, UIPropertyMap::Name("GraphRangePoints"), 32u);
    m_graphColour.Init(this, UIPropertyMap::Name("GraphColour"), Colour::White);
    m_thickness.Init(this, UIPropertyMap::Name("GraphThickness"), 4.0f);
    m_dataPointsCSV.Init(this, UIPropertyMap::Name("DataPointsCSV"), AsciiString());
    // GenerateCSV is registered as the lazy load handler, so the text need not be rebuilt each
    // time the values change.
    if (UIPropertyMapEntry<AsciiString>* entry = m_dataPointsCSV.GetEntry())
        entry->SetLazyLoadHandler(
            UIPropertyMapEntry<AsciiString>::LazyLoadHandler(this, &ComponentLineGraph::GenerateCSV));
}

// Runs of separators count as one, and a token that is not a number gives 0, so "12,, 3.5;x"
// yields 12, 3.5 and 0. Once limit values are read the rest of the text is ignored.
void ComponentLineGraph::ParseCSV(const char* text, uint32_t length, uint32_t limit, std::vector<float>& out)
{
    out.clear();
    uint32_t at = 0;
    while (at < length && out.size() < limit)
    {
        while (at < length && IsSeparator(text[at]))
            ++at;
        // Reached when only separators were left, so trailing ones add no extra value.
        if (at == length)
            break;
        const uint32_t start = at;
        while (at < length && !IsSeparator(text[at]))
            ++at;
        // No number's syntax takes a separator, so reading in place stops where the token ends,
        // as it would on a copy of the token alone; the text is terminated after its last byte.
        out.push_back(static_cast<float>(std::strtod(text + start, nullptr)));
    }
}

void ComponentLineGraph::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTriangleList::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_dataPointsCSV.GetEntry())
    {
        // The text just set wins: the values are not written over it before it is read.
        m_csvDirty = false;
        const AsciiString& text = m_dataPointsCSV.GetValue();
        ParseCSV(text._GetPtr(), text.GetLength(), m_rangePoints.GetValue(), m_dataPoints);
        DirtyDataPoints();
        return;
    }
    if (entry == m_rangePoints.GetEntry())
    {
        // Shrinking keeps the values at the front: going from 32 to 8 points leaves the first
        // eight.
        if (m_dataPoints.size() > m_rangePoints.GetValue())
            m_dataPoints.resize(m_rangePoints.GetValue());
        // Needed even when no value was dropped, because the spacing and the start of the line
        // depend on the number of range points.
        DirtyDataPoints();
        return;
    }
    // These change only how the values are drawn, so the values and their text stay as they are.
    if (entry == m_rangeBottom.GetEntry() || entry == m_rangeTop.GetEntry() ||
        entry == m_graphColour.GetEntry() || entry == m_thickness.GetEntry() ||
        entry->GetName().GetValue().EqualsI(AsciiString("width")) ||
        entry->GetName().GetValue().EqualsI(AsciiString("height")))
        SetTrianglesDirty();
}

void ComponentLineGraph::DirtyDataPoints()
{
    m_csvDirty = true;
    SetTrianglesDirty();
    // While the component is selected the text is brought up to date at once instead of waiting to
    // be asked for.
    if (IsSelected())
    {
        AsciiString text;
        GenerateCSV(text);
        m_dataPointsCSV.SetValue(text);
    }
}

void ComponentLineGraph::GenerateCSV(AsciiString& text)
{
    // Text that is up to date is left untouched, which protects a string that has just been set
    // from being overwritten.
    if (!m_csvDirty)
        return;
    m_csvDirty = false;
    std::string out;
    char number[64];
    for (size_t i = 0; i < m_dataPoints.size(); ++i)
    {
        if (i != 0)
            out += ", ";
        // Six decimals are written, so 1.5 becomes "1.500000". The longest finite float takes 47
        // characters with its sign, which fits the buffer.
        const int written = std::snprintf(number, sizeof(number), "%f", double(m_dataPoints[i]));
        if (written < 0 || written >= int(sizeof(number)))
            out += "<Error printing float>";
        else
            out.append(number, size_t(written));
    }
    text = AsciiString(out.c_str(), static_cast<unsigned int>(out.size()));
}

void ComponentLineGraph::AddTriangles(std::vector<Triangle>& triangles, float)
{
    const size_t count = m_dataPoints.size();
    // A line needs two points; with fewer, no triangles are added.
    if (count < 2)
        return;
    // Made in place: the list is handed over empty and keeps its storage from the last build.
    triangles.reserve(2 * (count - 1));

    const float h = m_thickness.GetValue() * 0.5f;
    const float n = float(m_rangePoints.GetValue());
    // There is one gap fewer than there are points: 32 points over a width of 310 lie 10 apart.
    const float stepX = GetWidth() / (n - 1.0f);
    const float top = m_rangeTop.GetValue();
    const float bottom = m_rangeBottom.GetValue();
    const float height = GetHeight();
    // With no range every value lies at mid-height.
    const bool flat = bottom == top;
    // Maps the top value to y = 0 and the bottom value to the full height. With top 1, bottom 0
    // and height 100 the scale is -100, so 0.25 lands at (0.25 - 1) * -100 = 75.
    const float scaleY = flat ? 0.0f : height / (bottom - top);
    const auto pointAt = [&](size_t k)
    {
        const float y = flat ? height * 0.5f : (m_dataPoints[k] - top) * scaleY;
        // The row is aligned to the right: 3 values in a range of 32 take steps 29, 30 and 31, and
        // the last one lies on the right edge.
        return Point{stepX * (n - float(count) + float(k)), y};
    };
    const _Vector4<float> colour = m_graphColour.GetValue().AsVector4();
    // Every corner is this one moved; each is copied over whole and then placed, which keeps the
    // stores in order (a vertex built aside and copied in costs a stall per field).
    VertBatchVertex base{};
    base.r = colour.x;
    base.g = colour.y;
    base.b = colour.z;
    base.a = colour.w;
    base.nz = 1.0f;
    const auto place = [&base](VertBatchVertex& v, float x, float y)
    {
        v = base;
        v.x = x;
        v.y = y;
    };

    // No offset at the first point, so both edges start there and the first segment widens towards
    // its joint.
    Point offset{0.0f, 0.0f};
    Point current = pointAt(0);
    Point next = pointAt(1);
    Point n1 = Normal(next.x - current.x, next.y - current.y);
    for (size_t k = 0; k + 1 < count; ++k)
    {
        // Past the newest point the line runs on flat, so it ends square.
        const Point after = k + 2 < count ? pointAt(k + 2) : Point{next.x + stepX, next.y};
        const Point d1{next.x - current.x, next.y - current.y};
        const Point d2{after.x - next.x, after.y - next.y};
        const Point n2 = Normal(d2.x, d2.y);
        // Starts as the half-width offset of the following segment, and is used as it stands when
        // the two segments are nearly parallel and have no usable crossing.
        Point joint{h * n2.x, h * n2.y};
        const float cross = d1.x * d2.y - d2.x * d1.y;
        if (std::fabs(cross) >= 0.00001f)
        {
            // Finds where the offset edges of the two segments cross, so both share one corner.
            // With h = 5, current (0, 0), d1 (3, 0) and d2 (3, 4), joint starts at (4, -3), cross
            // is 12 and t is -0.5, which moves joint to (2.5, -5): on both edges.
            const float t = (d1.x * ((current.y + h * n1.y) - (next.y + joint.y)) -
                             d1.y * ((current.x + h * n1.x) - (next.x + joint.x))) /
                            cross;
            joint.x += d2.x * t;
            joint.y += d2.y * t;
        }
        // Values beyond a float's range or not numbers at all make no drawable corner.
        Triangle& first = triangles.emplace_back();
        place(first.vertices[0], current.x + offset.x, current.y + offset.y);
        place(first.vertices[1], current.x - offset.x, current.y - offset.y);
        place(first.vertices[2], next.x + joint.x, next.y + joint.y);
        // Dropping single triangles keeps the rest of the line: a value that is not a number loses
        // the segments on either side of it, and drawing resumes after them.
        if (!Finite(first))
            triangles.pop_back();
        Triangle& second = triangles.emplace_back();
        place(second.vertices[0], next.x + joint.x, next.y + joint.y);
        // Shares the diagonal from next + joint to current - offset with the first triangle, so
        // the two together fill the segment.
        place(second.vertices[1], next.x - joint.x, next.y - joint.y);
        place(second.vertices[2], current.x - offset.x, current.y - offset.y);
        if (!Finite(second))
            triangles.pop_back();
        // The joint becomes the start of the next segment, so neighbouring segments use the same
        // two corners and leave no gap between them.
        offset = joint;
        current = next;
        next = after;
        n1 = n2;
    }
}
} // namespace Plinth
