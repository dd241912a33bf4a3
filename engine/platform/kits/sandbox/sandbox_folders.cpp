/*
 * Finds the sandbox's folders and reads, replaces and appends files in them. A folder set through
 * SetSandboxFolders wins over the running application's, separately for documents and caches, and
 * the choice is made anew on each call. The private folder is made on demand, so asking for its
 * path can touch the disk, and an empty path means there is nowhere to write. The two paths and
 * their version are plain globals without a lock.
 */
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include "engine/platform/linux/application.h"
#include "engine/platform/platform_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Plinth
{
namespace Kits
{
namespace
{
std::string s_documents;
std::string s_caches;
uint64_t s_version = 0;

// Makes a single level with mkdir, so a missing base ends in the log line and an empty result.
std::string SandboxUnder(const std::string& base)
{
    if (base.empty())
        return std::string();
    const std::string folder = base + "/sandbox";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        PlatformLog(("Sandbox: " + folder + " cannot be made").c_str());
        return std::string();
    }
    // A folder left from before keeps to the owner too.
    ::chmod(folder.c_str(), 0700);
    return folder;
}
} // namespace

void SetSandboxFolders(const std::string& documents, const std::string& caches)
{
    s_documents = documents;
    s_caches = caches;
    ++s_version;
}

uint64_t SandboxFoldersVersion()
{
    return s_version;
}

std::string SandboxDocumentsFolder()
{
    if (!s_documents.empty())
        return SandboxUnder(s_documents);
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? SandboxUnder(application->GetDocumentsPath()) : std::string();
}

std::string SandboxCachesFolder()
{
    if (!s_caches.empty())
        return SandboxUnder(s_caches);
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? SandboxUnder(application->GetCachesPath()) : std::string();
}
std::string CachesFolder()
{
    if (!s_caches.empty())
        return s_caches;
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? application->GetCachesPath() : std::string();
}

bool WriteSandboxFile(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = true;
    size_t done = 0;
    // A write may take only part: of 10 bytes, 4 may go first, and the next call starts at offset
    // 4 with 6 left. An interrupted call is repeated; a result of zero counts as failure, so the
    // loop cannot spin.
    while (written && done < content.size())
    {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    // The content must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    written = written && ::fsync(fd) == 0;
    // Close stands first in the condition so that the descriptor is released after a failed write
    // too.
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadSandboxFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    // An empty file sets the fail bit on `text`, not on `in`, so it still reads as empty content.
    text << in.rdbuf();
    if (in.bad())
        return false;
    content = text.str();
    return true;
}

bool ReadSandboxFile(const std::string& path, std::string& content, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The extra byte reveals a file that is too long: with a limit of 4, a 5-byte file fills all 5
    // and is refused, while a 4-byte one stops at 4.
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || static_cast<size_t>(in.gcount()) > limit)
        return false;
    text.resize(static_cast<size_t>(in.gcount()));
    content = std::move(text);
    return true;
}

bool AppendSandboxRecord(const char* file, const std::string& line)
{
    if (line.find_first_of("\r\n") != std::string::npos)
        return false;
    const std::string folder = SandboxCachesFolder();
    if (folder.empty())
        return false;
    std::ofstream out(folder + "/" + file, std::ios::app);
    out << line << '\n';
    // An open that failed shows here too, since the stream then stays in its failed state.
    if (!out.flush())
    {
        PlatformLog((std::string("Sandbox: ") + file + " cannot be written").c_str());
        return false;
    }
    return true;
}
} // namespace Kits
} // namespace Plinth
