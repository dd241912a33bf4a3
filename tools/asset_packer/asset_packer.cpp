/*
 * Packs a folder into a zip whose files are deflated and encrypted with AES-256 under one
 * password. The folder is first walked into a sorted list, and only then is the archive opened and
 * the entries added in that order. libzip merely queues the entries: file contents are read,
 * compressed and encrypted in zip_close, so the source files must stay in place until it returns.
 * Each failure after opening discards the archive and answers false with a message.
 */
#include "tools/asset_packer/asset_packer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>
#include <zip.h>

namespace AssetPacker
{

namespace
{
// The name is the entry's path inside the archive, relative to the packed folder; the path is
// where its contents are read from.
struct Item
{
    std::string name;
    std::filesystem::path path;
    bool isFolder;
};

// Always answers false, so a caller can report and return in one statement. The error pointer may
// be null.
bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Copies the text, because libzip's string belongs to the archive and is gone after zip_discard.
// Callers therefore build their message before discarding.
std::string ArchiveError(zip_t* archive)
{
    return zip_strerror(archive);
}
} // namespace

bool PackFolder(const std::string& folder, const std::string& archivePath, const std::string& password,
                std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code code;
    if (password.empty())
        return Fail(error, "an empty password would leave the archive unencrypted");
    if (!fs::is_directory(folder, code))
        return Fail(error, "not a folder: " + folder);

    std::vector<Item> items;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, code);
    if (code)
        return Fail(error, "cannot list " + folder + ": " + code.message());
    for (const fs::directory_entry& entry : walk)
    {
        const bool isFolder = entry.is_directory(code);
        // Sockets, devices and links to nothing are neither folder nor file, and are left out
        // without an error.
        if (!isFolder && !entry.is_regular_file(code))
            continue;
        std::string name = fs::relative(entry.path(), folder, code).generic_string();
        if (code || name.empty())
            return Fail(error, "cannot name " + entry.path().string());
        // The trailing slash marks a folder entry: a folder "ui" becomes "ui/", a prefix of
        // "ui/sets/night.lss".
        items.push_back({isFolder ? name + "/" : name, entry.path(), isFolder});
    }
    // A stable order keeps archives of the same folder alike; a folder sorts before its contents.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });

    const fs::path parent = fs::path(archivePath).parent_path();
    // create_directories also answers false when the folder already exists, hence the check before
    // it. A bare file name has no parent and needs none.
    if (!parent.empty() && !fs::is_directory(parent, code) && !fs::create_directories(parent, code))
        return Fail(error, "cannot create the folder of " + archivePath + ": " + code.message());

    int openError = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!archive)
    {
        // With no archive to ask, the message has to be made from the code zip_open left.
        zip_error_t details;
        zip_error_init_with_code(&details, openError);
        std::string message = "cannot create " + archivePath + ": " + zip_error_strerror(&details);
        zip_error_fini(&details);
        return Fail(error, message);
    }

    for (const Item& item : items)
    {
        if (item.isFolder)
        {
            if (zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            {
                std::string message = "cannot add " + item.name + ": " + ArchiveError(archive);
                zip_discard(archive);
                return Fail(error, message);
            }
            continue;
        }
        // Start 0 and length -1 mean the whole file.
        zip_source_t* source = zip_source_file(archive, item.path.c_str(), 0, -1);
        if (!source)
        {
            std::string message = "cannot read " + item.path.string() + ": " + ArchiveError(archive);
            zip_discard(archive);
            return Fail(error, message);
        }
        const zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            // A successful zip_file_add takes the source over; only after a failed one is it still
            // ours to free.
            zip_source_free(source);
            std::string message = "cannot add " + item.name + ": " + ArchiveError(archive);
            zip_discard(archive);
            return Fail(error, message);
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                    password.c_str()) != 0)
        {
            std::string message = "cannot encrypt " + item.name + ": " + ArchiveError(archive);
            zip_discard(archive);
            return Fail(error, message);
        }
    }

    if (zip_close(archive) != 0)
    {
        std::string message = "cannot write " + archivePath + ": " + ArchiveError(archive);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        return Fail(error, message);
    }
    return true;
}

} // namespace AssetPacker
