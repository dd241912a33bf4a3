#include "online/client/cloud/cloud_object.h"

#include <cstdio>
#include <cstring>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/crypto/digest.h"
#include "online/client/platform/platform.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/transaction_log.h"
#include "online/client/state/update_program.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

const char* const c_challengeProgress = "challengeProgress";
const char* const c_challengeSystemMeta = "challengeSystemMeta";
const char* const c_cloudObject = "cloudObject";

// A path from data has no bounded depth; a walk up longer than this is not one the game made.
const uint32_t c_maxPathDepth = 4096;

IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

const IValue* Member(const IValue& object, const char* name)
{
    return Member(const_cast<IValue*>(&object), name);
}

JsonValue EmptyArray()
{
    JsonValue array;
    array.Parse("[]");
    return array;
}

void MakeObject(IValue& value)
{
    if (value.IsObject())
        return;
    JsonValue empty;
    empty.Parse("{}");
    value.Assign(empty);
}

// What hashes to 0 by its shape: null, the empty text, the empty array, and objects whose members
// are all of these. Asked instead of the hash itself, which costs a walk of the whole document with
// a number printed for every number, where the first member that counts answers here.
bool IsEmptyDocument(const IValue& value)
{
    if (value.IsNull())
        return true;
    if (value.IsString())
    {
        uint32_t length = 0;
        value.AsSizedString(&length);
        return length == 0;
    }
    if (value.IsArray())
        return value.Size() == 0;
    if (!value.IsObject())
        return false;
    for (ValueIterator it = value.Begin(); it != value.End(); ++it)
    {
        const IValue* member = it.GetValue();
        if (member && !IsEmptyDocument(*member))
            return false;
    }
    return true;
}

bool IsNonEmptyArray(const IValue* value)
{
    return value && value->IsArray() && value->Size() > 0;
}

bool WriteBytes(IPlatform& platform, const char* path, const std::string& bytes)
{
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform.OpenFile(path, FILEMODE_REPLACE));
    if (!file)
        return false;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (file->Write(size, bytes.data()) != size)
        return false;
    return file->Close();
}

// The log's operation type of an object type name.
const char* CarrierType(const std::string& typeName)
{
    if (typeName == c_challengeProgress)
        return c_challengeProgress;
    if (typeName == c_challengeSystemMeta)
        return c_challengeSystemMeta;
    return c_cloudObject;
}

// The operand forms of the typed operation overloads.
enum OperandForm : int32_t
{
    OperandForm_Int,
    OperandForm_Double,
    OperandForm_UInt,
    OperandForm_Bool,
    OperandForm_String,
    OperandForm_Json,
};

// Opcodes by CLOUDOPERATION.
const int32_t c_opcodes[] = {
    UpdateProgram::ADD,          UpdateProgram::MUL,           UpdateProgram::AND,
    UpdateProgram::OR,           UpdateProgram::XOR,           UpdateProgram::NOT,
    UpdateProgram::MOD,          UpdateProgram::ADD_DELTA_TIME, UpdateProgram::STRING_APPEND,
    UpdateProgram::PUSH_FRONT,   UpdateProgram::PUSH_BACK,     UpdateProgram::POP_FRONT,
    UpdateProgram::POP_BACK,     UpdateProgram::REMOVE_ALL,    UpdateProgram::REMOVE_ONE,
    UpdateProgram::PUSH_POP,     UpdateProgram::BOOL_INVERT,   UpdateProgram::BOOL_AND,
    UpdateProgram::BOOL_OR,      UpdateProgram::BOOL_XOR,      UpdateProgram::MOVE,
};

bool AcceptsOperand(int32_t kind, int32_t form, const IValue& operand)
{
    const bool json = form == OperandForm_Json;
    switch (kind)
    {
    case CLOUDOPERATION_ADD:
    case CLOUDOPERATION_MUL:
    case CLOUDOPERATION_MOD:
    case CLOUDOPERATION_ADD_WITH_DELTA_TIME:
        return form == OperandForm_Int || form == OperandForm_Double || form == OperandForm_UInt ||
               (json && operand.IsNumber());
    case CLOUDOPERATION_BITWISE_AND:
    case CLOUDOPERATION_BITWISE_OR:
    case CLOUDOPERATION_BITWISE_XOR:
        return form == OperandForm_Int || form == OperandForm_UInt || (json && operand.IsNumber());
    case CLOUDOPERATION_STRING_APPEND:
        return form == OperandForm_String || (json && operand.IsString());
    case CLOUDOPERATION_ARRAY_PUSH_FRONT:
    case CLOUDOPERATION_ARRAY_PUSH_BACK:
    case CLOUDOPERATION_ARRAY_REMOVE:
    case CLOUDOPERATION_ARRAY_REMOVE_ONE:
        return true;
    case CLOUDOPERATION_BOOLEAN_AND:
    case CLOUDOPERATION_BOOLEAN_OR:
    case CLOUDOPERATION_BOOLEAN_XOR:
        return form == OperandForm_Bool || (json && operand.IsBool());
    case CLOUDOPERATION_MOVE:
        return form == OperandForm_Int || form == OperandForm_Double || form == OperandForm_UInt ||
               form == OperandForm_String || (json && (operand.IsNumber() || operand.IsString()));
    default:
        return false;
    }
}

} // namespace

CloudObject::CloudObject(Client* client, User* user, UserCloudObjects* container, const char* ownerId,
                         const char* name, const char* typeName, bool sync, const IValue* initialValue)
    : m_client(client)
    , m_user(user)
    , m_container(container)
    , m_sync(sync)
    , m_serverCopy(new JsonValue())
    , m_current(new JsonValue())
    , m_typeName(typeName ? typeName : c_cloudObject)
    , m_ownerId(ownerId ? ownerId : "")
    , m_name(name ? name : "")
{
    Open(initialValue);
}

CloudObject::~CloudObject() = default;

uint32_t CloudObject::HashValue(const IValue& value)
{
    return Aerie::HashValue(value);
}

bool CloudObject::SameValue(const IValue& first, const IValue& second)
{
    IValue& a = const_cast<IValue&>(first);
    IValue& b = const_cast<IValue&>(second);
    if (a.IsBool() || b.IsBool())
        return a.IsBool() && b.IsBool() && a.AsBool() == b.AsBool();
    if (a.IsNumber() || b.IsNumber())
        return a.IsNumber() && b.IsNumber() && !(a < b) && !(b < a) && a.AsDouble() == b.AsDouble();
    if (a.IsString() || b.IsString())
    {
        if (!a.IsString() || !b.IsString())
            return false;
        uint32_t lengthA = 0;
        uint32_t lengthB = 0;
        const char* textA = a.AsSizedString(&lengthA);
        const char* textB = b.AsSizedString(&lengthB);
        return lengthA == lengthB && (lengthA == 0 || std::memcmp(textA, textB, lengthA) == 0);
    }
    if (a.IsArray() || b.IsArray())
    {
        if (!a.IsArray() || !b.IsArray() || a.Size() != b.Size())
            return false;
        for (uint32_t i = 0; i < a.Size(); ++i)
        {
            if (!SameValue(*a.GetAt(i), *b.GetAt(i)))
                return false;
        }
        return true;
    }
    if (a.IsObject() || b.IsObject())
    {
        if (!a.IsObject() || !b.IsObject() || a.Size() != b.Size())
            return false;
        for (ValueIterator it = a.Begin(); it != a.End(); ++it)
        {
            IValue* key = it.GetKey();
            const char* name = key && key->IsString() ? key->AsString("") : nullptr;
            if (!name || !b.HasMember(name) || !SameValue(*it.GetValue(), *b.GetMember(name)))
                return false;
        }
        return true;
    }
    return a.IsNull() && b.IsNull();
}

std::string CloudObject::FileName(const char* ownerId, const char* name)
{
    std::string text = ownerId ? ownerId : "";
    text += "_";
    text += name ? name : "";
    Sha1 sha;
    sha.Init();
    sha.Update(text.data(), static_cast<uint32_t>(text.size()));
    uint8_t digest[Sha1::c_digestSize];
    sha.Final(digest);
    char hex[2 * Sha1::c_digestSize + 1];
    for (uint32_t i = 0; i < Sha1::c_digestSize; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex) + ".json";
}

std::string CloudObject::GetServiceOwner() const
{
    if (!m_ownerId.empty())
        return m_ownerId;
    const char* aerieId = m_user ? m_user->GetAerieId() : nullptr;
    return aerieId ? aerieId : "";
}

IValue& CloudObject::FileData()
{
    return m_file->GetData();
}

IValue* CloudObject::Local()
{
    IValue* local = Member(&FileData(), "local");
    return local && local->IsArray() ? local : nullptr;
}

// ---- Opening and the file ------------------------------------------------------------------

void CloudObject::Open(const IValue* initialValue)
{
    const std::string fileName = FileName(m_ownerId.c_str(), m_name.c_str());
    const std::string path =
        m_client && m_user ? m_client->GetUserFilePath(fileName.c_str(), m_user->GetId()) : fileName;
    m_file = m_client ? m_client->CreateJsonFile(path.c_str())
                      : StrongPtr<EncryptedJsonFile>(new EncryptedJsonFile(nullptr, path.c_str()));
    FileData()["base"]["crc"] = int32_t{0};
    const bool loaded = m_file->Load();
    if (!loaded)
        KeepUnreadableFile();
    IValue& data = FileData();
    if (loaded && data.IsArray())
    {
        // The earlier layout kept only the local operations.
        JsonValue wrapped;
        wrapped["local"].Assign(data);
        data.Assign(wrapped);
    }
    if (!loaded && m_typeName == c_cloudObject)
    {
        IValue& base = data["base"];
        if (initialValue)
            base["data"].Assign(*initialValue);
        else
            base["data"].Assign(JsonValue());
        base["meta"]["~"] = int32_t{0};
    }
    DropLocalAlreadyLogged();
    if (IValue* base = Member(&FileData(), "base"); base && base->IsObject())
    {
        const JsonValue copy(*static_cast<JsonValue*>(base));
        ApplyServerValue(copy, ChangeSource_Loaded);
    }
}

// A file that exists but will not load is the player's data in a state we cannot read: it is kept
// as ".bad" for whoever looks into it, never silently overwritten by the next save.
void CloudObject::KeepUnreadableFile()
{
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    if (!platform)
        return;
    const char* path = m_file->GetPath();
    FILESTAT status{};
    if (platform->FileStatus(path, &status) != 0)
        return;
    std::string bytes;
    const std::string badPath = std::string(path) + ".bad";
    if (ReadWholeFile(*platform, path, bytes) && WriteBytes(*platform, badPath.c_str(), bytes))
    {
        platform->FileDelete(path);
        Log("cloud object file %s would not load: kept as %s", path, badPath.c_str());
    }
    else
    {
        Log("cloud object file %s would not load and could not be kept", path);
    }
}

// A kill between the log's save and this file's save leaves the file's "local" holding changes the
// log already carries, with a take counter behind the log's: sent again they would apply twice.
void CloudObject::DropLocalAlreadyLogged()
{
    TransactionLog* log = m_user ? m_user->GetTransactionLog() : nullptr;
    if (!log)
        return;
    const std::string owner = GetServiceOwner();
    const char* type = CarrierType(m_typeName);
    uint32_t logged = 0;
    for (const StrongPtr<TransactionBatch>& batch : log->GetBatches())
    {
        for (const StrongPtr<Transaction>& transaction : batch->GetTransactions())
        {
            CloudObjectTransaction* carrier = transaction->AsCloudObjectCarrier();
            if (carrier && carrier->GetTakeCount() > logged && carrier->GetObjectName() == m_name &&
                carrier->GetOwnerId() == owner && std::strcmp(carrier->GetTypeName(), type) == 0)
                logged = carrier->GetTakeCount();
        }
    }
    IValue& data = FileData();
    const IValue* take = Member(&data, "take");
    const uint32_t fileTake = take && take->IsNumber() ? take->AsUInt() : 0;
    if (logged <= fileTake)
        return;
    Log("cloud object %s: its file is behind the log (take %u, logged %u); the logged changes leave local",
        m_name.c_str(), fileTake, logged);
    MakeObject(data);
    data["local"].Assign(JsonValue());
    data["take"] = logged;
    m_file->Save();
}

bool CloudObject::SaveFile()
{
    if (!m_takeUncommitted)
        return m_file->Save();
    // The log's file must hold the taken changes before this file forgets them. Its saved handler
    // commits the take when this object sits in a container.
    TransactionLog* log = m_user ? m_user->GetTransactionLog() : nullptr;
    if (log && !log->Save())
        return false;
    return CommitTake();
}

bool CloudObject::CommitTake()
{
    if (!m_takeUncommitted)
        return true;
    m_takeUncommitted = false;
    if (m_file->Save())
        return true;
    m_takeUncommitted = true;
    return false;
}

// ---- Values --------------------------------------------------------------------------------

IValue* CloudObject::GetValue()
{
    MakeObject(*m_current);
    IValue* data = m_current->GetMember("data");
    data->AddRef();
    return data;
}

void CloudObject::ApplyServerValue(const IValue& value, int32_t source)
{
    const IValue* crcValue = Member(value, "crc");
    const uint32_t crc = crcValue && crcValue->IsNumber() ? crcValue->AsUInt() : 0;
    const uint32_t previous = m_lastCrc;
    m_lastCrc = crc;
    if (previous != 0 && previous == crc && source == ChangeSource_Sync)
        return;

    if (m_sync)
    {
        // A sync object's server copy is its file's base: one copy of the document, not two.
        IValue& base = FileData()["base"];
        base.Assign(value);
        m_serverCopy = static_cast<JsonValue*>(&base);
    }
    else
    {
        m_serverCopy = new JsonValue();
        m_serverCopy->Assign(value);
    }
    StrongPtr<JsonValue> work = new JsonValue();
    work->Assign(value);
    const uint32_t now = m_client ? m_client->GetServerTime() : 0;
    const auto run = [&](IValue& program) {
        StrongPtr<UpdateProgram> runner = new UpdateProgram();
        return runner->Run(now, &program, work->GetMember("data"), work->GetMember("meta"));
    };
    if (m_sync)
    {
        if (IsNonEmptyArray(&m_pending) && !run(m_pending))
        {
            work->Assign(value);
            m_pending.Assign(JsonValue());
        }
    }
    if (IValue* local = Local(); IsNonEmptyArray(local) && !run(*local))
    {
        Log("cloud object %s: the local changes no longer apply and are dropped", m_name.c_str());
        work->Assign(value);
        FileData()["local"].Assign(JsonValue());
        SaveFile();
    }

    if (source != ChangeSource_Sync)
    {
        m_current = work;
        NotifyChanged(source);
        return;
    }
    IValue* before = Member(m_current.Get(), "data");
    if (!before || IsEmptyDocument(*before))
    {
        m_current = work;
        NotifyChanged(ChangeSource_Loaded);
        return;
    }
    // The values themselves decide: the hash ignores types, decimals and the order of some arrays.
    IValue* after = Member(work.Get(), "data");
    const bool changed = !after || !SameValue(*before, *after);
    m_current = work;
    if (changed)
        NotifyChanged(ChangeSource_Sync);
}

void CloudObject::NotifyChanged(int32_t source)
{
    // Every set is copied before the first call: a listener may add or remove listeners anywhere.
    std::vector<StrongPtr<ICloudObjectListener>> listeners;
    const auto collect = [&listeners](ICloudObjectListener& listener) { listeners.emplace_back(&listener); };
    Listeners().Notify(collect);
    const StrongPtr<UserCloudObjects> container = m_container;
    if (container)
    {
        container->CollectListeners(listeners);
        if (CloudObjectSystem* system = container->GetSystem())
            system->Listeners().Notify(collect);
    }
    // An object its constructor is still opening has no reference yet: taking one here would
    // delete it when it is let go.
    const StrongPtr<CloudObject> self = GetRefCount() > 0 ? this : nullptr;
    for (const StrongPtr<ICloudObjectListener>& listener : listeners)
        listener->OnObjectChanged(container.Get(), this, source);
}

// ---- Local changes -------------------------------------------------------------------------

bool CloudObject::HasLocalChanges()
{
    return IsNonEmptyArray(Local());
}

StrongPtr<Transaction> CloudObject::TakePendingTransaction(const char* typeName)
{
    IValue* local = Local();
    if (!m_file || !IsNonEmptyArray(local))
        return {};
    const std::string type = typeName ? typeName : "";
    StrongPtr<CloudObjectTransaction> transaction;
    if (type == c_challengeProgress)
        transaction = new ChallengeProgressTransaction(m_client);
    else if (type == c_challengeSystemMeta)
        transaction = new ChallengeSystemMetaTransaction(m_client);
    else
        transaction = new CloudObjectTransaction(m_client);
    transaction->Set(GetServiceOwner().c_str(), m_name.c_str(), *local);
    IValue& data = FileData();
    const IValue* take = Member(&data, "take");
    const uint32_t count = (take && take->IsNumber() ? take->AsUInt() : 0) + 1;
    transaction->SetTakeCount(count);
    data["take"] = count;
    data["local"].Assign(JsonValue());
    m_takeUncommitted = true;
    return StrongPtr<Transaction>(transaction.Get());
}

IValue* CloudObject::TakeLocalOperations()
{
    if (IValue* local = Local())
    {
        if (!m_pending.IsArray())
            m_pending.Assign(EmptyArray());
        m_pending.Append(*local);
        FileData()["local"].Assign(JsonValue());
    }
    SaveFile();
    return &m_pending;
}

bool CloudObject::SaveLocalChanges()
{
    if (m_typeName != c_challengeProgress && m_typeName != c_challengeSystemMeta)
        return SaveFile();
    StrongPtr<Transaction> transaction = TakePendingTransaction(m_typeName.c_str());
    if (transaction && m_user)
        m_user->AddTransaction(transaction.Get(), false);
    return true;
}

// The take counter outlives a reset: operations taken before it may still wait in the log, and a
// counter starting again from nothing would read as behind them at the next start.
void CloudObject::Reset()
{
    IValue* take = Member(&FileData(), "take");
    const uint32_t count = take && take->IsNumber() ? take->AsUInt() : 0;
    JsonValue cleared;
    if (count != 0)
        cleared["take"] = count;
    FileData().Assign(cleared);
    SaveFile();
    m_current = new JsonValue();
    m_serverCopy = new JsonValue();
    m_pending.Assign(JsonValue());
    m_lastCrc = 0;
}

// ---- Operations ----------------------------------------------------------------------------

bool CloudObject::GetPathKeys(IValue* target, std::vector<JsonValue>& keys)
{
    keys.clear();
    IValue* root = Member(m_current.Get(), "data");
    if (!root || !target || target == root)
        return false;
    IValue* node = target;
    for (uint32_t depth = 0; node != root; ++depth)
    {
        IValue* parent = node->GetParent();
        if (!parent || depth >= c_maxPathDepth)
            return false;
        if (parent->IsArray())
        {
            uint32_t index = 0;
            while (index < parent->Size() && parent->GetAt(index) != node)
                ++index;
            if (index == parent->Size())
                return false;
            keys.emplace_back(static_cast<int32_t>(index));
        }
        else
        {
            IValue* key = node->GetKey();
            if (!key)
                return false;
            JsonValue copy;
            copy.Assign(*key);
            keys.push_back(std::move(copy));
        }
        node = parent;
    }
    return true;
}

template <typename Part>
bool CloudObject::Record(IValue* target, Part part)
{
    MakeObject(*m_current);
    IValue* data = m_current->GetMember("data");
    IValue* meta = m_current->GetMember("meta");
    std::vector<JsonValue> keys;
    if (!GetPathKeys(target, keys))
        return false;
    JsonValue program = EmptyArray();
    for (size_t i = keys.size(); i-- > 1;)
    {
        program.PushBack(static_cast<int32_t>(UpdateProgram::ENTER));
        program.PushBack(keys[i]);
    }
    bool nothingToDo = false;
    if (!part(program, keys[0], &nothingToDo))
        return false;
    if (nothingToDo)
        return true;
    if (keys.size() >= 2)
    {
        program.PushBack(static_cast<int32_t>(UpdateProgram::LEAVE_N));
        program.PushBack(static_cast<uint32_t>(keys.size() - 1));
    }
    const uint32_t now = m_client ? m_client->GetServerTime() : 0;
    StrongPtr<UpdateProgram> runner = new UpdateProgram();
    if (!runner->Run(now, &program, data, meta))
        return false;
    IValue& local = FileData()["local"];
    if (!local.IsArray())
        local.Assign(EmptyArray());
    local.Append(program);
    NotifyChanged(ChangeSource_Local);
    return true;
}

bool CloudObject::ConditionalPart(IValue& program, IValue* target, const JsonValue& key, int32_t condition,
                                  const IValue& value, bool parent, bool* nothingToDo)
{
    if (condition < CLOUDCONDITION_EQUAL || condition > CLOUDCONDITION_NEWER)
        return false;
    if (parent)
        program.PushBack(UpdateProgram::PARENT);
    switch (condition)
    {
    case CLOUDCONDITION_EQUAL:
        // The values themselves decide whether anything changes: the hash ignores types and
        // decimals, so 1 set to 1.25 would be lost.
        if (!parent && SameValue(*target, value))
        {
            *nothingToDo = true;
            return true;
        }
        program.PushBack(static_cast<int32_t>(UpdateProgram::SET_IF_EQUAL));
        program.PushBack(key);
        program.PushBack(value);
        program.PushBack(HashValue(*target));
        return true;
    case CLOUDCONDITION_LESS_THAN:
    case CLOUDCONDITION_GREATER_THAN:
        program.PushBack(static_cast<int32_t>(condition == CLOUDCONDITION_LESS_THAN ? UpdateProgram::SET_IF_LESS
                                                                                    : UpdateProgram::SET_IF_GREATER));
        program.PushBack(key);
        program.PushBack(value);
        return true;
    default:
        program.PushBack(static_cast<int32_t>(UpdateProgram::SET_IF_NEWER));
        program.PushBack(key);
        program.PushBack(value);
        program.PushBack(m_client ? m_client->GetServerTime() : 0u);
        return true;
    }
}

bool CloudObject::SetCondition(IValue* target, int32_t condition, const IValue& value, bool parent)
{
    return Record(target, [&](IValue& program, const JsonValue& key, bool* nothingToDo) {
        return ConditionalPart(program, target, key, condition, value, parent, nothingToDo);
    });
}

bool CloudObject::ConditionalSetParent(IValue* target, int32_t condition, const IValue& value)
{
    return SetCondition(target, condition, value, true);
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, const IValue& value)
{
    return SetCondition(target, condition, value, false);
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, int32_t value)
{
    return ConditionalSet(target, condition, JsonValue(value));
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, double value)
{
    return ConditionalSet(target, condition, JsonValue(value));
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, uint32_t value)
{
    return ConditionalSet(target, condition, JsonValue(value));
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, bool value)
{
    return ConditionalSet(target, condition, JsonValue(value));
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, const char* value)
{
    if (!value)
        return false;
    return ConditionalSet(target, condition, JsonValue(value));
}

bool CloudObject::ConditionalSet(IValue* target, int32_t condition, const char* bytes, uint32_t length)
{
    if (!bytes && length != 0)
        return false;
    JsonValue value;
    value.SetSizedString(bytes ? bytes : "", length);
    return ConditionalSet(target, condition, value);
}

bool CloudObject::Atomic(IValue* target, int32_t kind)
{
    if (kind != CLOUDOPERATION_BITWISE_NOT && kind != CLOUDOPERATION_ARRAY_POP_FRONT &&
        kind != CLOUDOPERATION_ARRAY_POP_BACK && kind != CLOUDOPERATION_BOOLEAN_INVERT)
        return false;
    return Record(target, [kind](IValue& program, const JsonValue& key, bool*) {
        program.PushBack(c_opcodes[kind]);
        program.PushBack(key);
        return true;
    });
}

bool CloudObject::AtomicWith(IValue* target, int32_t kind, const JsonValue& operand, int32_t form)
{
    if (!AcceptsOperand(kind, form, operand))
        return false;
    return Record(target, [&](IValue& program, const JsonValue& key, bool*) {
        program.PushBack(c_opcodes[kind]);
        program.PushBack(key);
        if (kind == CLOUDOPERATION_ARRAY_REMOVE || kind == CLOUDOPERATION_ARRAY_REMOVE_ONE)
            program.PushBack(HashValue(operand));
        else
            program.PushBack(operand);
        return true;
    });
}

bool CloudObject::Atomic(IValue* target, int32_t kind, const IValue& operand)
{
    return AtomicWith(target, kind, static_cast<const JsonValue&>(operand), OperandForm_Json);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, int32_t operand)
{
    return AtomicWith(target, kind, JsonValue(operand), OperandForm_Int);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, double operand)
{
    return AtomicWith(target, kind, JsonValue(operand), OperandForm_Double);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, uint32_t operand)
{
    return AtomicWith(target, kind, JsonValue(operand), OperandForm_UInt);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, bool operand)
{
    return AtomicWith(target, kind, JsonValue(operand), OperandForm_Bool);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, const char* operand)
{
    if (!operand)
        return false;
    return AtomicWith(target, kind, JsonValue(operand), OperandForm_String);
}

bool CloudObject::Atomic(IValue* target, int32_t kind, const IValue& value, uint32_t length)
{
    if (kind != CLOUDOPERATION_ARRAY_PUSH_POP)
        return false;
    return Record(target, [&](IValue& program, const JsonValue& key, bool*) {
        program.PushBack(static_cast<int32_t>(UpdateProgram::PUSH_POP));
        program.PushBack(key);
        program.PushBack(value);
        program.PushBack(length);
        return true;
    });
}

} // namespace Aerie
