#pragma once

// The operations that fold in migrated data, carry an update program for a cloud object or a
// challenge, or only tell the service something (a reason, a purchase, a marker).

#include <cstdint>
#include <string>

#include "online/client/json/json_value.h"
#include "online/client/social/message.h"
#include "online/client/state/transaction.h"

namespace Aerie
{

// A migration that fails part-way (an item count below the user's, a negative inventory total)
// leaves what it changed before the failing item; the batch reverts only the operations before it.
class SkytrailMigrationTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void SetValue(const IValue& value) { m_value.Assign(value); }
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    JsonValue m_value;
};

class MigrationTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void SetValue(const IValue& value) { m_value.Assign(value); }
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    JsonValue m_value;
};

class CloudObjectTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* ownerId, const char* objectName, const IValue& program);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    void ReplaceUserId(const char* oldId, const char* newId) override;
    // The object's take counter when its changes were taken: a kill between the log's save and
    // the object's save shows in the object's file as a counter behind this one.
    void WriteLogOnly(IValue* entry) override;
    CloudObjectTransaction* AsCloudObjectCarrier() override { return this; }
    const std::string& GetOwnerId() const { return m_ownerId; }
    const std::string& GetObjectName() const { return m_objectName; }
    uint32_t GetTakeCount() const { return m_takeCount; }
    void SetTakeCount(uint32_t count) { m_takeCount = count; }
    virtual const char* GetTypeName() const { return "cloudObject"; }

protected:
    // Runs the program on the record's "data" and "meta"; a failed run is logged, never an error.
    void RunOn(IValue* record);

    std::string m_ownerId;
    std::string m_objectName;
    JsonValue m_program;
    uint32_t m_takeCount = 0;
};

class ChallengeProgressTransaction : public CloudObjectTransaction
{
public:
    using CloudObjectTransaction::CloudObjectTransaction;
    bool Apply(IValue* userData, int32_t* changeBits) override;
    const char* GetTypeName() const override { return "challengeProgress"; }
};

class ChallengeSystemMetaTransaction : public CloudObjectTransaction
{
public:
    using CloudObjectTransaction::CloudObjectTransaction;
    bool Apply(IValue* userData, int32_t* changeBits) override;
    const char* GetTypeName() const override { return "challengeSystemMeta"; }
};

class ReasonTransaction : public Transaction
{
public:
    explicit ReasonTransaction(Client*) : Transaction(nullptr) {}
    void SetReason(const char* reason) { m_reason = reason ? reason : ""; }
    const std::string& GetReason() const { return m_reason; }
    bool Apply(IValue*, int32_t*) override { return true; }
    // The text is restored too: a reason read back from the log would otherwise go out empty.
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    std::string m_reason;
};

class IapTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* catalogueId, const char* store, const char* transactionIdentifier,
             const char* transactionReceipt);
    bool Apply(IValue*, int32_t*) override { return true; }
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    bool IsUrgent() const override { return true; }

private:
    std::string m_store;
    std::string m_catalogueId;
    std::string m_transactionIdentifier;
    std::string m_transactionReceipt;
};

class MarkerTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    bool Apply(IValue*, int32_t*) override { return true; }
    void Read(IValue*) override {}
    void Write(IValue* entry) override;
};

class Message;

// Carries a game message; it lives in a one-shot batch and is never stored in the log file.
class MessageTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    ~MessageTransaction() override;
    void SetMessage(Message* message);
    Message* GetMessage() const { return m_message.Get(); }
    bool Apply(IValue*, int32_t*) override { return true; }
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    // Answers the message when its batch still has its user. Batches know no user until the user
    // object holds them, so until then no response is made.
    void OnResult(bool success, IValue* result) override;

private:
    StrongPtr<Message> m_message;
};

} // namespace Aerie
