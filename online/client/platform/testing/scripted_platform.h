#pragma once

// An in-memory platform for the client's unit tests: files are byte strings in a map, web requests
// wait until the test answers them, and connectivity, device facts and the key store are whatever
// the test sets. Nothing touches the machine.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/platform/platform.h"

namespace Aerie
{
namespace Testing
{

class ScriptedRequest : public IWebRequest
{
public:
    ScriptedRequest(std::string url, int32_t mode) : m_url(std::move(url)), m_mode(mode) {}

    void SetRequestHeader(const char* name, const char* value) override;
    void Send(const void* body, uint32_t length) override;
    int32_t GetStatus() const override { return m_status; }
    int32_t GetResponseCode() const override { return m_code; }
    const char* GetResponseContentType() const override;
    const char* GetResponseHeader(const char* name) const override;
    uint32_t GetBytesAvailable() const override { return static_cast<uint32_t>(m_body.size() - m_read); }
    uint32_t Read(void* buffer, uint32_t size) override;

    // The test's side. Answer: state 2 for 200, 0 for anything else; Fail: no response at all.
    void Answer(int32_t code, const std::string& body, const std::map<std::string, std::string>& headers = {});
    void Fail();

    const std::string& GetUrl() const { return m_url; }
    int32_t GetMode() const { return m_mode; }
    bool WasSent() const { return m_sendCount > 0; }
    int GetSendCount() const { return m_sendCount; }
    const std::string& GetSentBody() const { return m_sentBody; }
    const std::vector<std::pair<std::string, std::string>>& GetRequestHeaders() const { return m_requestHeaders; }

private:
    std::string m_url;
    int32_t m_mode;
    int32_t m_status = WEBREQUESTSTATUS_CREATED;
    int32_t m_code = -1;
    int m_sendCount = 0;
    std::string m_sentBody;
    std::vector<std::pair<std::string, std::string>> m_requestHeaders;
    std::map<std::string, std::string> m_responseHeaders; // names lower-cased
    std::string m_body;
    size_t m_read = 0;
};

class ScriptedPlatform : public IPlatform
{
public:
    ScriptedPlatform();
    ~ScriptedPlatform() override;

    bool IsInternetAvailable() override { return m_connectivity > 0; }
    int32_t GetConnectivityStatus() override { return m_connectivity; }
    const char* GetDeviceProperty(int32_t property) override;
    const char* GetApplicationFolder() override { return "content/"; }
    const char* GetStorageFolder() override { return "save"; }
    const char* GetStorageFolderRoot() override { return "/memory/"; }
    int32_t FileStatus(const char* path, FILESTAT* status) override;
    bool FileDelete(const char* path) override;
    IPlatformFile* OpenFile(const char* path, int32_t mode) override;
    IWebRequest* CreateWebRequest(const char* url, int32_t mode) override;
    bool GetCoordinates(double& latitude, double& longitude, double& error) override;
    IString* GetKeyStoreValue(const char* name) override;
    bool SetKeyStoreValue(const char* name, const char* value) override;
    bool SetKeyStoreValueIf(const char* name, const char* value, const char* expected) override;
    void Update() override { ++m_updateCount; }
    IWebRequest* CreateBasicBackgroundWebRequest(const char* url, int32_t mode) override
    {
        return CreateWebRequest(url, mode);
    }

    // The test's side.
    void SetConnectivity(int32_t status) { m_connectivity = status; }
    void SetDeviceProperty(int32_t property, const std::string& value);
    // Files as committed (a file open for writing is not here until it is closed).
    std::map<std::string, std::string>& Files() { return m_files; }
    // Every request made, in order, each with a reference the platform holds.
    const std::vector<ScriptedRequest*>& Requests() const { return m_requests; }
    ScriptedRequest* LastRequest() const { return m_requests.empty() ? nullptr : m_requests.back(); }
    // The next write of a file fails once (the writer then sees 0 from Write).
    void FailNextWrite() { m_failNextWrite = true; }
    // The write that follows `writes` more successful ones fails once; -1 cancels.
    void FailWriteAfter(int writes) { m_failWriteAfter = writes; }
    // Every Write call made so far.
    int GetWriteCount() const { return m_writeCount; }
    int GetUpdateCount() const { return m_updateCount; }

private:
    friend class MemoryFile;
    int32_t m_connectivity = 1;
    std::string m_deviceProperties[c_devicePropertyCount];
    std::map<std::string, std::string> m_files;
    std::map<std::string, std::string> m_keyStore;
    std::vector<ScriptedRequest*> m_requests;
    bool m_failNextWrite = false;
    int m_failWriteAfter = -1;
    int m_writeCount = 0;
    int m_updateCount = 0;
};

} // namespace Testing
} // namespace Aerie
