/*
 * Moves old save files between the disk, the service and a user's state, with ReadFile and
 * WriteFile doing the disk work for the paths above them. Upload gathers six files into one object
 * and sends it; OnUploadReply later writes the returned sections into the folder remembered in
 * m_folder. ImportFiles and ImportJson send nothing themselves and add one transaction to a batch
 * of the user instead. An upload's outcome leaves through Notify, while the imports answer by
 * return value.
 */
#include "online/client/legacy_data_importer.h"

#include <algorithm>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/platform/platform.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Legacy files are a few kilobytes; anything near this is not one.
constexpr uint32_t c_maxFileSize = 16u << 20;

// Pairs a file's name on disk with the member its content takes in the JSON object. The two can
// differ: "AchievementsUp.json" travels as "achievementProgress".
struct LegacyFile
{
    const char* m_name;
    const char* m_section;
};

// The upload's reading order; the fifth is the one a guest without a bank lacks.
constexpr LegacyFile c_uploadFiles[] = {
    {"User.json", "user"},         {"AchievementsUp.json", "achievementProgress"}, {"Inventory.json", "inventory"},
    {"MetaData.json", "metaData"}, {"Bank.json", "bank"},
};
// The write-back order of the reply's sections.
constexpr LegacyFile c_writeBack[] = {
    {"User.json", "user"},      {"Inventory.json", "inventory"}, {"AchievementsUp.json", "achievementProgress"},
    {"Bank.json", "bank"},      {"MetaData.json", "metaData"},
};
constexpr LegacyFile c_importFiles[] = {
    {"User.json", "user"}, {"AchievementsUp.json", "achievementProgress"}, {"Inventory.json", "inventory"},
    {"Bank.json", "bank"}, {"MetaData.json", "metaData"},
};

// Expects an array with the text at index 1: [500,"legacy sync is closed"] gives that text, while
// [500], a null pointer or another shape gives "error".
const char* ErrorMessage(IValue* error)
{
    if (error && error->IsArray() && error->Size() > 1 && error->GetAt(1)->IsString())
        return error->GetAt(1)->AsString("error");
    return "error";
}

// No separator is inserted: "legacy/" and "User.json" give "legacy/User.json", but "legacy" would
// give "legacyUser.json". Null counts as empty, since a std::string must not be built from a null
// pointer.
std::string Join(const char* folder, const char* name)
{
    return std::string(folder ? folder : "") + (name ? name : "");
}

} // namespace

LegacyDataImporter::LegacyDataImporter(Client* client) : m_client(client) {}

LegacyDataImporter::~LegacyDataImporter() = default;

void LegacyDataImporter::AddListener(ILegacyDataImporterListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<ILegacyDataImporterListener>& present : m_listeners)
    {
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void LegacyDataImporter::RemoveListener(ILegacyDataImporterListener* listener)
{
    // Null matches nothing here, because AddListener never stores it.
    std::erase_if(m_listeners, [listener](const StrongPtr<ILegacyDataImporterListener>& present) {
        return present.Get() == listener;
    });
}

void LegacyDataImporter::Notify(int32_t callNumber, int32_t status, const char* message)
{
    // A listener may drop the last outside reference to the importer; this one keeps it alive
    // until the loop ends.
    StrongPtr<LegacyDataImporter> self(this);
    // Walking a copy lets a listener add or remove others from inside its callback without
    // invalidating the loop. One removed midway is still told in this round, and one added waits
    // for the next.
    const std::vector<StrongPtr<ILegacyDataImporterListener>> listeners = m_listeners;
    for (const StrongPtr<ILegacyDataImporterListener>& listener : listeners)
        listener->OnLegacyUpload(this, callNumber, status, message);
}

// ---------------------------------------------------------------------------------------------------
// Files

bool LegacyDataImporter::ReadFile(const char* folder, const char* name, IValue& target)
{
    const std::string path = Join(folder, name);
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(m_client->GetPlatform()->OpenFile(path.c_str(), FILEMODE_READ));
    if (!file)
        return false;
    const uint32_t length = file->Length();
    // Checked before the buffer is allocated, so an absurd length is refused without claiming the
    // memory for it.
    if (length == 0 || length > c_maxFileSize)
    {
        file->Close();
        return false;
    }
    std::string bytes(length, '\0');
    const uint32_t read = file->Read(length, bytes.data(), length);
    file->Close();
    if (read != length)
        return false;
    std::string plain;
    GetFileCipher().DecryptPadded(bytes.data(), length, plain);
    JsonValue parsed;
    // Parsing from c_str() ends the text at its first zero byte, so zero fill after the JSON never
    // reaches the parser.
    if (!parsed.Parse(plain.c_str()))
        return false;
    // Assigned only after every check has passed, so a failed read leaves the target's value as it
    // was.
    target.Assign(parsed);
    return true;
}

bool LegacyDataImporter::WriteFile(const char* folder, const char* name, const IValue& value)
{
    const std::string path = Join(folder, name);
    StrongPtr<IString> text = StrongPtr<IString>::Adopt(value.ToString());
    if (!text)
        return false;
    // The cipher works on whole 16-byte blocks, so the buffer is rounded up: the 17 bytes of
    // {"name":"server"} take 32.
    std::string encrypted(RoundUp16(text->GetLength()), '\0');
    GetFileCipher().EncryptBlocks(text->GetString(), text->GetLength(), encrypted.data());
    // Mode 6 makes the new content visible only at the close, so a kill never leaves half a file.
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(m_client->GetPlatform()->OpenFile(path.c_str(), FILEMODE_WRITE));
    if (!file)
        return false;
    const bool written = file->Write(static_cast<uint32_t>(encrypted.size()), encrypted.data()) == encrypted.size();
    // Close stands first so that it runs even after a short write; with the operands swapped, &&
    // would skip it.
    return file->Close() && written;
}

// ---------------------------------------------------------------------------------------------------
// Upload

void LegacyDataImporter::Upload(const char* folder, const char* deviceFolder, int32_t* callNumber)
{
    // Taken before any file is read, because a refusal notifies the listeners before this method
    // returns and they may compare numbers.
    const int32_t number = NextRequestId(callNumber);
    // Copied for OnUploadReply, which runs later, when the caller's folder pointer may no longer
    // be valid.
    m_folder = folder ? folder : "";
    JsonValue sections;
    for (const LegacyFile& file : c_uploadFiles)
    {
        if (!ReadFile(folder, file.m_name, sections[file.m_section]))
        {
            Notify(number, 3, "no guest");
            return;
        }
    }
    if (!ReadFile(deviceFolder, "Device.json", sections["device"]))
    {
        Notify(number, 3, "no guest");
        return;
    }
    ServiceCall call("aerie2", "sync");
    call.GetParams().PushBack(sections);
    call.GetParams().PushBack(true);
    call.GetParams().PushBack(true);
    // The number travels as the call's tag, which is how the reply handler knows what to report.
    call.Dispatch(m_client, this, &LegacyDataImporter::OnUploadReply, nullptr, number, 0);
}

void LegacyDataImporter::OnUploadReply(ServiceCall& call, IValue* error, IValue* result)
{
    if (!error->IsNull())
    {
        Notify(call.GetTag(), 4, ErrorMessage(error));
        return;
    }
    // A section the reply lacks leaves its file as it was: an empty object written over it would
    // lose the player's data. The device file is never written back.
    for (const LegacyFile& file : c_writeBack)
    {
        // A result that is not an object writes nothing and still ends in status 0.
        if (!result->IsObject() || !result->HasMember(file.m_section))
            continue;
        if (!WriteFile(m_folder.c_str(), file.m_name, *result->GetMember(file.m_section)))
            Log("legacy upload: %s could not be written back", file.m_name);
    }
    Notify(call.GetTag(), 0, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Imports

bool LegacyDataImporter::ImportFiles(User* user, const char* folder)
{
    if (!user || !folder)
        return false;
    JsonValue sections;
    for (const LegacyFile& file : c_importFiles)
    {
        // All files are read before the transaction opens, so a failure here leaves no batch
        // behind on the user.
        if (!ReadFile(folder, file.m_name, sections[file.m_section]))
            return false;
    }
    StrongPtr<MigrationTransaction> transaction(new MigrationTransaction(m_client));
    transaction->SetValue(sections);
    user->BeginTransaction();
    StrongPtr<TransactionBatch> batch = StrongPtr<TransactionBatch>::Adopt(user->GetOpenBatch());
    if (batch)
        batch->AddTransaction(transaction.Get());
    user->EndTransaction();
    return true;
}

bool LegacyDataImporter::ImportJson(User* user, const char* text)
{
    if (!user)
        return false;
    JsonValue value;
    // Text such as "not json {" becomes a null value, replacing whatever the failed parse left.
    if (!text || !value.Parse(text))
        value.Assign(JsonValue());
    StrongPtr<SkytrailMigrationTransaction> transaction(new SkytrailMigrationTransaction(m_client));
    transaction->SetValue(value);
    StrongPtr<TransactionBatch> batch = StrongPtr<TransactionBatch>::Adopt(user->GetOpenBatch());
    if (batch)
    {
        batch->AddTransaction(transaction.Get());
        return true;
    }
    // Without a transaction of the caller's the operation would wait in no batch and be lost.
    user->BeginTransaction();
    batch = StrongPtr<TransactionBatch>::Adopt(user->GetOpenBatch());
    if (batch)
        batch->AddTransaction(transaction.Get());
    user->EndTransaction();
    return true;
}

} // namespace Aerie
