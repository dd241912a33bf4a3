#pragma once

// The kinds of task a busy user queues: each repeats its call once the user is free again.

#include <string>

#include "online/client/user/user.h"

namespace Aerie
{

class SynchronizeTask final : public UserTask
{
public:
    SynchronizeTask(User* user, bool force) : UserTask(user), m_force(force) {}
    void Run() override
    {
        if (User* user = m_user.Get())
            user->Synchronize(m_force);
    }
    const char* GetName() const override { return "Synchronize"; }

private:
    bool m_force;
};

class MergeUserTask final : public UserTask
{
public:
    MergeUserTask(User* user, User* source, const char* guestToken, const char* deviceIdText)
        : UserTask(user), m_source(source), m_guestToken(guestToken ? guestToken : ""),
          m_deviceIdText(deviceIdText ? deviceIdText : "")
    {
    }
    void Run() override
    {
        if (User* user = m_user.Get())
            user->MergeUser(m_source.Get(), m_deviceIdText.c_str());
    }
    const char* GetName() const override { return "MergeUser"; }

private:
    WeakPtr<User> m_source;
    // Kept as the task was queued, though the merge reads the source's token again when it runs.
    std::string m_guestToken;
    std::string m_deviceIdText;
};

} // namespace Aerie
