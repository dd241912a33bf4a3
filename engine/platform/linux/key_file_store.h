#pragma once

// Small named values kept as one file per name in a private folder: the stand-in for the phone's
// keychain and for its cloud key-value store, neither of which Linux has. The folder is created
// with mode 0700 and every file with 0600, since the values are account data. A value is replaced
// by writing a temporary file beside it and renaming it over the old one, so a crash leaves the old
// value or the new one. Writers in other processes are kept apart by an advisory lock on the
// folder, which is what makes a compare-and-set hold across processes.

#include <string>
#include <string_view>

namespace Plinth
{
namespace Linux
{
// Whether a key name can serve as a file name of its own without naming anything else: 1 to 200
// bytes, no separators ("/" or "\"), no ":" (read as a drive or scheme prefix elsewhere), no
// control bytes, and no leading "." (which also rules out "." and "..", and keeps names apart from
// the store's temporary files).
bool IsValidKeyName(const char* name);

class KeyFileStore
{
public:
    // Values larger than this are refused on reading: a key store holds small values, and a
    // swollen file must not become a huge allocation.
    static constexpr size_t MaxValueSize = 16u * 1024u * 1024u;

    enum class ReadResult
    {
        Found,
        Missing,
        // The name was refused, or the file could not be read (not a regular file, too big, I/O).
        Failed,
    };

    // Nothing is touched on the disk until the first call that needs the folder.
    explicit KeyFileStore(std::string folder) : m_folder(std::move(folder)) {}

    const std::string& GetFolder() const { return m_folder; }

    // Value is left unchanged unless the result is Found.
    ReadResult Read(const char* name, std::string& value) const;
    // Creates the folder (and its missing parents, each 0700) when needed.
    bool Write(const char* name, std::string_view value);
    bool Remove(const char* name);

    // Holds the folder's lock for its lifetime: a reading, comparing and writing done inside one
    // Transaction is not interleaved with another process's Transaction on the same folder.
    class Transaction
    {
    public:
        explicit Transaction(KeyFileStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        // False when the folder could not be made or locked; nothing should be written then.
        bool IsLocked() const { return m_folderFd >= 0; }

    private:
        int m_folderFd = -1;
    };

private:
    bool MakeFolder() const;
    std::string PathOf(const char* name) const { return m_folder + "/" + name; }

    std::string m_folder;
};
} // namespace Linux
} // namespace Plinth
