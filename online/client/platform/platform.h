#pragma once

// What the client knows of the machine: files below its storage folder, web requests, device facts,
// connectivity and a small key store. The host implements these; the client never reaches the
// machine any other way. Every object here is reference counted and everything runs on the thread
// that pumps the client.

#include <cstdint>
#include <string>

#include "online/client/core/ref_counted.h"
#include "online/client/json/istring.h"

namespace Aerie
{

// Filled by FileStatus; m_status is 0 when the file exists.
struct FILESTAT
{
    int32_t m_status = -1;
    uint32_t m_size = 0;
};

// Open modes. Any of the bits 0x1e means write access. Every write mode makes its content visible
// under the path only when the file is closed.
enum FILEMODE : int32_t
{
    FILEMODE_READ = 1,            // an existing file, for reading
    FILEMODE_WRITE = 6,           // create or replace
    FILEMODE_CREATE = 10,         // create or replace
    FILEMODE_REPLACE = 14,        // create or replace: what the JSON files use
    FILEMODE_WRITE_FROM_START = 16, // from the start, creating the file when missing
};
constexpr int32_t c_fileModeWriteBits = 0x1e;

enum WEBREQUESTMODE : int32_t
{
    WEBREQUESTMODE_GET = 0,
    WEBREQUESTMODE_POST = 1,
    WEBREQUESTMODE_HEAD = 2,
};

// Request states as GetStatus reports them.
enum WEBREQUESTSTATUS : int32_t
{
    WEBREQUESTSTATUS_FAILED = 0,  // any response but 200, or no response at all
    WEBREQUESTSTATUS_SENT = 1,
    WEBREQUESTSTATUS_OK = 2,      // a response with HTTP status 200
    WEBREQUESTSTATUS_CREATED = 3, // not sent yet
};

enum DEVICEPROPERTY : int32_t
{
    DEVICEPROPERTY_DEVICE_ID = 0,
    DEVICEPROPERTY_DEVICE_TYPE = 1,
    DEVICEPROPERTY_PLATFORM_VERSION = 3,
    DEVICEPROPERTY_MAC_ADDRESS = 4,
    DEVICEPROPERTY_LANGUAGE = 5,
    DEVICEPROPERTY_MODEL = 6,
    DEVICEPROPERTY_MANUFACTURER = 7,
    DEVICEPROPERTY_LOCALE_COUNTRY = 8,
    DEVICEPROPERTY_LOCALE = 9, // a tag such as "en-US"
    DEVICEPROPERTY_ADVERTISING_ID = 10,
    DEVICEPROPERTY_ANDROID_ID = 11,
};
constexpr int32_t c_devicePropertyCount = 12;

// Origins of IPlatformFile::Seek. The numbers are the library's own, not the C library's: hosts
// and the mounted archives pass them as they stand.
enum FILESEEK : int32_t
{
    FILESEEK_CURRENT = 0,
    FILESEEK_SET = 1,
    FILESEEK_END = 2,
};

class IPlatformFile : public RefCounted
{
public:
    // A file opened for writing becomes visible under its path here; true when it did.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual uint32_t Length() const = 0;
    // The smaller of size and capacity when the read succeeds; 0 when it fails or the file is closed.
    virtual uint32_t Read(uint32_t size, void* buffer, uint32_t capacity) = 0;
    // size when every byte was written, 0 otherwise.
    virtual uint32_t Write(uint32_t size, const void* data) = 0;
    // The new position; a position before the start is clamped to 0.
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t Tell() const = 0;
};

class IWebRequest : public RefCounted
{
public:
    // Ignored when the name or value is missing.
    virtual void SetRequestHeader(const char* name, const char* value) = 0;
    // Starts the request (null and 0 for no body); the state becomes 1.
    virtual void Send(const void* body, uint32_t length) = 0;
    virtual int32_t GetStatus() const = 0;
    // -1 before a response.
    virtual int32_t GetResponseCode() const = 0;
    // "" when the response named none.
    virtual const char* GetResponseContentType() const = 0;
    // The name compared without regard to case; null when absent.
    virtual const char* GetResponseHeader(const char* name) const = 0;
    virtual uint32_t GetBytesAvailable() const = 0;
    // Copies up to size unread body bytes and returns the count.
    virtual uint32_t Read(void* buffer, uint32_t size) = 0;
};

class IPlatform : public RefCounted
{
public:
    virtual bool IsInternetAvailable() = 0;
    // 0 none, 1 Wi-Fi or another network that is not mobile data, 2 mobile data.
    virtual int32_t GetConnectivityStatus() = 0;
    // Never null: "" when the device has no such property.
    virtual const char* GetDeviceProperty(int32_t property) = 0;
    virtual const char* GetApplicationFolder() = 0;
    virtual const char* GetStorageFolder() = 0;
    virtual const char* GetStorageFolderRoot() = 0;
    // 0 and the record filled when the file exists, -1 otherwise.
    virtual int32_t FileStatus(const char* path, FILESTAT* status) = 0;
    virtual bool FileDelete(const char* path) = 0;
    // A new file with one reference for the caller, or null.
    virtual IPlatformFile* OpenFile(const char* path, int32_t mode) = 0;
    // A new request in state 3 with one reference for the caller; nothing is sent before Send.
    virtual IWebRequest* CreateWebRequest(const char* url, int32_t mode) = 0;
    virtual bool GetCoordinates(double& latitude, double& longitude, double& error) = 0;
    // The value with a reference for the caller, or null.
    virtual IString* GetKeyStoreValue(const char* name) = 0;
    virtual bool SetKeyStoreValue(const char* name, const char* value) = 0;
    // Stores value unless a non-empty value other than expected is stored.
    virtual bool SetKeyStoreValueIf(const char* name, const char* value, const char* expected) = 0;
    // Called first in every client update.
    virtual void Update() = 0;
    virtual int32_t Reserved() { return 0; }
    virtual IWebRequest* CreateBasicBackgroundWebRequest(const char* url, int32_t mode) = 0;
};

// True for a path that stays inside the storage root: relative, no ".." component, no backslash.
// Names from replies (guids, file names) become paths, so every platform refuses the others.
bool IsContainedPath(const char* path);

// The whole file at path, read in one call. False when it is missing, will not open or reads short.
bool ReadWholeFile(IPlatform& platform, const char* path, std::string& bytes);

} // namespace Aerie
