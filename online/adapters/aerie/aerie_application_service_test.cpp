// The online provider's applications, actions and object sets through the framework, against the
// loopback online service: what the shipped set holds, what the service's newer set brings, and
// the application list the service answers.

#include "online/adapters/aerie/aerie_application_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "online/adapters/aerie/aerie_services_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

constexpr const char* c_shippedActions = R"({"data":{"daily":{"actionName":"Run","objectName":"daily","endActionName":"Rest"}}})";
constexpr const char* c_shippedSets = R"({"data":{"hats":{"category":"hats","instances":["red","blue"]}}})";

class NamedStore : public IAppStoreService
{
public:
    explicit NamedStore(const char* name) : m_name(name) {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Named");
        return s_name;
    }
    const char* GetStoreName() const override { return m_name; }
    bool ShowAppInStore(const IApplication*) override { return false; }

private:
    const char* m_name;
};

struct ListHeard
{
    std::vector<std::string> heard;
    void Updated(const ServiceError* error, IApplicationService* service)
    {
        heard.push_back(error != nullptr ? std::to_string(error->GetCode())
                                         : "ok " + std::to_string(service->GetApplicationCount()));
    }
    AerieApplicationService::UpdatedCallback Callback() { return {this, &ListHeard::Updated}; }
};

struct Changes
{
    int count = 0;
    void Changed() { ++count; }
    Delegate0<void> Callback() { return {this, &Changes::Changed}; }
};

class AerieApplicationServiceTest : public AerieServicesTest
{
protected:
    void SetUp() override
    {
        // The service's set: the shipped one with a second action and a changed hat list.
        const std::filesystem::path source = m_sources.Path() / "static";
        std::filesystem::create_directories(source);
        std::map<std::string, std::string> served = OfflineSources();
        served["Actions.json"] =
            R"({"data":{"daily":{"actionName":"Run","objectName":"daily","endActionName":"Rest"},)"
            R"("weekly":{"actionName":"Race","objectName":"weekly","endActionName":"Finish"}}})";
        served["ObjectSets.json"] = R"({"data":{"hats":{"category":"hats","instances":["green"]},)"
                                    R"("masks":{"category":"masks","instances":["bone","ash","mist"]}}})";
        for (const auto& [name, text] : served)
            std::ofstream(source / name, std::ios::binary) << text;
        AerieServicesTest::SetUp();
        m_applications = Manager().GetService<IApplicationService>(Provider_Aerie::GetStaticProviderName());
        m_actions = Manager().GetService<IActionService>(Provider_Aerie::GetStaticProviderName());
        m_sets = Manager().GetService<IObjectSetService>(Provider_Aerie::GetStaticProviderName());
        ASSERT_NE(m_applications, nullptr);
        ASSERT_NE(m_actions, nullptr);
        ASSERT_NE(m_sets, nullptr);
    }
    std::map<std::string, std::string> OfflineSources() const override
    {
        std::map<std::string, std::string> sources = BareAerieSources();
        sources["Actions.json"] = c_shippedActions;
        sources["ObjectSets.json"] = c_shippedSets;
        return sources;
    }
    std::string PeerStaticSource() const override { return (m_sources.Path() / "static").string(); }
    std::string ServiceElements() const override
    {
        return "<IApplicationService/><IActionService/><IObjectSetService/>";
    }

    TempFolder m_sources{"aerie-application-sources"};
    IApplicationService* m_applications = nullptr;
    IActionService* m_actions = nullptr;
    IObjectSetService* m_sets = nullptr;
};

TEST_F(AerieApplicationServiceTest, TheApplicationListIsTheServicesWithEachStoresIdentifiers)
{
    EXPECT_EQ(m_applications->GetApplicationCount(), 0u);
    Json::Value list;
    Json::Value& runner = list["applications"]["runner"];
    runner["name"] = "Grave Runner";
    runner["stores"]["Apple"]["localId"] = "graverunner2";
    runner["stores"]["Apple"]["storeId"] = "123456";
    list["applications"]["puzzle"]["name"] = "Tomb Puzzle";
    list["applications"]["puzzle"]["stores"]["Google"]["storeId"] = "com.tomb.puzzle";
    m_peer->SetApplications(m_user->GetId("aeid"), list);

    ListHeard heard;
    m_applications->UpdateApplicationList(heard.Callback());
    ASSERT_TRUE(PumpUntil([&] { return !heard.heard.empty(); }));
    EXPECT_EQ(heard.heard, std::vector<std::string>{"ok 2"});
    EXPECT_EQ(CallsOf("system", "getApplicationList"), 1);

    const NamedStore apple("Apple");
    const NamedStore google("Google");
    IApplication* game = m_applications->GetApplication("runner");
    ASSERT_NE(game, nullptr);
    const unsigned int first = 0;
    EXPECT_EQ(game, m_applications->GetApplication(first));
    EXPECT_STREQ(game->GetLocalIdentifier(&apple), "graverunner2");
    EXPECT_STREQ(game->GetStoreIdentifier(&apple), "123456");
    EXPECT_EQ(game->GetStoreIdentifier(&google), nullptr);
    EXPECT_EQ(game->GetStoreIdentifier(nullptr), nullptr);
    EXPECT_STREQ(m_applications->GetApplication("puzzle")->GetStoreIdentifier(&google), "com.tomb.puzzle");
    EXPECT_EQ(m_applications->GetApplication("unknown"), nullptr);
    EXPECT_EQ(m_applications->GetApplication(2u), nullptr);

    // A failed call answers the client's error, once per caller.
    Peers::OnlineFaultPlan plan;
    plan.m_fault = Peers::OnlineFault::Status;
    plan.m_service = "system";
    plan.m_method = "getApplicationList";
    m_peer->AddFault(plan);
    ListHeard failed;
    m_applications->UpdateApplicationList(failed.Callback());
    ASSERT_TRUE(PumpUntil([&] { return !failed.heard.empty(); }));
    EXPECT_EQ(failed.heard, std::vector<std::string>{"3"});
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(m_applications->GetApplicationCount(), 2u);
}

TEST_F(AerieApplicationServiceTest, ActionsAndObjectSetsFollowTheServicesStaticData)
{
    Changes actionChanges;
    Changes setChanges;
    m_actions->AddActionsChangedCallback(actionChanges.Callback());
    m_sets->AddObjectSetsChangedCallback(setChanges.Callback());
    // What the shipped set holds until the service's arrives.
    if (actionChanges.count == 0)
    {
        ASSERT_EQ(m_actions->GetActionCount(), 1u);
        EXPECT_STREQ(m_actions->GetAction(0)->GetEndActionName(), "Rest");
        ASSERT_NE(m_sets->GetObjectSet("hats"), nullptr);
        EXPECT_STREQ(m_sets->GetObjectSet("hats")->GetInstance(1), "blue");
    }
    IObjectSet* hats = m_sets->GetObjectSet("hats");
    ASSERT_TRUE(PumpUntil([&] { return actionChanges.count > 0 && setChanges.count > 0; }));

    ASSERT_EQ(m_actions->GetActionCount(), 2u);
    const IAction* weekly = m_actions->GetAction(1);
    ASSERT_NE(weekly, nullptr);
    EXPECT_STREQ(weekly->GetActionName(), "Race");
    EXPECT_STREQ(weekly->GetObjectName(), "weekly");
    EXPECT_STREQ(weekly->GetEndActionName(), "Finish");
    EXPECT_EQ(m_actions->GetAction(2), nullptr);

    ASSERT_EQ(m_sets->GetObjectSetCount(), 2u);
    // A set is read again in place: what the game holds shows the new names.
    EXPECT_EQ(m_sets->GetObjectSet("hats"), hats);
    EXPECT_EQ(hats->GetInstanceCount(), 1u);
    EXPECT_STREQ(hats->GetInstance(0), "green");
    EXPECT_EQ(hats->GetInstance(1), nullptr);
    IObjectSet* masks = m_sets->GetObjectSet("masks");
    ASSERT_NE(masks, nullptr);
    EXPECT_STREQ(masks->GetCategoryName(), "masks");
    EXPECT_EQ(masks->GetInstanceCount(), 3u);
    EXPECT_EQ(m_sets->GetObjectSet(nullptr), nullptr);
    EXPECT_EQ(m_sets->GetObjectSet("unknown"), nullptr);

    m_actions->RemoveActionsChangedCallback(actionChanges.Callback());
    m_sets->RemoveObjectSetsChangedCallback(setChanges.Callback());
}

} // namespace
} // namespace Testing
} // namespace Plinth
