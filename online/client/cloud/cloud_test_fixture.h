/*
 * Test support for cloud objects: a gtest fixture builds a scripted client for each test and holds
 * strong references to the client, its user, that user's object set and one object. The platform
 * is made once per test and handed to every client built in it, which is what lets a second
 * MakeClient find what the first one stored. Stored and Store go around the live objects and open
 * the encrypted file with a reader or writer of their own. Journal turns change notifications into
 * text lines that a test can compare.
 */
#pragma once

// A client over the in-memory platform with the cloud-object definitions of the test static data,
// one user ("u1", service id "a1") and its "save" object; MakeClient again is a restart on the same
// files.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace CloudTesting
{

using Aerie::CloudObject;
using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

inline const char* const c_definitions =
    R"({"save":{"referenceId":"save","initialValue":{"gameCount":0,"maxDistRan":0,"medals":0,"rounds":[]}},)"
    R"("strings":{"referenceId":"strings","initialValue":{}},"events":{"referenceId":"events","initialValue":{}},)"
    R"("medals":{"referenceId":"medals","initialValue":{}},"ach":{"referenceId":"ach","initialValue":{}}})";

inline std::string Text(const IValue& value)
{
    // ToString's reference is adopted, not added to, so it is released here once the characters
    // are copied into the result.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

inline JsonValue Parse(const char* text)
{
    JsonValue value;
    // A bad text marks the test as failed but does not stop it; ASSERT_TRUE cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// The member's text, or "missing".
inline std::string MemberText(const IValue& object, const char* name)
{
    if (!object.IsObject() || !object.HasMember(name))
        return "missing";
    return Text(*const_cast<IValue&>(object).GetMember(name));
}

inline void Quiet(const char*) {}

// Member order in the text is the container's, not the writer's: documents compare as values.
inline ::testing::AssertionResult SameJson(const IValue& actual, const std::string& expected)
{
    JsonValue parsed;
    if (!parsed.Parse(expected.c_str()))
        return ::testing::AssertionFailure() << "bad expectation " << expected;
    if (CloudObject::SameValue(actual, parsed))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual) << " is not " << expected;
}

class Journal : public Aerie::ICloudObjectListener
{
public:
    explicit Journal(std::string name) : m_name(std::move(name)) {}
    void OnObjectChanged(Aerie::UserCloudObjects*, Aerie::ICloudObject* object, int32_t source) override
    {
        // A journal named "a" that hears of object "save" with source 2 adds the line "a save 2".
        m_lines->push_back(m_name + " " + object->GetObjectId() + " " + std::to_string(source));
    }
    std::string m_name;
    std::vector<std::string> m_own;
    // Points at the journal's own list until a test redirects it; journals that share one list
    // show the order in which listeners were called.
    std::vector<std::string>* m_lines = &m_own;
};

class CloudFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        MakeClient();
    }
    void TearDown() override
    {
        Drop();
        // The hook is process-wide, so leaving Quiet in place would silence the tests that run
        // afterwards.
        Aerie::SetLogHook(nullptr);
    }
    void Drop()
    {
        // References go in the reverse of the order MakeClient takes them, so the client is the
        // last one the fixture lets go.
        m_save = nullptr;
        m_objects = nullptr;
        m_user = nullptr;
        m_client = nullptr;
    }
    void MakeClient()
    {
        // Lets go of the previous client before a new one opens the same platform; on the first
        // call all four are null and nothing happens.
        Drop();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        // The definitions must be in place before "save" is asked for below.
        m_client->GetCloudObjectSystem()->ApplyStaticData(Parse(c_definitions));
        m_user = m_client->GetUser("u1");
        // A user that already has an id after a restart keeps it and gets no new token.
        if (!m_user->GetAerieId())
            m_user->SetAuthToken("token", "a1", false);
        m_objects = m_client->GetCloudObjectSystem()->GetUserObjects(m_user.Get());
        m_save = m_objects->GetUserObject("save");
    }
    StrongPtr<IValue> Data(CloudObject& object) { return StrongPtr<IValue>::Adopt(object.GetValue()); }
    std::string LocalText(CloudObject& object) { return MemberText(object.GetFile()->GetData(), "local"); }
    std::string PathOf(const std::string& file) const { return m_client->GetUserFilePath(file.c_str(), "u1"); }
    // The "data" of a stored file as a fresh reader decrypts it; null when it does not load.
    JsonValue Stored(const std::string& file)
    {
        StrongPtr<Aerie::EncryptedJsonFile> reader = new Aerie::EncryptedJsonFile(m_client.Get(), PathOf(file).c_str());
        JsonValue data;
        if (reader->Load())
            data.Assign(reader->GetData());
        return data;
    }
    void Store(const std::string& file, const char* json)
    {
        StrongPtr<Aerie::EncryptedJsonFile> writer = new Aerie::EncryptedJsonFile(m_client.Get(), PathOf(file).c_str());
        writer->GetData().Assign(Parse(json));
        // A failed ASSERT_TRUE returns from Store only; the calling test carries on.
        ASSERT_TRUE(writer->Save());
    }

    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Aerie::User> m_user;
    StrongPtr<Aerie::UserCloudObjects> m_objects;
    StrongPtr<CloudObject> m_save;
};

} // namespace CloudTesting
