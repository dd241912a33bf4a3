#pragma once

// Over-the-air content packages as the static data describes them: the registry of packages, each
// with its numbered revisions, the SHA-1 digests of the revision definitions the signed static data
// trusts, and the content server's URLs. The moving parts (states, downloads, mounts) stand on
// this. Host thread only.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class Client;
class Error;
class IValue;
class Package;
class PackageRegistry;
class PackageSystem;
class PackageSystemManager;

class IPackageRegistryListener : public RefCounted
{
public:
    virtual void PackagesChanged(PackageRegistry* registry) = 0;
};

class IPackageListener : public RefCounted
{
public:
    // Progress of a revision download; the error when it failed (not kept).
    virtual void DownloadProgress(Package* package, float progress, Error* error) = 0;
};

class IPackageRevisionListener : public RefCounted
{
};

// True for a package id that may become a file name and a URL part: letters, digits, "_", "-" and
// ".", not empty and not starting with ".".
bool IsValidPackageId(const char* id);
// True for exactly 40 hexadecimal digits.
bool IsRevisionHash(const char* hash);

class PackageRevision : public Listenable<IPackageRevisionListener>
{
public:
    PackageRevision(Client* client, PackageSystem* system, Package* package, uint32_t number, const char* hash);

    uint32_t GetNumber() const { return m_number; }
    // Empty when the static data gave none or one that is not 40 hex digits.
    const char* GetHash() const { return m_hash.c_str(); }
    uint32_t GetValue() const { return m_value; }
    Package* GetPackage() const { return m_package; }
    // True when the SHA-1 of the lower-cased path and the bytes is the definition's digest of the
    // path (found without regard to case).
    bool VerifyFile(const char* path, const void* data, uint32_t size) const;

    std::vector<std::pair<std::string, std::string>>& AssetHashes() { return m_assetHashes; }

private:
    Client* m_client;
    PackageSystem* m_system;
    Package* m_package;
    uint32_t m_number;
    std::string m_hash;
    uint32_t m_value = 0;
    std::vector<std::pair<std::string, std::string>> m_assetHashes;
};

class Package : public Listenable<IPackageListener>
{
public:
    Package(Client* client, PackageSystem* system);
    ~Package() override;

    // Null on success, else a new error (code 2001) for the caller to release.
    Error* ReadDefinition(const char* packageId, IValue* value);

    const char* GetPackageId() const { return m_packageId.c_str(); }
    const char* GetReferenceId() const { return m_referenceId.c_str(); }
    const char* GetName() const { return m_name.c_str(); }
    // 0 required, 1 optional.
    int32_t GetType() const { return m_type; }
    IValue* GetMetaData() { return &m_metaData; }
    uint32_t GetMinRevision() const { return m_minRevision; }
    uint32_t GetCurrentRevision() const { return m_currentRevision; }
    // A reference added, or null.
    PackageRevision* GetRevision(uint32_t number) const;
    const std::map<uint32_t, StrongPtr<PackageRevision>>& GetRevisions() const { return m_revisions; }
    void NotifyDownloadProgress(float progress, Error* error);

private:
    Client* m_client;
    PackageSystem* m_system;
    std::string m_packageId;
    std::string m_referenceId;
    std::string m_name;
    int32_t m_type = 1;
    JsonValue m_metaData;
    std::map<uint32_t, StrongPtr<PackageRevision>> m_revisions;
    uint32_t m_currentRevision = 0;
    uint32_t m_minRevision = 0;
};

class PackageRegistry : public RefCounted
{
public:
    PackageRegistry(Client* client, PackageSystem* system);
    ~PackageRegistry() override;

    void AddListener(IPackageRegistryListener* listener) { m_listeners.Add(listener); }
    void RemoveListener(IPackageRegistryListener* listener) { m_listeners.Remove(listener); }
    void Update() {}

    // The "OtaPackages" static data.
    void ApplyConfig(IValue& data);
    void Clear();

    uint32_t GetPackageCount() const { return static_cast<uint32_t>(m_packages.size()); }
    // Each a reference added, or null.
    Package* GetPackageAt(uint32_t index) const;
    Package* FindPackageByReferenceId(const char* referenceId) const;
    Package* FindPackage(const char* packageId) const;

    bool IsTrustedHash(const uint8_t* digest) const;
    uint32_t GetTrustedHashCount() const { return m_trustedCount; }
    const char* GetUri() const { return m_uri.c_str(); }

    std::string BuildUpdateDefinitionUrl(const char* packageId, const char* fromHash, const char* toHash) const;
    std::string BuildDefinitionUrl(const char* packageId, const char* hash) const;
    std::string BuildAssetUrl(const char* packageId, const char* file) const;

    // The error-log line "Error %d: %s" and the event "aerie.ota.error".
    void ReportError(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    Client* m_client;
    WeakPtr<PackageSystem> m_system;
    ListenerSet<IPackageRegistryListener> m_listeners;
    std::string m_uri;
    std::vector<uint8_t> m_trusted;
    uint32_t m_trustedCount = 0;
    std::vector<StrongPtr<Package>> m_packages;
    std::map<std::string, Package*> m_byId;
    std::map<std::string, Package*> m_byReference;
};

// The client's over-the-air sub-system.
class PackageSystem : public RefCounted
{
public:
    explicit PackageSystem(Client* client);
    ~PackageSystem() override;

    void Initialise();
    void Update();
    PackageRegistry* GetPackageRegistry() const { return m_registry.Get(); }
    PackageSystemManager* GetManager() const { return m_manager.Get(); }

private:
    Client* m_client;
    StrongPtr<PackageRegistry> m_registry;
    StrongPtr<PackageSystemManager> m_manager;
};

} // namespace Aerie
