// Reads the bytes as an update definition. Nothing may crash, and every source a definition that
// reads hands on must be a safe relative name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/client/ota/update_definition.h"
#include "online/client/state/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Aerie::UpdateSource> sources;
    std::vector<std::string> removed;
    Aerie::Error* error =
        Aerie::ReadUpdateDefinition(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), sources, removed);
    if (error != nullptr)
    {
        if (error->GetCode() != 2009 || !sources.empty())
            std::abort();
        error->Release();
        return 0;
    }
    for (const Aerie::UpdateSource& source : sources)
    {
        if (!Aerie::IsSafeSourceFile(source.m_file.c_str(), static_cast<uint32_t>(source.m_file.size())) ||
            source.m_file.empty() || source.m_file[0] == '/')
            std::abort();
        // A name such as "..%x" is an ordinary file; only a whole ".." part climbs out.
        std::string::size_type start = 0;
        while (start <= source.m_file.size())
        {
            std::string::size_type end = source.m_file.find('/', start);
            if (end == std::string::npos)
                end = source.m_file.size();
            if (source.m_file.compare(start, end - start, "..") == 0)
                std::abort();
            start = end + 1;
        }
    }
    return 0;
}
