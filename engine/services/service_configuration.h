#pragma once

// The service framework's configuration: the manager file "ServiceManager.xml" and one file per
// provider in the configuration folder, with filter blocks, includes and repeated service elements
// resolved when a provider's file is first asked for.

#include "engine/core/ascii_string.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace Json
{
class Value;
}

namespace Plinth
{
class ServiceConfiguration
{
public:
    using FilterMap = std::map<AsciiString, AsciiString>;

    // Loads at most this many files while resolving one provider's includes; past it the provider's
    // file counts as not loaded.
    static constexpr int c_maxIncludeLoads = 256;
    // What resolving one provider's file may copy (texts and nodes, roughly in bytes), and how deep
    // the resolution may nest; past either the file counts as not loaded.
    static constexpr size_t c_maxCopiedBytes = 8u << 20;
    static constexpr int c_maxIncludeNesting = 512;

    ServiceConfiguration(const char* folder, const FilterMap* filters);
    ~ServiceConfiguration();

    ServiceConfiguration(const ServiceConfiguration&) = delete;
    ServiceConfiguration& operator=(const ServiceConfiguration&) = delete;

    void SetFilter(const char* name, const char* value);
    const FilterMap& GetFilters() const { return m_filters; }

    const TiXmlElement* GetManagerConfig() const;
    const TiXmlElement* GetProviderConfig(const char* providerName);
    const TiXmlElement* GetServiceConfig(const char* providerName, const char* serviceName);
    // Drops a provider's processed document so the next request reads its file again.
    void ForgetProviderConfig(const char* providerName);

    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetRemoteConfigAddress() const { return m_remoteConfigAddress; }
    bool GetUseLocalKeyStoreOnly() const { return m_useLocalKeyStoreOnly; }
    const std::string& GetLocalUserStorePath() const { return m_localUserStorePath; }

    // The remote configuration is not fetched yet: none is ever in place.
    bool HasRemoteConfig() const { return false; }
    const Json::Value* GetRemoteConfig(const char* name) const
    {
        (void)name;
        return nullptr;
    }
    int GetUpdateValue() const { return m_updateValue; }
    void Update() {}

    // The pieces of the text between separators; empty pieces are dropped, nothing is trimmed.
    static void Explode(const std::string& text, char separator, std::vector<std::string>& result);
    static void Explode(const std::string& text, char separator, std::set<std::string>& result);
    // True when a piece of the defined value is among the pieces of the wanted one (A-Z folded).
    static bool TestFilter(const char* defined, const char* wanted);

    void ApplyFilters(TiXmlElement* element) const;
    static void MergeServiceElements(TiXmlElement* provider);

    // Reads and parses one file of the configuration; false (logged) when it cannot be read or
    // does not parse.
    static bool LoadDocument(const std::string& path, TiXmlDocument& document);

private:
    struct IncludeWork
    {
        std::set<std::string> visited;
        int loads = 0;
        size_t copiedBytes = 0;
        int nesting = 0;
        bool exhausted = false;
    };

    void LoadFilters();
    void ReadManagerSettings(const TiXmlElement* manager);
    void ApplyIncludes(TiXmlElement* element, const std::string& folder, IncludeWork& work);
    bool CopyChildren(const TiXmlElement* from, TiXmlElement* to, IncludeWork& work);

    std::string m_folder;
    TiXmlDocument* m_managerDocument;
    FilterMap m_filters;
    std::map<std::string, TiXmlDocument*> m_providerDocuments;
    std::string m_remoteConfigAddress;
    int m_updateValue = 0;
    bool m_useLocalKeyStoreOnly = false;
    std::string m_localUserStorePath = "LocalUsers";
};
} // namespace Plinth
