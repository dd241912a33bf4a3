#pragma once

// A file of the online client on this machine. Reads go straight to the file; every write goes to
// a temporary file beside the target ("<name>.tmp", one per target, so a killed write leaves at most
// one stray that the next write replaces) and is renamed over the target at Close. A write that
// failed or came up short is thrown away at Close and never replaces good bytes.

#include <cstdint>
#include <string>

#include "online/client/platform/platform.h"

namespace Plinth
{

class Aerie_File : public Aerie::IPlatformFile
{
public:
    // The test's way to make the next writes fail as a full disk would: the hook is asked before each
    // write with the bytes about to go out and answers how many of them to write.
    using WriteFaultHook = uint32_t (*)(uint32_t size, void* context);
    static void SetWriteFaultHook(WriteFaultHook hook, void* context);

    // Null when the file cannot be opened; the path is already vetted by the platform.
    static Aerie_File* OpenForReading(const std::string& path);
    static Aerie_File* OpenForWriting(const std::string& path);

    ~Aerie_File() override;

    bool Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    uint32_t Length() const override;
    uint32_t Read(uint32_t size, void* buffer, uint32_t capacity) override;
    uint32_t Write(uint32_t size, const void* data) override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override;

    static std::string TemporaryPathFor(const std::string& path) { return path + ".tmp"; }

private:
    Aerie_File(int fd, std::string path, bool writing);

    int m_fd = -1;
    std::string m_path;
    bool m_writing = false;
    bool m_failed = false;
};

} // namespace Plinth
