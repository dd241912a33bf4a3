// A line graph's text comes from screen data, scripts and bindings: arbitrary bytes through the same
// reader, at a point limit taken from the first byte, read as the component holds its text (ended by
// a terminator after its last byte).

#include "engine/ui/widgets/component_line_graph.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    if (size == 0)
        return 0;
    const uint32_t limit = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<float> values;
    ComponentLineGraph::ParseCSV(text.c_str(), static_cast<uint32_t>(text.size()), limit, values);
    if (values.size() > limit)
        std::abort();
    return 0;
}
