/*
 * Turns the client's platform calls into file-system and engine calls. A file call first passes
 * through Resolve, which refuses the path, places it below the storage root or recognises a
 * shipped offline file, and the caller then decides what that place allows. A request made by
 * CreateWebRequest comes back through StartRequest, which lists it in m_inFlight with a reference
 * of its own. Update matches the transport's results to that list by transfer id, finishes each
 * match and gives the reference back; the destructor does the same, as a failure, for what is
 * left.
 */
#include "online/adapters/platform/aerie_platform.h"

#include "engine/platform/device_properties.h"
#include "engine/platform/key_store.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/reachability.h"
#include "online/adapters/platform/aerie_file.h"
#include "online/adapters/platform/aerie_web_request.h"
#include "online/client/json/istring.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace
{

bool EndsWith(const char* text, const char* ending)
{
    const size_t length = std::strlen(text);
    const size_t endingLength = std::strlen(ending);
    // The length test comes first because the subtraction is unsigned: a text of 1 character
    // against an ending of 4 would wrap to a huge offset.
    return length >= endingLength && std::strcmp(text + length - endingLength, ending) == 0;
}

std::string WithSlash(std::string folder)
{
    // An empty folder becomes "/"; it is tested first because back() needs a character. The slash
    // also keeps Resolve's prefix test to whole folder names: "/data/root/" does not match
    // "/data/root2/x".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The engine's table entry behind each of the client's device properties; -1 where the machine has
// nothing to give.
int EnginePropertyFor(int32_t property)
{
    switch (property)
    {
    case Aerie::DEVICEPROPERTY_DEVICE_TYPE:
        return DeviceProperties::DEVICE_CATEGORY;
    case Aerie::DEVICEPROPERTY_PLATFORM_VERSION:
        return DeviceProperties::OS_VERSION;
    case Aerie::DEVICEPROPERTY_LANGUAGE:
        return DeviceProperties::LANGUAGE;
    case Aerie::DEVICEPROPERTY_MODEL:
        return DeviceProperties::DEVICE_NAME; // the machine identifier, the model on a phone
    case Aerie::DEVICEPROPERTY_MANUFACTURER:
        return DeviceProperties::DEVICE_MANUFACTURER;
    case Aerie::DEVICEPROPERTY_LOCALE_COUNTRY:
        return DeviceProperties::COUNTRY;
    case Aerie::DEVICEPROPERTY_LOCALE:
        return DeviceProperties::LOCALE;
    // Properties without an engine entry and unknown numbers end here. The device id has no case
    // because GetDeviceProperty answers it before this lookup.
    default:
        return -1;
    }
}

// The files that hold what the service has not confirmed yet: a user's transaction log (spent and
// earned currency) and the purchases (paid orders). A crash of the machine must not lose them; every
// other file is fetched or rebuilt again, so the rename that survives a killed process is enough.
bool IsDurable(const std::string& path)
{
    // The slash in each ending makes it match the whole file name, so "NotUserTransactions.json"
    // is not durable.
    return EndsWith(path.c_str(), "/UserTransactions.json") || EndsWith(path.c_str(), "/Purchases.json");
}

} // namespace

Aerie_Platform::Aerie_Platform(const Options& options)
    : m_storageRoot(WithSlash(options.m_storageRoot))
    , m_applicationFolder(WithSlash(options.m_applicationFolder))
    , m_deviceId(options.m_deviceId)
    , m_requestTimeoutSeconds(options.m_requestTimeoutSeconds)
    , m_maxResponseBytes(options.m_maxResponseBytes)
{
}

Aerie_Platform::~Aerie_Platform()
{
    // Whatever is still in flight ends here, failed; its owners may still read it.
    for (Aerie_WebRequest* request : m_inFlight)
    {
        // The transfer is cancelled before its request is told of the failure. Release comes last
        // since it may drop the final reference.
        m_transport.Cancel(request->GetTransferId());
        request->Finish(Linux::HttpTransportResult{Linux::kHttpTransportCouldNotConnect, {}, {}});
        request->Release();
    }
}

bool Aerie_Platform::IsInternetAvailable()
{
    return GetConnectivityStatus() > 0;
}

int32_t Aerie_Platform::GetConnectivityStatus()
{
    return Reachability::ReachabilityForInternetConnection();
}

// Answers from the engine's table share m_property, so a returned pointer holds only until the
// next call. Callers must copy the text before asking for another property.
const char* Aerie_Platform::GetDeviceProperty(int32_t property)
{
    if (property == Aerie::DEVICEPROPERTY_DEVICE_ID)
        return m_deviceId.c_str();
    const int name = EnginePropertyFor(property);
    m_property.clear();
    if (name < 0)
        return "";
    // Called on each lookup, so an instance deleted in between is made again. A missing instance
    // or a null value leaves the answer empty, never null.
    DeviceProperties::Init();
    if (DeviceProperties::m_instance != nullptr)
    {
        const char* value = DeviceProperties::m_instance->GetProperty(static_cast<DeviceProperties::DevicePropertyName>(name));
        if (value != nullptr)
            m_property = value;
    }
    if (property == Aerie::DEVICEPROPERTY_LOCALE)
    {
        // The client sends a language tag ("en-US"), not a system locale name ("en_US.UTF-8").
        m_property = m_property.substr(0, m_property.find_first_of(".@"));
        // Without a "." or "@" the search gives npos and the whole name is kept. "de_DE@euro" is
        // cut to "de_DE" and becomes "de-DE" here.
        std::replace(m_property.begin(), m_property.end(), '_', '-');
    }
    return m_property.c_str();
}

// Leaves out untouched when it refuses, so callers must check the place before using the path.
// With the root "/data/", both "save/a.json" and "/data/save/a.json" give "/data/save/a.json".
Aerie_Platform::Place Aerie_Platform::Resolve(const char* path, std::string& out) const
{
    if (path == nullptr)
        return Place::Refused;
    const char* relative = path;
    // Revision and patch paths are built on GetStorageFolderRoot, so they arrive whole.
    if (std::strncmp(path, m_storageRoot.c_str(), m_storageRoot.size()) == 0)
        relative = path + m_storageRoot.size();
    // Checked after the root is stripped, because a whole path starts with "/" and would be
    // refused as it stands.
    if (!Aerie::IsContainedPath(relative))
    {
        PlatformLog("online files: a path that leaves the storage folder was refused");
        return Place::Refused;
    }
    // Only a bare name means shipped data: "save/x.offline", or the same name given below the
    // storage root, stays in storage.
    if (relative == path && std::strchr(path, '/') == nullptr &&
        (EndsWith(path, ".offline") || EndsWith(path, ".offline.sig")))
    {
        out = m_applicationFolder + path;
        return Place::Offline;
    }
    out = m_storageRoot + relative;
    return Place::Storage;
}

int32_t Aerie_Platform::FileStatus(const char* path, Aerie::FILESTAT* status)
{
    std::string resolved;
    if (Resolve(path, resolved) == Place::Refused)
        return -1;
    struct stat info;
    // A folder or other non-regular file counts as missing, and status is left as it was.
    if (stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    if (status != nullptr)
    {
        *status = Aerie::FILESTAT();
        status->m_status = 0;
        // The client's size field has 32 bits, so a file of 5 GiB reports 4294967295 instead of a
        // wrapped small number.
        status->m_size = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
    }
    return 0;
}

bool Aerie_Platform::FileDelete(const char* path)
{
    std::string resolved;
    if (Resolve(path, resolved) != Place::Storage)
        return false;
    return unlink(resolved.c_str()) == 0;
}

Aerie::IPlatformFile* Aerie_Platform::OpenFile(const char* path, int32_t mode)
{
    std::string resolved;
    const Place place = Resolve(path, resolved);
    if (place == Place::Refused)
        return nullptr;
    Aerie_File* file = nullptr;
    // Any write bit makes this a write, whatever else is set. A mode with no write bit that is not
    // exactly FILEMODE_READ opens nothing and returns null.
    if ((mode & Aerie::c_fileModeWriteBits) != 0)
    {
        // The shipped offline data is the game's, not the client's to change.
        if (place == Place::Offline)
        {
            PlatformLog("online files: the shipped offline data is read-only");
            return nullptr;
        }
        // Only durable files get the flusher, which syncs them away from the thread that closes
        // them.
        file = Aerie_File::OpenForWriting(resolved, IsDurable(resolved) ? &m_flusher : nullptr);
    }
    else if (mode == Aerie::FILEMODE_READ)
    {
        file = Aerie_File::OpenForReading(resolved);
    }
    // This is the reference handed to the caller, who must release it.
    if (file != nullptr)
        file->AddRef();
    return file;
}

Aerie::IWebRequest* Aerie_Platform::CreateWebRequest(const char* url, int32_t mode)
{
    // The range test relies on GET being the lowest mode and HEAD the highest.
    if (url == nullptr || mode < Aerie::WEBREQUESTMODE_GET || mode > Aerie::WEBREQUESTMODE_HEAD)
        return nullptr;
    Aerie_WebRequest* request = new Aerie_WebRequest(this, url, mode);
    request->AddRef();
    return request;
}

// Overwrites the transfer's limits with the platform's own. An id of 0 means nothing started: no
// reference is taken and the request is not listed.
bool Aerie_Platform::StartRequest(Aerie_WebRequest* request, Linux::HttpTransportRequest&& transfer, uint64_t& id)
{
    transfer.m_timeoutSeconds = m_requestTimeoutSeconds;
    transfer.m_maxBodyBytes = m_maxResponseBytes;
    id = m_transport.Start(std::move(transfer));
    if (id == 0)
        return false;
    // Keeps the request alive until its result arrives, even if its owner lets go earlier.
    request->AddRef();
    m_inFlight.push_back(request);
    return true;
}

void Aerie_Platform::Update()
{
    if (m_inFlight.empty())
        return;
    m_finished.clear();
    m_transport.Poll(m_finished);
    for (auto& [id, result] : m_finished)
    {
        const auto found = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                                        [id = id](Aerie_WebRequest* r) { return r->GetTransferId() == id; });
        if (found == m_inFlight.end())
            continue;
        Aerie_WebRequest* request = *found;
        // The pointer was copied first because erase invalidates found. Unlisting before Finish
        // means the list may grow during that call without upsetting an iterator still in use.
        m_inFlight.erase(found);
        request->Finish(std::move(result));
        request->Release();
    }
    // Drops the response data now instead of holding it until the next Update.
    m_finished.clear();
}

// The outputs are written even when the answer is false; before the first fix they are all 0.
bool Aerie_Platform::GetCoordinates(double& latitude, double& longitude, double& error)
{
    latitude = m_latitude;
    longitude = m_longitude;
    error = m_coordinateError;
    return m_hasCoordinates;
}

void Aerie_Platform::SetCoordinates(double latitude, double longitude, double error)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_coordinateError = error;
    m_hasCoordinates = true;
}

Aerie::IString* Aerie_Platform::GetKeyStoreValue(const char* name)
{
    std::string value;
    if (name == nullptr || !KeyStore::GetValue(name, value))
        return nullptr;
    // The caller owns the one reference taken below; an unknown name gives null, not an empty
    // text.
    Aerie::String* text = new Aerie::String(value.c_str());
    text->AddRef();
    return text;
}

bool Aerie_Platform::SetKeyStoreValue(const char* name, const char* value)
{
    return name != nullptr && value != nullptr && KeyStore::SetValue(name, value);
}

bool Aerie_Platform::SetKeyStoreValueIf(const char* name, const char* value, const char* expected)
{
    // A null expected is passed on as an empty text, so the store never receives a null pointer.
    return name != nullptr && value != nullptr && KeyStore::SetValueIf(name, value, expected != nullptr ? expected : "");
}

} // namespace Plinth
