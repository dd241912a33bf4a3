#pragma once

#include "engine/ui/widgets/component_triangle_list.h"

#include <vector>

namespace Plinth
{
// A thick polyline of data values across its rectangle, the newest at the right edge, between a
// bottom and a top value. The values come in as comma-separated text ("DataPointsCSV"), and reading
// that text gives back the values it holds.
class ComponentLineGraph : public ComponentTriangleList
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentLineGraph();
    ~ComponentLineGraph() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void AddTriangles(std::vector<Triangle>& triangles, float dt) override;

    // The values as text, when they changed since the text was last made from them.
    void GenerateCSV(AsciiString& text);
    void DirtyDataPoints();
    const std::vector<float>& GetDataPoints() const { return m_dataPoints; }

    // Splits at runs of tab, line feed, carriage return, space, comma and semicolon and reads each
    // token as the C library's atof would, keeping at most `limit` values. The byte after the last
    // (text[length]) must be a terminator, as a property's text has.
    static void ParseCSV(const char* text, uint32_t length, uint32_t limit, std::vector<float>& out);

private:
    UIProperty<float> m_rangeBottom;
    UIProperty<float> m_rangeTop;
    UIProperty<unsigned int> m_rangePoints;
    UIProperty<Colour> m_graphColour;
    UIProperty<float> m_thickness;
    UIProperty<AsciiString> m_dataPointsCSV;
    bool m_csvDirty = false;
    std::vector<float> m_dataPoints;
};
} // namespace Plinth
