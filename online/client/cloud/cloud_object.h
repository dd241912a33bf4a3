#pragma once

// A cloud object: a named JSON document of one player, kept by the service and mirrored here. It
// holds the last copy the service sent, the changes made on the device since (update programs in
// its file's "local"), and the current value: that copy with the changes run over it. The game never
// writes the document itself; every change is an operation that becomes a program, runs at once and
// waits in "local" until a transaction or a call takes it to the service.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"
#include "online/client/state/transaction.h"

namespace Aerie
{

class Client;
class ICloudObject;
class User;
class UserCloudObjects;

enum CLOUDCONDITION : int32_t
{
    CLOUDCONDITION_EQUAL = 0,
    CLOUDCONDITION_LESS_THAN = 1,
    CLOUDCONDITION_GREATER_THAN = 2,
    CLOUDCONDITION_NEWER = 3,
};

enum CLOUDOPERATION : int32_t
{
    CLOUDOPERATION_ADD = 0,
    CLOUDOPERATION_MUL = 1,
    CLOUDOPERATION_BITWISE_AND = 2,
    CLOUDOPERATION_BITWISE_OR = 3,
    CLOUDOPERATION_BITWISE_XOR = 4,
    CLOUDOPERATION_BITWISE_NOT = 5,
    CLOUDOPERATION_MOD = 6,
    CLOUDOPERATION_ADD_WITH_DELTA_TIME = 7,
    CLOUDOPERATION_STRING_APPEND = 8,
    CLOUDOPERATION_ARRAY_PUSH_FRONT = 9,
    CLOUDOPERATION_ARRAY_PUSH_BACK = 10,
    CLOUDOPERATION_ARRAY_POP_FRONT = 11,
    CLOUDOPERATION_ARRAY_POP_BACK = 12,
    CLOUDOPERATION_ARRAY_REMOVE = 13,
    CLOUDOPERATION_ARRAY_REMOVE_ONE = 14,
    CLOUDOPERATION_ARRAY_PUSH_POP = 15,
    CLOUDOPERATION_BOOLEAN_INVERT = 16,
    CLOUDOPERATION_BOOLEAN_AND = 17,
    CLOUDOPERATION_BOOLEAN_OR = 18,
    CLOUDOPERATION_BOOLEAN_XOR = 19,
    CLOUDOPERATION_MOVE = 20,
};

// Every operation has an empty body, so a listener overrides only what it needs.
class ICloudObjectListener : public RefCounted
{
public:
    virtual void OnObjectChanged(UserCloudObjects*, ICloudObject*, int32_t) {}
    virtual void OnObjectsUpdated(UserCloudObjects*, uint32_t, int32_t, const char*) {}
    virtual void OnPlayerObjectUpdated(UserCloudObjects*, ICloudObject*, uint32_t, int32_t, const char*) {}
};

// The operations return true when the change was applied and recorded (for Equal also when nothing
// needed to change). A target is any value reached from GetValue, never the document itself.
class ICloudObject : public Listenable<ICloudObjectListener>
{
public:
    virtual const char* GetObjectId() const = 0;
    // The document, with a reference added for the caller.
    virtual IValue* GetValue() = 0;
    virtual bool ConditionalSetParent(IValue* target, int32_t condition, const IValue& value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, const IValue& value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, int32_t value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, double value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, uint32_t value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, bool value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, const char* value) = 0;
    virtual bool ConditionalSet(IValue* target, int32_t condition, const char* bytes, uint32_t length) = 0;
    virtual bool Atomic(IValue* target, int32_t kind) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, const IValue& operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, int32_t operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, double operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, uint32_t operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, bool operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, const char* operand) = 0;
    virtual bool Atomic(IValue* target, int32_t kind, const IValue& value, uint32_t length) = 0;
    virtual bool SaveLocalChanges() = 0;
};

class CloudObject : public ICloudObject
{
public:
    // Opens the object's file at once. initialValue (null for the challenge objects) seeds an object
    // whose file does not load.
    CloudObject(Client* client, User* user, UserCloudObjects* container, const char* ownerId,
                const char* name, const char* typeName, bool sync, const IValue* initialValue);
    ~CloudObject() override;
    CloudObject(const CloudObject&) = delete;
    CloudObject& operator=(const CloudObject&) = delete;

    const char* GetObjectId() const override { return m_name.c_str(); }
    IValue* GetValue() override;
    bool ConditionalSetParent(IValue* target, int32_t condition, const IValue& value) override;
    bool ConditionalSet(IValue* target, int32_t condition, const IValue& value) override;
    bool ConditionalSet(IValue* target, int32_t condition, int32_t value) override;
    bool ConditionalSet(IValue* target, int32_t condition, double value) override;
    bool ConditionalSet(IValue* target, int32_t condition, uint32_t value) override;
    bool ConditionalSet(IValue* target, int32_t condition, bool value) override;
    bool ConditionalSet(IValue* target, int32_t condition, const char* value) override;
    bool ConditionalSet(IValue* target, int32_t condition, const char* bytes, uint32_t length) override;
    bool Atomic(IValue* target, int32_t kind) override;
    bool Atomic(IValue* target, int32_t kind, const IValue& operand) override;
    bool Atomic(IValue* target, int32_t kind, int32_t operand) override;
    bool Atomic(IValue* target, int32_t kind, double operand) override;
    bool Atomic(IValue* target, int32_t kind, uint32_t operand) override;
    bool Atomic(IValue* target, int32_t kind, bool operand) override;
    bool Atomic(IValue* target, int32_t kind, const char* operand) override;
    bool Atomic(IValue* target, int32_t kind, const IValue& value, uint32_t length) override;
    bool SaveLocalChanges() override;

    // The value hash the service computes too: programs carry it as an operand.
    static uint32_t HashValue(const IValue& value);
    // The same document: types, numbers, texts, members and element order all alike. What decides
    // whether anything changed, where the hash cannot.
    static bool SameValue(const IValue& a, const IValue& b);
    // 40 lower-case hex digits of SHA-1 over owner id + "_" + name, then ".json".
    static std::string FileName(const char* ownerId, const char* name);

    // A copy of the server's value becomes the base; the pending and local programs run over it.
    void ApplyServerValue(const IValue& value, int32_t source);
    // The local changes as one operation for the user's log, or null when there are none. "local"
    // empties in memory at once, but the file forgets it only once the log's file holds the
    // operation (CommitTake), so that a kill in between can neither lose nor repeat the change.
    StrongPtr<Transaction> TakePendingTransaction(const char* typeName);
    // The log's file holds what was taken: the object's file may forget it. The save's result.
    bool CommitTake();
    bool HasUncommittedTake() const { return m_takeUncommitted; }
    bool HasLocalChanges();
    // "local" moves to the pending operations, which are returned.
    IValue* TakeLocalOperations();
    // Back to nothing, without notifications.
    void Reset();
    void NotifyChanged(int32_t source);
    // The keys from the target up to the document's member holding it (innermost first); false when
    // the target is not inside the document.
    bool GetPathKeys(IValue* target, std::vector<JsonValue>& keys);

    const std::string& GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(const char* ownerId) { m_ownerId = ownerId ? ownerId : ""; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetTypeName() const { return m_typeName; }
    bool IsSyncObject() const { return m_sync; }
    uint32_t GetLastCrc() const { return m_lastCrc; }
    User* GetUser() const { return m_user.Get(); }
    UserCloudObjects* GetContainer() const { return m_container; }
    void SetContainer(UserCloudObjects* container) { m_container = container; }
    JsonFile* GetFile() const { return m_file.Get(); }
    IValue& GetCurrentValue() { return *m_current; }
    IValue& GetServerCopy() { return *m_serverCopy; }
    IValue& GetPendingOperations() { return m_pending; }
    // The owner under which the service knows the object: the user's service id for own objects.
    std::string GetServiceOwner() const;

private:
    void Open(const IValue* initialValue);
    void KeepUnreadableFile();
    void DropLocalAlreadyLogged();
    bool SaveFile();
    IValue& FileData();
    IValue* Local();
    // Builds the program around the operation part, runs it on the current value and records it.
    template <typename Part>
    bool Record(IValue* target, Part part);
    bool ConditionalPart(IValue& program, IValue* target, const JsonValue& key, int32_t condition,
                         const IValue& value, bool parent, bool* nothingToDo);
    bool SetCondition(IValue* target, int32_t condition, const IValue& value, bool parent);
    bool AtomicWith(IValue* target, int32_t kind, const JsonValue& operand, int32_t form);

    Client* m_client = nullptr;
    StrongPtr<User> m_user;
    UserCloudObjects* m_container = nullptr;
    StrongPtr<EncryptedJsonFile> m_file;
    bool m_sync = false;
    StrongPtr<JsonValue> m_serverCopy;
    StrongPtr<JsonValue> m_current;
    JsonValue m_pending;
    std::string m_typeName;
    std::string m_ownerId;
    std::string m_name;
    uint32_t m_lastCrc = 0;
    bool m_takeUncommitted = false;
};

} // namespace Aerie
