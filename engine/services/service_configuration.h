#pragma once

// The service framework's configuration: the manager file "ServiceManager.xml" and one file per
// provider in the configuration folder, with filter blocks, includes and repeated service elements
// resolved when a provider's file is first asked for.

#include "engine/core/ascii_string.h"
#include "engine/services/remote_configuration.h"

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

    // The remote configuration (fetched or cached, verified) with the key-store override merged
    // over it. GetRemoteConfig answers one member of the merged object; null when none is in place
    // or the member is missing or null.
    bool HasRemoteConfig() const { return m_remoteConfig != nullptr; }
    const Json::Value* GetRemoteConfig(const char* name) const;
    int GetUpdateValue() const { return m_updateValue; }
    // The per-frame step: the override check every 10 seconds, the resolver in progress, and a new
    // fetch 5 seconds after the last attempt once the configuration's expiry (+ 5 s) has passed.
    void Update();

    // The steps of the schedule, public so tests can drive each one.
    void FetchRemoteConfig();
    void LoadLocalConfig();
    void LoadRemoteConfigCache(const std::string& address);
    // ".dat" first, then ".sig", each replaced through a temporary file; a failed ".dat" leaves both
    // as they were. A kill between the two leaves a pair that no longer verifies, never an
    // unverified one that would.
    static void SaveRemoteConfigCache(const std::string& address, const unsigned char* signature,
                                      unsigned int signatureLength, const unsigned char* data,
                                      unsigned int dataLength);
    bool OnRemoteConfigCheckChange(const unsigned char* signature);
    void OnRemoteConfigResolved(REMOTECONFIG_STATUS status, const char* address, const char* text,
                                const unsigned char* signature, const unsigned char* data, int length,
                                unsigned long long expiry);
    void OnRemoteConfig();
    void BuildConfig();
    static void DeepMerge(Json::Value& target, const Json::Value& source);
    // The key-store override's envelope: its Base64 members decoded (a 128-byte signature and
    // some data), then verified, decrypted and read.
    static bool DecodeOverride(const std::string& stored, std::vector<unsigned char>& signature,
                               std::vector<unsigned char>& data);
    static bool OpenOverride(const std::vector<unsigned char>& signature, const std::vector<unsigned char>& data,
                             Json::Value& value);

    // What tests and developer tools look at.
    long long GetExpiryTime() const { return m_expiryTime; }
    long long GetNextFetchTime() const { return m_nextFetchTime; }
    int GetFetchAttempt() const { return m_fetchAttempt; }
    bool IsFetching() const { return m_resolver != nullptr; }
    // Which route the next fetch takes: the 5th, 10th, ... attempt goes to the CDN.
    bool NextFetchUsesCdn() const { return m_fetchAttempt % 5 == 0; }
    // Replaces how resolvers are made (tests hand in their own); null restores the real routes.
    using ResolverFactory = IRemoteConfigurationResolver* (*)(bool cdn);
    static void SetResolverFactory(ResolverFactory factory);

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
    void StartRemoteConfig();
    void StopRemoteConfig();
    void ReadManagerSettings(const TiXmlElement* manager);
    void ApplyIncludes(TiXmlElement* element, const std::string& folder, IncludeWork& work);
    bool CopyChildren(const TiXmlElement* from, TiXmlElement* to, IncludeWork& work);

    std::string m_folder;
    TiXmlDocument* m_managerDocument;
    FilterMap m_filters;
    std::map<std::string, TiXmlDocument*> m_providerDocuments;
    std::string m_remoteConfigAddress;

    unsigned char m_remoteSignature[c_remoteConfigSignatureLength] = {};
    Json::Value* m_remoteConfig = nullptr;
    long long m_expiryTime = 0;
    long long m_nextFetchTime = 0;
    int m_fetchAttempt = 1;
    unsigned char m_overrideSignature[c_remoteConfigSignatureLength] = {};
    Json::Value* m_localOverride = nullptr;
    long long m_nextOverrideCheck = 0;
    Json::Value* m_mergedConfig = nullptr;
    IRemoteConfigurationResolver* m_resolver = nullptr;
    bool m_fetchInProgress = false;
    bool m_resolutionFinished = false;
    int m_updateValue = 0;
    bool m_useLocalKeyStoreOnly = false;
    std::string m_localUserStorePath = "LocalUsers";
};
} // namespace Plinth
