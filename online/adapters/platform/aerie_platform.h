#pragma once

// The online client's platform on Linux: its files below a storage root, its web requests over the
// engine's HTTP transport, and the engine's device table, key store and reachability.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/linux/http_transport.h"
#include "online/adapters/platform/aerie_file.h"
#include "online/client/platform/platform.h"

namespace Plinth
{

class Aerie_WebRequest;

// Seconds a request may take from Send to its last byte.
constexpr int c_aerieRequestTimeout = 30;
// A longer response body ends the request in state 0.
constexpr size_t c_aerieMaxResponseBytes = 64u * 1024u * 1024u;

class Aerie_Platform : public Aerie::IPlatform
{
public:
    struct Options
    {
        // Files live under <storage root>/save/; tests pass a temporary folder.
        std::string m_storageRoot;
        // The content folder; the offline static data ships there.
        std::string m_applicationFolder;
        // The engine's device id (the host's Application::GetDeviceId).
        std::string m_deviceId;
        int m_requestTimeoutSeconds = c_aerieRequestTimeout;
        size_t m_maxResponseBytes = c_aerieMaxResponseBytes;
    };

    explicit Aerie_Platform(const Options& options);
    ~Aerie_Platform() override;

    bool IsInternetAvailable() override;
    int32_t GetConnectivityStatus() override;
    const char* GetDeviceProperty(int32_t property) override;
    const char* GetApplicationFolder() override { return m_applicationFolder.c_str(); }
    const char* GetStorageFolder() override { return "save"; }
    const char* GetStorageFolderRoot() override { return m_storageRoot.c_str(); }
    int32_t FileStatus(const char* path, Aerie::FILESTAT* status) override;
    bool FileDelete(const char* path) override;
    Aerie::IPlatformFile* OpenFile(const char* path, int32_t mode) override;
    Aerie::IWebRequest* CreateWebRequest(const char* url, int32_t mode) override;
    // The last fix the host accepted; false before one.
    bool GetCoordinates(double& latitude, double& longitude, double& error) override;
    // The host's accepted fix: where, and how exact in metres.
    void SetCoordinates(double latitude, double longitude, double error);
    Aerie::IString* GetKeyStoreValue(const char* name) override;
    bool SetKeyStoreValue(const char* name, const char* value) override;
    bool SetKeyStoreValueIf(const char* name, const char* value, const char* expected) override;
    // Moves the requests in flight on and finishes those whose answer arrived.
    void Update() override;
    Aerie::IWebRequest* CreateBasicBackgroundWebRequest(const char* url, int32_t mode) override
    {
        return CreateWebRequest(url, mode);
    }

    // The request's side: false when the transfer could not start.
    bool StartRequest(Aerie_WebRequest* request, Linux::HttpTransportRequest&& transfer, uint64_t& id);
    size_t GetInFlightCount() const { return m_inFlight.size(); }
    // The engine's device id once it changed during the run; device property 0 answers it from now.
    void SetDeviceId(const std::string& id) { m_deviceId = id; }
    // Returns once the durable files written so far are on the disk.
    void FlushFiles() { m_flusher.Drain(); }

private:
    enum class Place
    {
        Refused,
        Storage,
        Offline, // a shipped offline static-data file, read-only
    };
    // The file-system path of a client path, or Refused (logged) for one that would leave the root.
    Place Resolve(const char* path, std::string& out) const;

    std::string m_storageRoot; // with a trailing "/"
    std::string m_applicationFolder;
    std::string m_deviceId;
    int m_requestTimeoutSeconds;
    size_t m_maxResponseBytes;
    std::string m_property; // the text GetDeviceProperty hands out last
    bool m_hasCoordinates = false;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_coordinateError = 0.0;
    Linux::HttpTransport m_transport;
    std::vector<Aerie_WebRequest*> m_inFlight; // one reference each
    std::vector<std::pair<uint64_t, Linux::HttpTransportResult>> m_finished;
    Aerie_FileFlusher m_flusher;
};

} // namespace Plinth
