/*
 * Turns a parsed configuration into packages with numbered revisions, looks them up by id,
 * reference id or index, and builds the URLs of their content. ApplyConfig takes the uri first,
 * then the trusted digests, then passes the items one by one to Package::ReadDefinition; a single
 * refused item empties the package list, and listeners are told once at the end. m_packages owns
 * the packages while the two maps hold plain pointers to the same objects, so the three must
 * change together. PackageSystem creates the registry and its manager in Initialise, and its
 * Update does nothing before that.
 */
#include "online/client/ota/package_registry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "online/client/client.h"
#include "online/client/crypto/base64.h"
#include "online/client/crypto/digest.h"
#include "online/client/error_log.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/state/error.h"

namespace Aerie
{

namespace
{

// A member without adding it: GetMember adds a missing one.
IValue* Find(IValue* object, const char* name)
{
    // A null object, a value of another type and a missing member all give null, so callers need
    // one null check before testing the member's own type.
    return object != nullptr && object->IsObject() && object->HasMember(name) ? object->GetMember(name) : nullptr;
}

// A longer message is cut to 1023 characters and its terminator by snprintf; it is not refused.
constexpr size_t c_messageSize = 1024;
// The size of a SHA-1 digest, and also the step in which the decoded hashblob is divided into
// digests.
constexpr uint32_t c_digestSize = 20;

// With the caller's reference.
Error* NewError(const char* message)
{
    Error* error = new Error(2001, message);
    error->AddRef();
    return error;
}

// The format must hold exactly one %s, filled with the id. A message with further values has to be
// formatted by its caller, as the one about the latest revision is.
Error* DefinitionError(const char* format, const char* packageId)
{
    char message[c_messageSize];
    std::snprintf(message, sizeof message, format, packageId);
    return NewError(message);
}

// Only the ASCII letters change, whatever the locale: 'L' becomes 'l', while digits, '/' and the
// bytes of multi-byte characters stay as they are.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    // Comparing the lengths first keeps a[i] and b[i] in range in the loop below.
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace

bool IsValidPackageId(const char* id)
{
    // Refusing a leading dot rules out "." and ".." as well as hidden file names; later dots are
    // allowed, as in "levels.v2".
    if (id == nullptr || id[0] == '\0' || id[0] == '.')
        return false;
    for (const char* c = id; *c != '\0'; ++c)
    {
        // Separators such as '/' and '\' are not in the list, so an id stays a single path
        // component.
        const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                             *c == '_' || *c == '-' || *c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

bool IsRevisionHash(const char* hash)
{
    // The length is tested before the digits, so a shorter or longer run of valid digits fails
    // too. Both letter cases are accepted.
    if (hash == nullptr || std::strlen(hash) != 40)
        return false;
    for (const char* c = hash; *c != '\0'; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F')))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------

PackageRevision::PackageRevision(Client* client, PackageSystem* system, Package* package, uint32_t number,
                                 const char* hash)
    : m_client(client)
    , m_system(system)
    , m_package(package)
    , m_number(number)
    // The hash names files and URLs: anything but 40 hex digits counts as missing.
    , m_hash(IsRevisionHash(hash) ? hash : "")
{
}

// The first listed path that matches decides the result, and a later entry for the same path is
// not looked at. A path that is not listed fails without any hashing.
bool PackageRevision::VerifyFile(const char* path, const void* data, uint32_t size) const
{
    if (path == nullptr)
        return false;
    for (const auto& [assetPath, hash] : m_assetHashes)
    {
        if (!EqualNoCase(assetPath, path))
            continue;
        // The digest covers the path as well as the content, so the same bytes under another name
        // do not match. The path is lowered because the digest was taken over its lower-case form.
        std::string lower(path);
        for (char& c : lower)
            c = Lower(c);
        Sha1 sha1;
        sha1.Init();
        sha1.Update(lower.data(), static_cast<uint32_t>(lower.size()));
        sha1.Update(data, size);
        uint8_t digest[c_digestSize];
        sha1.Final(digest);
        // 40 hex digits and the terminator.
        char text[2 * c_digestSize + 1];
        // Each call writes two digits and a terminator, which the next pair overwrites; the last
        // one ends the string at index 40.
        for (uint32_t i = 0; i < c_digestSize; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
        // The text has lower-case digits and this comparison is exact, so only a digest listed in
        // lower case can match.
        return hash == text;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

Package::Package(Client* client, PackageSystem* system)
    : m_client(client)
    , m_system(system)
{
}

Package::~Package()
{
    m_revisions.clear();
}

void Package::NotifyDownloadProgress(float progress, Error* error)
{
    // A listener may release the last outside reference to the package during the call; this one
    // keeps it alive until the notification is over.
    StrongPtr<Package> keep(this);
    Listeners().Notify([this, progress, error](IPackageListener& listener) { listener.DownloadProgress(this, progress, error); });
}

// Looks up the revision's number, not its position: with revisions 1 and 3 listed, 2 gives null.
PackageRevision* Package::GetRevision(uint32_t number) const
{
    const auto found = m_revisions.find(number);
    if (found == m_revisions.end())
        return nullptr;
    found->second->AddRef();
    return found->second.Get();
}

// Fields are stored as they are read, so an error leaves the package partly filled; ApplyConfig
// answers one by dropping its packages. It can run again on the same object, and revisions already
// known then keep their objects and hashes.
Error* Package::ReadDefinition(const char* packageId, IValue* value)
{
    if (packageId == nullptr || value == nullptr || !value->IsObject())
        return NewError("packageId is NULL or value is not an object");
    // The id becomes file names and URLs.
    if (!IsValidPackageId(packageId))
        return DefinitionError("package '%s' - packageId is not a valid name", packageId);
    m_packageId = packageId;
    IValue* member = Find(value, "referenceId");
    if (member == nullptr || !member->IsString())
        return DefinitionError("package '%s' - referenceId is not a string", packageId);
    m_referenceId = member->AsString("");
    member = Find(value, "otaPackageName");
    if (member == nullptr || !member->IsString())
        return DefinitionError("package '%s' - otaPackageName is not a string", packageId);
    m_name = member->AsString("");
    // Only the exact text "required" gives 0. Another string, "Required" included, leaves the
    // package optional, while a missing or non-string type is an error.
    m_type = 1;
    member = Find(value, "otaPackageType");
    if (member == nullptr || !member->IsString())
        return DefinitionError("package '%s' - otaPackageType is not a string", packageId);
    if (std::strcmp(member->AsString(""), "required") == 0)
        m_type = 0;
    member = Find(value, "otaPackageMetaData");
    if (member != nullptr && member->IsObject())
        m_metaData.Assign(*member);
    member = Find(value, "currentRevision");
    if (member == nullptr || !member->IsNumber())
        return DefinitionError("package '%s' - currentRevision is not a number", packageId);
    m_currentRevision = member->AsUInt();
    // A missing list is not refused here. On a first read it leaves no revisions, and the check of
    // the current revision at the end then fails.
    member = Find(value, "allRevisions");
    if (member != nullptr && member->IsArray())
    {
        for (uint32_t i = 0; i < member->Size(); ++i)
        {
            IValue* element = member->GetAt(i);
            if (element == nullptr || !element->IsObject())
                return DefinitionError("package '%s' - revision in allRevisions is not an object", packageId);
            IValue* number = Find(element, "revisionNumber");
            if (number == nullptr || !number->IsUInt())
                return DefinitionError("package '%s' - revisionNumber is not a UInt", packageId);
            const uint32_t revision = number->AsUInt();
            // The first entry for a number wins: given 1 with hash A and then 1 with hash B, A
            // stays. This also keeps revision objects that others may hold when the definition is
            // read again.
            if (m_revisions.count(revision) != 0)
                continue;
            IValue* hash = Find(element, "hash");
            // A missing hash does not refuse the definition; the revision exists with an empty
            // one.
            const char* hashText = hash != nullptr && hash->IsString() ? hash->AsString("") : "";
            m_revisions[revision] = StrongPtr<PackageRevision>(new PackageRevision(m_client, m_system, this, revision, hashText));
        }
    }
    member = Find(value, "minRevision");
    if (member != nullptr && member->IsNumber())
        m_minRevision = member->AsUInt();
    // Equal numbers pass: with currentRevision 2, a minRevision of 2 is accepted and 3 is refused.
    if (m_minRevision > m_currentRevision)
        return DefinitionError("package '%s' - minRevision is above currentRevision", packageId);
    // After this check GetRevision(GetCurrentRevision()) finds a revision for a definition that
    // was accepted.
    if (m_revisions.count(m_currentRevision) == 0)
    {
        char message[c_messageSize];
        std::snprintf(message, sizeof message, "package '%s' - latest revision (%d) is not in list of all revisions (size=%d)",
                      packageId, static_cast<int32_t>(m_currentRevision), static_cast<int32_t>(m_revisions.size()));
        return NewError(message);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------

PackageRegistry::PackageRegistry(Client* client, PackageSystem* system)
    : m_client(client)
    , m_system(system)
{
}

PackageRegistry::~PackageRegistry()
{
    Clear();
    m_listeners.Clear();
}

// Packages that others hold references to live on; they only stop being found here. The uri and
// the trusted digests are not touched.
void PackageRegistry::Clear()
{
    m_byId.clear();
    m_byReference.clear();
    m_packages.clear();
}

// The caller must release the result, so the reference is added before the pointer is handed out.
Package* PackageRegistry::GetPackageAt(uint32_t index) const
{
    if (index >= m_packages.size())
        return nullptr;
    m_packages[index]->AddRef();
    return m_packages[index].Get();
}

Package* PackageRegistry::FindPackageByReferenceId(const char* referenceId) const
{
    if (referenceId == nullptr)
        return nullptr;
    const auto found = m_byReference.find(referenceId);
    if (found == m_byReference.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

Package* PackageRegistry::FindPackage(const char* packageId) const
{
    if (packageId == nullptr)
        return nullptr;
    const auto found = m_byId.find(packageId);
    if (found == m_byId.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

// The digests lie end to end without separators, so digest i starts at byte 20 * i; the third, for
// example, at byte 40.
bool PackageRegistry::IsTrustedHash(const uint8_t* digest) const
{
    if (digest == nullptr)
        return false;
    for (uint32_t i = 0; i < m_trustedCount; ++i)
        if (std::memcmp(m_trusted.data() + i * c_digestSize, digest, c_digestSize) == 0)
            return true;
    return false;
}

// The three early returns leave the packages as they were and tell no listener. Packages that the
// new data does not mention stay registered.
void PackageRegistry::ApplyConfig(IValue& data)
{
    IValue* config = data.IsObject() ? Find(&data, "config") : nullptr;
    if (config == nullptr || !config->IsObject())
    {
        ReportError(2001, "no config object in otaPackages static data");
        return;
    }
    IValue* uri = Find(config, "uri");
    m_uri = uri != nullptr && uri->IsString() ? uri->AsString("") : "";
    if (m_uri.empty())
    {
        ReportError(2001, "no CDN uri in config object");
        return;
    }
    IValue* blob = Find(&data, "hashblob");
    if (blob == nullptr || !blob->IsString())
    {
        ReportError(2001, "no hashblob in otaPackages static data");
        return;
    }
    const char* blobText = blob->AsString("");
    // Four characters carry three bytes, and the extra 4 cover a rest after the division: 56
    // characters give a buffer of 46 bytes for the 40 bytes of two digests.
    std::vector<uint8_t> decoded(std::strlen(blobText) / 4 * 3 + 4);
    const int32_t length = Base64Decode(blobText, decoded.data(), static_cast<uint32_t>(decoded.size()));
    // Only whole digests are accepted: 40 bytes pass, while 41 leave a remainder of 1 and are
    // refused. The negative test comes first because a negative length must not reach the resize
    // below.
    if (length < 0 || length % static_cast<int32_t>(c_digestSize) != 0)
    {
        // The digests trusted before stay, with their count.
        ReportError(2001, "invalid hashblob '%s'", blobText);
        return;
    }
    // Cuts the spare room off. The new digests replace the old ones together with their count,
    // which IsTrustedHash relies on to stay inside the array.
    decoded.resize(static_cast<size_t>(length));
    m_trusted = std::move(decoded);
    m_trustedCount = static_cast<uint32_t>(length) / c_digestSize;

    IValue* items = Find(&data, "items");
    if (items != nullptr && items->IsObject())
    {
        for (uint32_t i = 0; i < items->Size(); ++i)
        {
            IValue* name = items->GetMemberName(i);
            IValue* value = items->GetMemberAt(i);
            // An item set to null is skipped, not treated as an error.
            if (name == nullptr || !name->IsString() || value == nullptr || value->IsNull())
                continue;
            const char* packageId = name->AsString("");
            StrongPtr<Package> package;
            const auto found = m_byId.find(packageId);
            Error* error = nullptr;
            if (found == m_byId.end())
            {
                package = new Package(m_client, m_system.Get());
                error = package->ReadDefinition(packageId, value);
                m_packages.push_back(package);
                m_byId[packageId] = package.Get();
            }
            else
            {
                package = found->second;
                // A known id is read into its existing object, so pointers that others hold to the
                // package stay valid.
                error = package->ReadDefinition(packageId, value);
            }
            // The reference id is known only after the read. If two packages share one, the first
            // keeps it and the second can be found by its id alone.
            if (m_byReference.count(package->GetReferenceId()) == 0)
                m_byReference[package->GetReferenceId()] = package.Get();
            if (error != nullptr)
            {
                // The packages read before the bad one go too, so a partial list is not left
                // behind. Clearing comes before reporting, so the registry is already empty when
                // the event is sent.
                Clear();
                // The message contains the package id from the data, so it is passed as an
                // argument and not as the format, where a '%' in it would be interpreted.
                ReportError(error->GetCode(), "%s", error->GetMessage());
                error->Release();
                break;
            }
        }
    }
    // A listener may release the registry while it is being notified. This point is also reached
    // after a failed item, since the loop is only left with break.
    StrongPtr<PackageRegistry> keep(this);
    m_listeners.Notify([this](IPackageRegistryListener& listener) { listener.PackagesChanged(this); });
}

// The uri must bring its own trailing slash, as none is added after it. With hashes A and B the
// file is "A-B.json"; without a starting hash it is "B.json".
std::string PackageRegistry::BuildUpdateDefinitionUrl(const char* packageId, const char* fromHash,
                                                      const char* toHash) const
{
    std::string url = m_uri + (packageId != nullptr ? packageId : "") + "/udef/";
    if (fromHash != nullptr && fromHash[0] != '\0')
        url += std::string(fromHash) + "-";
    return url + (toHash != nullptr ? toHash : "") + ".json";
}

std::string PackageRegistry::BuildDefinitionUrl(const char* packageId, const char* hash) const
{
    return m_uri + (packageId != nullptr ? packageId : "") + "/def/" + (hash != nullptr ? hash : "") + ".json";
}

std::string PackageRegistry::BuildAssetUrl(const char* packageId, const char* file) const
{
    return m_uri + (packageId != nullptr ? packageId : "") + "/" + (file != nullptr ? file : "");
}

void PackageRegistry::ReportError(int32_t code, const char* format, ...)
{
    if (format == nullptr)
        return;
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // The error log may be absent; the event is sent in either case.
    if (ErrorLog* log = m_client->GetErrorLog())
        log->Log("Error %d: %s", code, message);
    JsonValue meta;
    meta["errorcode"] = code;
    meta["errormsg"] = message;
    m_client->TrackEvent("aerie.ota.error", meta);
}

// ---------------------------------------------------------------------------------------------------

PackageSystem::PackageSystem(Client* client)
    : m_client(client)
{
}

PackageSystem::~PackageSystem()
{
    // Others may still hold the registry after this object is gone, so the manager is taken off
    // its listeners before it is dropped.
    if (m_registry && m_manager)
        m_registry->RemoveListener(m_manager.Get());
    m_manager = nullptr;
    m_registry = nullptr;
}

void PackageSystem::Initialise()
{
    // Each part is created only when missing, so a second call changes nothing and does not add
    // the manager as a listener twice.
    if (!m_registry)
        m_registry = new PackageRegistry(m_client, this);
    if (!m_manager)
    {
        m_manager = new PackageSystemManager(m_client, this);
        m_manager->Initialise();
        m_registry->AddListener(m_manager.Get());
    }
}

void PackageSystem::Update()
{
    if (m_registry)
        m_registry->Update();
    if (m_manager)
        m_manager->Update();
}

} // namespace Aerie
