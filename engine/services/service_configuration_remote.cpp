// The remote half of the service configuration: the cached envelope read at start-up, the fetch
// schedule, the key-store override and the merged configuration the providers read.

#include "engine/core/base64.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/reachability.h"
#include "engine/services/remote_configuration_cdn.h"
#include "engine/services/remote_configuration_dns.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <json/json.h>

#include <cstring>
#include <vector>

namespace Plinth
{
namespace
{
// A cached envelope larger than this is not a configuration of ours.
constexpr unsigned int c_maxCachedDataBytes = 1u << 20;

IRemoteConfigurationResolver* MakeRealResolver(bool cdn)
{
    if (cdn)
        return new RemoteConfigurationCDN();
    return new RemoteConfigurationDNS();
}

// One factory shared by every ServiceConfiguration; the reference lets SetResolverFactory replace
// it in place.
ServiceConfiguration::ResolverFactory& Factory()
{
    static ServiceConfiguration::ResolverFactory s_factory = &MakeRealResolver;
    return s_factory;
}

unsigned int SaveMount()
{
    return StringHash("save", 4);
}

// The address names two files of the save mount, so only a plain dotted host name is taken.
bool IsCacheableAddress(const std::string& address)
{
    // The accepted characters leave out slashes and colons, and with the leading dot refused as
    // well, the address cannot form a path.
    if (address.empty() || address.size() > 255)
        return false;
    for (char c : address)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return address[0] != '.';
}

bool ReadWhole(const std::string& name, std::vector<unsigned char>& out)
{
    // The size is asked first, so an oversized file is turned away before it is loaded.
    const unsigned int size = File::SizeOfFile(name.c_str(), SaveMount());
    if (size == 0 || size > c_maxCachedDataBytes)
        return false;
    File file(name.c_str(), FileOpenMode::Read, SaveMount());
    if (!file.Load())
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(file.Data());
    out.assign(bytes, bytes + file.Size());
    file.Unload();
    return !out.empty();
}

// Creates or replaces the file through the file layer's temporary file; false when anything of it
// failed, and then the old file stays.
bool WriteWhole(const std::string& name, const unsigned char* bytes, unsigned int length)
{
    File file(name.c_str(), static_cast<FileOpenMode::Type>(7), SaveMount());
    if (!file.Open())
        return false;
    const bool written = file.Write(bytes, length);
    // Closed even when the write failed; success needs both results.
    const bool closed = file.Close();
    return written && closed;
}

const Json::Value* Member(const Json::Value& object, const char* name)
{
    return object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
}

// Base64 text into bytes, in a buffer as long as the text.
bool DecodeInto(const std::string& text, std::vector<unsigned char>& out)
{
    // The extra byte keeps the buffer non-empty for an empty text. A 128-byte signature is 172
    // Base64 characters, so it gets 173 bytes here and is cut to 128 below.
    out.assign(text.size() + 1, 0);
    const long length = Base64::Decode(text.c_str(), out.data(), static_cast<unsigned long>(out.size()));
    if (length < 0)
        return false;
    out.resize(static_cast<size_t>(length));
    return true;
}
} // namespace

// Takes effect with the next fetch; a resolver already running is kept.
void ServiceConfiguration::SetResolverFactory(ResolverFactory factory)
{
    Factory() = factory != nullptr ? factory : &MakeRealResolver;
}

void ServiceConfiguration::StartRemoteConfig()
{
    const long long now = RemoteConfigNow();
    m_nextOverrideCheck = now + 5;
    // A cached configuration counts as expired, so the first fetch comes with the next second.
    m_nextFetchTime = now;
    // The override is loaded before the cache. With no remote configuration yet it is just stored,
    // and the cache load then merges both and notifies once.
    LoadLocalConfig();
    if (!m_remoteConfigAddress.empty())
        LoadRemoteConfigCache(m_remoteConfigAddress);
}

void ServiceConfiguration::StopRemoteConfig()
{
    // The resolver goes first because its delegates are bound to this object and the
    // configurations deleted below.
    delete m_resolver;
    m_resolver = nullptr;
    delete m_remoteConfig;
    delete m_localOverride;
    delete m_mergedConfig;
    m_remoteConfig = m_localOverride = m_mergedConfig = nullptr;
}

// The pointer leads into the merged object, which BuildConfig overwrites, so callers must not keep
// it past the next configuration change. Without a remote configuration the answer is null even
// when an override is stored.
const Json::Value* ServiceConfiguration::GetRemoteConfig(const char* name) const
{
    if (m_remoteConfig == nullptr || name == nullptr || m_mergedConfig == nullptr || !m_mergedConfig->isObject())
        return nullptr;
    const Json::Value* member = m_mergedConfig->find(name, name + std::strlen(name));
    return member != nullptr && !member->isNull() ? member : nullptr;
}

// Does at most one resolver step per call: it removes a finished resolver, advances a running one,
// or starts a new fetch if the schedule allows. The override check is independent of that and
// comes first.
void ServiceConfiguration::Update()
{
    const long long now = RemoteConfigNow();
    if (m_nextOverrideCheck < now)
    {
        m_nextOverrideCheck = now + 10;
        LoadLocalConfig();
    }
    if (m_resolver != nullptr)
    {
        // OnRemoteConfigResolved just raises this flag, since it may be running inside the
        // resolver's own call; deleting the resolver there would destroy an object still in use.
        // It is deleted here, on a later Update.
        if (m_resolutionFinished)
        {
            delete m_resolver;
            m_resolver = nullptr;
            m_fetchInProgress = false;
            m_resolutionFinished = false;
        }
        else
        {
            m_resolver->Update();
        }
        return;
    }
    // With an expiry of 100, the first second that lets a fetch through is 106. Without a
    // configuration the expiry is ignored and the retry time alone decides.
    if (m_remoteConfig != nullptr && m_expiryTime + 5 >= now)
        return;
    if (m_nextFetchTime >= now)
        return;
    // Set before the call, so an attempt that returns early, for example without a network, also
    // waits before the next one.
    m_nextFetchTime = now + 5;
    FetchRemoteConfig();
}

// The attempt counter picks the route: it starts at 1, so attempts 1 to 4 use DNS and the 5th the
// CDN. It grows on failures alone; after a success or an unchanged answer the next fetch stays on
// the route that worked.
void ServiceConfiguration::FetchRemoteConfig()
{
    if (Reachability::ReachabilityForInternetConnection() == Reachability::NotReachable)
        return;
    if (m_remoteConfigAddress.empty() || m_fetchInProgress)
        return;
    IRemoteConfigurationResolver* resolver = Factory()(NextFetchUsesCdn());
    if (resolver == nullptr)
        return;
    // Set before Resolve: a resolver may report from inside it.
    m_resolver = resolver;
    m_fetchInProgress = true;
    // Cleared before Resolve as well, otherwise a report made during the call would be lost and
    // the resolver would not be released.
    m_resolutionFinished = false;
    resolver->Resolve(m_remoteConfigAddress.c_str(),
                      RemoteConfigCheckChangeDelegate(this, &ServiceConfiguration::OnRemoteConfigCheckChange),
                      RemoteConfigResolvedDelegate(this, &ServiceConfiguration::OnRemoteConfigResolved));
}

// True means the offered signature differs from that of the configuration in place, or that none
// was given.
bool ServiceConfiguration::OnRemoteConfigCheckChange(const unsigned char* signature)
{
    return signature == nullptr || std::memcmp(signature, m_remoteSignature, sizeof m_remoteSignature) != 0;
}

// Ends a fetch in one of three ways. An unchanged answer just moves the expiry; a readable new
// configuration is cached, put in place and announced; anything else counts as a failed attempt
// and schedules a retry.
void ServiceConfiguration::OnRemoteConfigResolved(REMOTECONFIG_STATUS status, const char* address,
                                                  const char* text, const unsigned char* signature,
                                                  const unsigned char* data, int length,
                                                  unsigned long long expiry)
{
    m_resolutionFinished = true;
    if (status == REMOTECONFIG_UNCHANGED)
    {
        m_expiryTime = static_cast<long long>(expiry);
        return;
    }
    if (status == REMOTECONFIG_SUCCESS && address != nullptr && text != nullptr && signature != nullptr &&
        data != nullptr && length > 0)
    {
        Json::Value value;
        if (RemoteConfigEnvelope::ReadConfiguration(text, value))
        {
            // The cache receives the envelope's signature and data, not the decrypted text,
            // because LoadRemoteConfigCache verifies and decrypts them again at start-up. A failed
            // save does not stop the configuration from being used.
            SaveRemoteConfigCache(address, signature, c_remoteConfigSignatureLength, data,
                                  static_cast<unsigned int>(length));
            if (m_remoteConfig == nullptr)
                m_remoteConfig = new Json::Value();
            m_remoteConfig->swap(value);
            m_expiryTime = static_cast<long long>(expiry);
            std::memcpy(m_remoteSignature, signature, sizeof m_remoteSignature);
            PlatformLog("Remote configuration: a new configuration was verified and cached");
            // Called last, when configuration, expiry and signature already belong together,
            // because it notifies code that may read them.
            OnRemoteConfig();
            return;
        }
        // A verified envelope whose text is not a configuration must not hold every attempt on
        // one route: it counts as a failed attempt.
        PlatformLog("Remote configuration: the verified configuration is not a JSON object; ignored");
    }
    // Counted from the end of the attempt. A fetch begun at 100 had set 105; if it fails at 130,
    // this moves the time to 135, where the old value would allow a retry almost at once.
    m_nextFetchTime = RemoteConfigNow() + 5;
    ++m_fetchAttempt;
}

void ServiceConfiguration::SaveRemoteConfigCache(const std::string& address, const unsigned char* signature,
                                                 unsigned int signatureLength, const unsigned char* data,
                                                 unsigned int dataLength)
{
    if (!IsCacheableAddress(address) || signature == nullptr || data == nullptr || dataLength == 0)
        return;
    // The data first: a kill after its rename leaves the old signature beside it, a pair that
    // does not verify; the signature never goes down without its own data.
    if (!WriteWhole(address + ".dat", data, dataLength))
        return;
    WriteWhole(address + ".sig", signature, signatureLength);
}

void ServiceConfiguration::LoadRemoteConfigCache(const std::string& address)
{
    if (!IsCacheableAddress(address))
        return;
    std::vector<unsigned char> data, signature;
    if (!ReadWhole(address + ".dat", data) || !ReadWhole(address + ".sig", signature))
        return;
    // Checked before Verify and the copy into m_remoteSignature, which both rely on the full
    // length.
    if (signature.size() != c_remoteConfigSignatureLength)
        return;
    const unsigned int dataLength = static_cast<unsigned int>(data.size());
    std::string text;
    Json::Value value;
    // The order matters: the tests stop at the first failure, so data that does not verify is not
    // decrypted, and text is parsed after both steps succeeded.
    if (!RemoteConfigEnvelope::Verify(signature.data(), c_remoteConfigSignatureLength, data.data(), dataLength) ||
        !RemoteConfigEnvelope::Decrypt(data.data(), dataLength, text) ||
        !RemoteConfigEnvelope::ReadConfiguration(text, value))
    {
        PlatformLog("Remote configuration: the cached configuration does not verify; not used");
        return;
    }
    if (m_remoteConfig == nullptr)
        m_remoteConfig = new Json::Value();
    m_remoteConfig->swap(value);
    // Long past: the cache is used at once and a fetch follows as soon as the schedule allows.
    m_expiryTime = 10;
    std::memcpy(m_remoteSignature, signature.data(), sizeof m_remoteSignature);
    PlatformLog("Remote configuration: the cached configuration was verified");
    OnRemoteConfig();
}

// Follows the key store's current entry. An absent entry drops the override, an unreadable or
// unverified one leaves the previous override in force, and one with the same signature is
// skipped, which spares the verification on each periodic check.
void ServiceConfiguration::LoadLocalConfig()
{
    std::string stored;
    if (!KeyStore::GetValue("configOverride", stored))
    {
        // The merged configuration keeps it until the next remote configuration arrives.
        std::memset(m_overrideSignature, 0, sizeof m_overrideSignature);
        delete m_localOverride;
        m_localOverride = nullptr;
        return;
    }
    std::vector<unsigned char> signature, data;
    if (!DecodeOverride(stored, signature, data))
        return;
    // DecodeOverride has already insisted on the full signature length, so the comparison stays
    // inside the vector.
    if (std::memcmp(signature.data(), m_overrideSignature, sizeof m_overrideSignature) == 0)
        return;
    Json::Value value;
    if (!OpenOverride(signature, data, value))
        return;
    if (m_localOverride == nullptr)
        m_localOverride = new Json::Value();
    m_localOverride->swap(value);
    // Recorded after the override was opened, so an entry that fails is tried again at the next
    // check. Clearing it when the entry disappears lets the same override be loaded again if it
    // returns.
    std::memcpy(m_overrideSignature, signature.data(), sizeof m_overrideSignature);
    PlatformLog("Remote configuration: the local override was verified");
    // Does nothing until a remote configuration exists; the stored override is merged when one
    // arrives.
    OnRemoteConfig();
}

bool ServiceConfiguration::DecodeOverride(const std::string& stored, std::vector<unsigned char>& signature,
                                          std::vector<unsigned char>& data)
{
    Json::Value envelope;
    if (!RemoteConfigEnvelope::ReadConfiguration(stored, envelope))
        return false;
    const Json::Value* signatureText = Member(envelope, "signature");
    const Json::Value* dataText = Member(envelope, "data");
    if (signatureText == nullptr || dataText == nullptr || !signatureText->isString() || !dataText->isString())
        return false;
    return DecodeInto(signatureText->asString(), signature) && DecodeInto(dataText->asString(), data) &&
           signature.size() == c_remoteConfigSignatureLength && !data.empty();
}

// Repeats the length checks because it can be called without DecodeOverride.
bool ServiceConfiguration::OpenOverride(const std::vector<unsigned char>& signature,
                                        const std::vector<unsigned char>& data, Json::Value& value)
{
    const unsigned int dataLength = static_cast<unsigned int>(data.size());
    std::string text;
    return signature.size() == c_remoteConfigSignatureLength && !data.empty() &&
           RemoteConfigEnvelope::Verify(signature.data(), c_remoteConfigSignatureLength, data.data(), dataLength) &&
           RemoteConfigEnvelope::Decrypt(data.data(), dataLength, text) &&
           RemoteConfigEnvelope::ReadConfiguration(text, value);
}

// Rebuilds the merged object before anyone is notified, so the version service, synced first, and
// then the manager's listeners find the new values.
void ServiceConfiguration::OnRemoteConfig()
{
    if (m_remoteConfig == nullptr)
        return;
    BuildConfig();
    // From the remote configuration itself: an override cannot change the verdict.
    const Json::Value* update = Member(*m_remoteConfig, "update");
    // JsonCpp's isInt also accepts a real such as 3.0, so the type is tested too; isInt then
    // refuses an unsigned value too large for int. A missing or unfit member keeps the previous
    // update value.
    if (update != nullptr && (update->type() == Json::intValue || update->type() == Json::uintValue) &&
        update->isInt())
        m_updateValue = update->asInt();
    ServiceManager* manager = ServiceManager::GetInstance();
    if (IService* versions = manager->FindAggregate("IVersionService"))
        static_cast<IVersionServiceAggregate*>(versions)->Sync();
    manager->OnRemoteConfigChanged();
}

// Starts from a fresh copy of the remote configuration, so members of an earlier override do not
// linger. The remote configuration must exist; OnRemoteConfig checks that.
void ServiceConfiguration::BuildConfig()
{
    if (m_mergedConfig == nullptr)
        m_mergedConfig = new Json::Value();
    *m_mergedConfig = *m_remoteConfig;
    if (m_localOverride != nullptr)
        DeepMerge(*m_mergedConfig, *m_localOverride);
}

// Objects are merged member by member and other values, arrays included, are replaced whole.
// Merging {"a":{"y":3},"b":[2]} into {"a":{"x":1,"y":2},"b":[1]} gives
// {"a":{"x":1,"y":3},"b":[2]}. A null in the source replaces the target's value, and
// GetRemoteConfig then answers null for a top-level member.
void ServiceConfiguration::DeepMerge(Json::Value& target, const Json::Value& source)
{
    if (!target.isObject() || !source.isObject())
    {
        target = source;
        return;
    }
    for (auto member = source.begin(); member != source.end(); ++member)
    {
        const std::string key = member.name();
        if (member->isObject())
        {
            const Json::Value* existing = target.find(key.data(), key.data() + key.size());
            // A member absent from the target starts as null, so the recursive call simply takes
            // over the source object.
            Json::Value copy = existing != nullptr ? *existing : Json::Value();
            DeepMerge(copy, *member);
            target[key] = std::move(copy);
        }
        else
        {
            target[key] = *member;
        }
    }
}
} // namespace Plinth
