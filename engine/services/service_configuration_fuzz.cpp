// Feeds a provider file and the files it may include to the service configuration, on a memory file
// system: the input is split at "\n--\n" into the provider file and then a.xml, b.xml, sub/c.xml and
// sub/d.xml. Includes may name each other, themselves or files that are absent; resolving them must
// end, stay bounded and never crash.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/service_configuration.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    static const char* const c_names[] = {"xml/Services/Provider_F.xml", "xml/Services/a.xml",
                                          "xml/Services/b.xml",          "xml/Services/sub/c.xml",
                                          "xml/Services/sub/d.xml",      "xml/Services/ServiceManager.xml"};
    FileManager::GetInstance()->ClearSystems();
    auto* files = new FileSystem_BasicMemFS();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (const char* name : c_names)
    {
        if (start > input.size())
            break;
        size_t end = input.find("\n--\n", start);
        if (end == std::string::npos)
            end = input.size();
        const std::string piece = input.substr(start, end - start);
        if (void* buffer = files->CreateFile(name, static_cast<int>(piece.size())))
            std::memcpy(buffer, piece.data(), piece.size());
        start = end + 4;
    }
    FileManager::GetInstance()->AddSystem(files, 0x6D656D66u, 5);

    ServiceConfiguration::FilterMap filters = {{"platform", "ios"}, {"tablet", "false"}};
    ServiceConfiguration configuration("xml/Services/", &filters);
    if (const TiXmlElement* provider = configuration.GetProviderConfig("Provider_F"))
    {
        for (const TiXmlElement* child = provider->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            configuration.GetServiceConfig("Provider_F", child->Value());
    }
    configuration.GetProviderConfig("Provider_Missing");
    FileManager::GetInstance()->ClearSystems();
    return 0;
}
