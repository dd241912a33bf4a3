/*
 * Keeps files, key store values and web requests in memory so that a test can drive the client
 * step by step. A write goes into the open file's own buffer and reaches the platform's map when
 * the file closes, which is where FileStatus and later opens look. A request becomes sent when
 * Send is called and gets its result when the test calls Answer or Fail. The platform holds a
 * reference to each request, and an open file holds one to its platform.
 */
#include "online/client/platform/testing/scripted_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Aerie
{
namespace Testing
{
namespace
{

std::string Lower(const char* text)
{
    std::string lowered(text);
    // std::tolower is undefined for negative values other than EOF, so each char goes through
    // unsigned char first.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

} // namespace

void ScriptedRequest::SetRequestHeader(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    m_requestHeaders.emplace_back(name, value);
}

void ScriptedRequest::Send(const void* body, uint32_t length)
{
    ++m_sendCount;
    // A null body is recorded as empty whatever length says.
    m_sentBody.assign(static_cast<const char*>(body), body != nullptr ? length : 0);
    m_status = WEBREQUESTSTATUS_SENT;
}

const char* ScriptedRequest::GetResponseContentType() const
{
    const char* type = GetResponseHeader("content-type");
    return type != nullptr ? type : "";
}

const char* ScriptedRequest::GetResponseHeader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_responseHeaders.find(Lower(name));
    return found != m_responseHeaders.end() ? found->second.c_str() : nullptr;
}

uint32_t ScriptedRequest::Read(void* buffer, uint32_t size)
{
    // m_read stays within the body, so the subtraction cannot wrap. With a body of 10 bytes, 8 of
    // them read and a size of 5, the count is 2.
    const size_t count = std::min<size_t>(size, m_body.size() - m_read);
    if (count == 0)
        return 0;
    std::memcpy(buffer, m_body.data() + m_read, count);
    m_read += count;
    return static_cast<uint32_t>(count);
}

void ScriptedRequest::Answer(int32_t code, const std::string& body, const std::map<std::string, std::string>& headers)
{
    m_code = code;
    m_body = body;
    // A second Answer starts reading again at byte 0 and keeps none of the earlier headers.
    m_read = 0;
    m_responseHeaders.clear();
    for (const auto& [name, value] : headers)
        m_responseHeaders[Lower(name.c_str())] = value;
    m_status = code == 200 ? WEBREQUESTSTATUS_OK : WEBREQUESTSTATUS_FAILED;
}

void ScriptedRequest::Fail()
{
    m_code = -1;
    m_body.clear();
    m_read = 0;
    m_status = WEBREQUESTSTATUS_FAILED;
}

// A file in memory: reads from a copy of the committed bytes, writes into a copy that replaces the
// committed bytes at Close, unless a write failed.
class MemoryFile : public IPlatformFile
{
public:
    MemoryFile(ScriptedPlatform& platform, std::string path, std::string bytes, bool writing)
        : m_platform(&platform)
        , m_path(std::move(path))
        , m_bytes(std::move(bytes))
        , m_writing(writing)
    {
        m_platform->AddRef();
    }
    ~MemoryFile() override
    {
        // A written file whose last reference goes without a Close is committed here. This must
        // come before Release, which may destroy the platform whose map Close stores into.
        Close();
        m_platform->Release();
    }

    bool Close() override
    {
        if (!m_open)
            return false;
        // Cleared before the outcome is known, so a second Close, the destructor's included,
        // returns false and commits nothing.
        m_open = false;
        if (!m_writing)
            return true;
        if (m_failed)
            return false;
        m_platform->m_files[m_path] = m_bytes;
        return true;
    }
    bool IsOpen() const override { return m_open; }
    uint32_t Length() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Read(uint32_t size, void* buffer, uint32_t capacity) override
    {
        if (!m_open || m_writing)
            return 0;
        // Seek may leave the position past the end; the inner min then makes the remainder 0
        // instead of letting it wrap.
        const size_t count = std::min<size_t>(std::min(size, capacity), m_bytes.size() - std::min(m_position, m_bytes.size()));
        if (count == 0)
            return 0;
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return static_cast<uint32_t>(count);
    }
    uint32_t Write(uint32_t size, const void* data) override
    {
        if (!m_open || !m_writing)
            return 0;
        ++m_platform->m_writeCount;
        // After FailWriteAfter(2) the counter goes 2, 1, 0 over two good writes; the third finds
        // 0, fails and leaves it at -1, which means off.
        const bool failAfter = m_platform->m_failWriteAfter == 0;
        if (m_platform->m_failWriteAfter >= 0)
            --m_platform->m_failWriteAfter;
        if (m_platform->m_failNextWrite || failAfter)
        {
            m_platform->m_failNextWrite = false;
            // The failure sticks to this file: later writes may succeed, but Close returns false
            // and the bytes committed earlier stay.
            m_failed = true;
            return 0;
        }
        if (size == 0)
            return 0;
        // A write past the end fills the gap with zeros: 3 bytes, position 5 and size 2 give 7
        // bytes, with bytes 3 and 4 zero.
        if (m_bytes.size() < m_position + size)
            m_bytes.resize(m_position + size);
        std::memcpy(m_bytes.data() + m_position, data, size);
        m_position += size;
        return size;
    }
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        int64_t base = 0;
        if (origin == FILESEEK_CURRENT)
            base = static_cast<int64_t>(m_position);
        else if (origin == FILESEEK_END)
            base = static_cast<int64_t>(m_bytes.size());
        // FILESEEK_SET keeps base at 0. In a 10-byte file, -4 from the end gives 6 and -12 is
        // clamped to 0.
        m_position = static_cast<size_t>(std::max<int64_t>(0, base + offset));
        return static_cast<int64_t>(m_position);
    }
    int64_t Tell() const override { return static_cast<int64_t>(m_position); }

private:
    ScriptedPlatform* m_platform;
    std::string m_path;
    std::string m_bytes;
    size_t m_position = 0;
    bool m_writing;
    bool m_open = true;
    bool m_failed = false;
};

ScriptedPlatform::ScriptedPlatform() = default;

ScriptedPlatform::~ScriptedPlatform()
{
    // Gives back the platform's own reference; a request the client still holds lives on.
    for (ScriptedRequest* request : m_requests)
        request->Release();
}

const char* ScriptedPlatform::GetDeviceProperty(int32_t property)
{
    // The property indexes a fixed array, so the range is checked first.
    if (property < 0 || property >= c_devicePropertyCount)
        return "";
    return m_deviceProperties[property].c_str();
}

void ScriptedPlatform::SetDeviceProperty(int32_t property, const std::string& value)
{
    if (property >= 0 && property < c_devicePropertyCount)
        m_deviceProperties[property] = value;
}

int32_t ScriptedPlatform::FileStatus(const char* path, FILESTAT* status)
{
    if (!IsContainedPath(path))
        return -1;
    const auto found = m_files.find(path);
    if (found == m_files.end())
        return -1;
    if (status != nullptr)
    {
        *status = FILESTAT();
        status->m_status = 0;
        status->m_size = static_cast<uint32_t>(found->second.size());
    }
    return 0;
}

bool ScriptedPlatform::FileDelete(const char* path)
{
    return IsContainedPath(path) && m_files.erase(path) > 0;
}

IPlatformFile* ScriptedPlatform::OpenFile(const char* path, int32_t mode)
{
    if (!IsContainedPath(path))
        return nullptr;
    const auto found = m_files.find(path);
    IPlatformFile* file = nullptr;
    // Any write bit starts an empty buffer, whether or not the path exists. The committed bytes
    // stay readable by others until Close.
    if ((mode & c_fileModeWriteBits) != 0)
        file = new MemoryFile(*this, path, std::string(), true);
    else if (mode == FILEMODE_READ && found != m_files.end())
        file = new MemoryFile(*this, path, found->second, false);
    if (file != nullptr)
        file->AddRef();
    return file;
}

IWebRequest* ScriptedPlatform::CreateWebRequest(const char* url, int32_t mode)
{
    ScriptedRequest* request = new ScriptedRequest(url != nullptr ? url : "", mode);
    request->AddRef(); // the platform's, so the test can answer it whoever else lets go
    m_requests.push_back(request);
    request->AddRef(); // the caller's
    return request;
}

bool ScriptedPlatform::GetCoordinates(double& latitude, double& longitude, double& error)
{
    latitude = longitude = error = 0.0;
    return false;
}

IString* ScriptedPlatform::GetKeyStoreValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_keyStore.find(name);
    // A stored empty string reads as absent, which matches SetKeyStoreValueIf treating it as free
    // to overwrite.
    if (found == m_keyStore.end() || found->second.empty())
        return nullptr;
    String* value = new String(found->second.c_str());
    value->AddRef();
    return value;
}

bool ScriptedPlatform::SetKeyStoreValue(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return false;
    m_keyStore[name] = value;
    return true;
}

bool ScriptedPlatform::SetKeyStoreValueIf(const char* name, const char* value, const char* expected)
{
    if (name == nullptr || value == nullptr)
        return false;
    // operator[] adds an empty entry for a new name, so the first store succeeds whatever is
    // expected. With "a" stored, expecting "b" is refused and expecting "a" replaces it; a null
    // expected counts as "".
    const std::string& stored = m_keyStore[name];
    if (!stored.empty() && stored != (expected != nullptr ? expected : ""))
        return false;
    m_keyStore[name] = value;
    return true;
}

} // namespace Testing
} // namespace Aerie
