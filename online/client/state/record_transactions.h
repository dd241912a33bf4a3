#pragma once

// The operations that change the records of the user data directly. Each one keeps, in memory, what
// its Apply replaced: Revert puts exactly that back and a failing Apply leaves the data as it found
// it, so a batch that fails part-way leaves the working data as it was. Recomputing the old value
// instead would be wrong wherever Apply clips or rounds.

#include <cstdint>
#include <string>

#include "online/client/json/json_value.h"
#include "online/client/state/transaction.h"

namespace Aerie
{

class AchievementTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* achievementId, int32_t amount, const char* op);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Revert(IValue* userData) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    int32_t GetOldProgress() const { return m_oldProgress; }

private:
    std::string m_achievementId;
    int32_t m_amount = 0;
    std::string m_op;
    int32_t m_oldProgress = 0;
    ValueSnapshot m_before;
};

class BankTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* op, const char* currencyId, double amount);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Revert(IValue* userData) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    std::string m_op;
    std::string m_currencyId;
    double m_amount = 0.0;
    ValueSnapshot m_before;
};

class InventoryTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* op, const char* catalogueId, int32_t amount);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Revert(IValue* userData) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    std::string m_op;
    std::string m_catalogueId;
    int32_t m_amount = 0;
    ValueSnapshot m_before;
};

class ChallengeTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void SetSponsor(const char* referenceId, uint32_t hash, const char* op, const char* sponsorId);
    void SetOperation(uint32_t hash, const char* op);
    // A player's change of a held challenge: "add", "remove", "complete" or "removeComplete".
    void Set(const char* op, const char* referenceId, const IValue& description, int32_t engagementRating,
             uint32_t hash);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Revert(IValue* userData) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;

private:
    std::string m_referenceId;
    JsonValue m_description;
    int32_t m_engagementRating = 0;
    uint32_t m_hash = 0;
    JsonValue m_savedRecord;
    std::string m_op;
    // A "complete" can move the record from "active" to "complete": both places are kept.
    ValueSnapshot m_activeBefore;
    ValueSnapshot m_completeBefore;
};

class MetaDataTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* keyPath, const char* newText);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Revert(IValue* userData) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    const std::string& GetLastText() const { return m_lastText; }

private:
    std::string m_keyPath;
    std::string m_newText;
    std::string m_lastText;
    ValueSnapshot m_before;
};

class ClearDataTransaction : public Transaction
{
public:
    ClearDataTransaction(Client*) : Transaction(nullptr) {}
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Read(IValue*) override {}
    void Write(IValue* entry) override;
    bool IsUrgent() const override { return true; }
};

class DeleteNotificationTransaction : public Transaction
{
public:
    using Transaction::Transaction;
    void Set(const char* notificationId);
    bool Apply(IValue* userData, int32_t* changeBits) override;
    void Read(IValue* entry) override;
    void Write(IValue* entry) override;
    // A deletion the service took leaves the client's notification lists at once.
    void OnResult(bool success, IValue* result) override;

private:
    std::string m_notificationId;
};

} // namespace Aerie
