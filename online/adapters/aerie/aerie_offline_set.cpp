#include "online/adapters/aerie/aerie_offline_set.h"

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/crypto/rsa.h"
#include "online/client/files/json_file.h"
#include "online/client/static_data.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace Plinth
{
namespace
{

constexpr const char* c_offlineSuffix = ".offline";
constexpr size_t c_signatureSize = 128;

bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Why the shipped file does not load: the client's loader answers only yes or no.
std::string WhyItFails(Aerie::Client& client, const std::string& folder, const std::string& name)
{
    std::string data;
    std::string signature;
    if (!ReadBytes(folder + name, data))
        return "it is missing or unreadable";
    if (!ReadBytes(folder + name + ".sig", signature))
        return "its signature file " + name + ".sig is missing or unreadable";
    if (signature.size() != c_signatureSize)
        return "its signature is " + std::to_string(signature.size()) + " bytes, not " +
               std::to_string(c_signatureSize);
    const Aerie::RsaPublicKey* key = Aerie::GetStaticDataPublicKey();
    if (key == nullptr)
        return "this build has no static-data key to verify it with";
    if (!Aerie::VerifyStaticDataSignature(*key, reinterpret_cast<const uint8_t*>(data.data()),
                                          static_cast<uint32_t>(data.size()),
                                          reinterpret_cast<const uint8_t*>(signature.data()),
                                          static_cast<uint32_t>(signature.size())))
        return "its signature does not verify against this build's static-data key";
    const Aerie::StrongPtr<Aerie::SignedJsonFile> file = client.CreateSignedJsonFile(name.c_str());
    if (!file || !file->Load())
        return "it is signed but does not decode to a JSON document";
    return {};
}

// The member names the shipped offline info lists; false with the fault when it does not load.
bool ReadShippedInfo(Aerie::Client& client, const std::string& folder, std::vector<std::string>& names,
                     AerieStaticDataFault& fault)
{
    const std::string infoName = std::string(Aerie::GetStaticDataMemberName(Aerie::STATICDATAKIND_OFFLINE_INFO)) +
                                 c_offlineSuffix;
    fault.m_file = infoName;
    fault.m_reason = WhyItFails(client, folder, infoName);
    if (!fault.m_reason.empty())
        return false;
    const Aerie::StrongPtr<Aerie::SignedJsonFile> file = client.CreateSignedJsonFile(infoName.c_str());
    Aerie::IValue* data = file && file->Load() ? Aerie::GetStaticDocumentData(*file) : nullptr;
    Aerie::IValue* files = data != nullptr && data->HasMember("files") ? data->GetMember("files") : nullptr;
    if (files == nullptr || !files->IsArray())
    {
        fault.m_reason = "its data has no \"files\" list";
        return false;
    }
    for (uint32_t i = 0; i < files->Size(); ++i)
    {
        Aerie::IValue* entry = files->GetAt(i);
        if (entry != nullptr && entry->IsString())
            names.emplace_back(entry->AsString(""));
    }
    return true;
}

} // namespace

bool CheckAerieStaticData(Aerie::Client& client, const std::string& applicationFolder, AerieStaticDataFault& fault)
{
    Aerie::CloudObjectSystem* objects = client.GetCloudObjectSystem();
    const char* missing = nullptr;
    for (const char* name : c_aerieObjectNames)
    {
        if (objects == nullptr || objects->GetDefinition(name) == nullptr)
        {
            missing = name;
            break;
        }
    }
    if (missing == nullptr)
        return true;

    // The client falls back on the shipped set whenever its current one fails, so that set is
    // what must be at fault.
    std::vector<std::string> names;
    if (!ReadShippedInfo(client, applicationFolder, names, fault))
        return false;
    for (const std::string& name : names)
    {
        fault.m_file = name + c_offlineSuffix;
        fault.m_reason = WhyItFails(client, applicationFolder, fault.m_file);
        if (!fault.m_reason.empty())
            return false;
    }
    const std::string cloudObjects = Aerie::GetStaticDataMemberName(Aerie::STATICDATAKIND_CLOUD_OBJECTS);
    const Aerie::StaticDataSystem* staticData = client.GetStaticData();
    bool listed = false;
    for (const std::string& name : names)
        listed = listed || (staticData != nullptr && staticData->KindOf(name.c_str()) == Aerie::STATICDATAKIND_CLOUD_OBJECTS);
    if (!listed)
    {
        fault.m_file = std::string(Aerie::GetStaticDataMemberName(Aerie::STATICDATAKIND_OFFLINE_INFO)) + c_offlineSuffix;
        fault.m_reason = "it lists no " + cloudObjects + " file";
        return false;
    }
    fault.m_file = cloudObjects + c_offlineSuffix;
    fault.m_reason = std::string("it defines no \"") + missing + "\" object";
    return false;
}
} // namespace Plinth
