// Opens a cloud object over a fuzzed file (the text before the first zero byte, sealed as the
// library seals its files) and applies the rest as a server value, then changes the object, saves,
// takes its changes and opens it again: nothing may crash, the second opening must find the local
// changes the first one saved (or none at all), and none once they were taken.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/user/user.h"

namespace
{

struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    Aerie::StrongPtr<Aerie::User> m_user;
    Aerie::JsonValue m_initial;
    std::string m_path;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
        m_user = m_client->GetUser("fuzz");
        m_user->SetAuthToken("token", "fuzz-id", false);
        m_initial.Parse(R"({"gameCount":0,"maxDistRan":0,"medals":0,"rounds":[]})");
        m_path = m_client->GetUserFilePath(Aerie::CloudObject::FileName("", "save").c_str(), "fuzz");
    }
    Aerie::StrongPtr<Aerie::CloudObject> Open()
    {
        return new Aerie::CloudObject(m_client.Get(), m_user.Get(), nullptr, "", "save", "cloudObject", true,
                                      &m_initial);
    }
};

void Quiet(const char*) {}

uint32_t LocalSize(Aerie::CloudObject& object)
{
    Aerie::IValue& data = object.GetFile()->GetData();
    if (!data.IsObject() || !data.HasMember("local"))
        return 0;
    Aerie::IValue* local = data.GetMember("local");
    return local->IsArray() ? local->Size() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    Aerie::SetLogHook(&Quiet);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string fileText = input.substr(0, zero);
    const std::string serverText = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    fixture.m_platform->Files().clear();
    std::string sealed;
    Aerie::GetFileCipher().EncryptPadded(fileText.data(), static_cast<uint32_t>(fileText.size()), sealed);
    fixture.m_platform->Files()[fixture.m_path] = sealed;

    Aerie::StrongPtr<Aerie::CloudObject> object = fixture.Open();
    Aerie::JsonValue server;
    if (!serverText.empty() && server.Parse(serverText.c_str()))
        object->ApplyServerValue(server, Aerie::ChangeSource_Sync);
    {
        Aerie::StrongPtr<Aerie::IValue> value = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
        if (value->IsObject())
        {
            object->Atomic(&(*value)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1);
            object->ConditionalSet(&(*value)["maxDistRan"], Aerie::CLOUDCONDITION_EQUAL, 700);
            object->Atomic(&(*value)["rounds"], Aerie::CLOUDOPERATION_ARRAY_PUSH_POP, Aerie::JsonValue(3), 5u);
        }
    }
    object->HasLocalChanges();
    object->SaveLocalChanges();
    // A fuzzed program may end inside an instruction that then swallows the next one: such a
    // program no longer runs when the object opens again and is dropped whole, never in part.
    const uint32_t saved = LocalSize(*object);
    const uint32_t reopened = LocalSize(*fixture.Open());
    if (reopened != saved && reopened != 0)
        std::abort();

    Aerie::StrongPtr<Aerie::Transaction> taken = object->TakePendingTransaction("cloudObject");
    object->CommitTake();
    if (fixture.Open()->HasLocalChanges())
        std::abort();
    object->Reset();
    return 0;
}
