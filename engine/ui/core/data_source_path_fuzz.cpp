// Reads arbitrary bytes as a data-source path, as bindings do with texts written by screen
// authors, writes the path back and resolves it against a small fixed document.

#include "engine/ui/core/data_source_path.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using namespace Plinth;

const Json::Value& Document()
{
    static const Json::Value s_document = [] {
        Json::Value document;
        document["stats"][0u]["score"] = 5;
        document["stats"][1u] = "text";
        document["a"]["b"]["c"] = true;
        document["n"] = 4.5;
        return document;
    }();
    return s_document;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a C string, so the text ends at the first zero byte as a loaded one does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Lattice::DataSourcePath path = Deserialize<Lattice::DataSourcePath>(text.c_str());
    const AsciiString written = Serialize(path);
    // Whatever was read is written so that it reads back the same.
    if (!(Deserialize<Lattice::DataSourcePath>(written._GetPtr()) == path))
        std::abort();
    path.Resolve(Document());
    return 0;
}
