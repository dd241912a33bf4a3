// The Google provider's start over its configuration file, and its deep-link service: the ids of
// Google posts and requests decoded, whitelisted, marked and handed to the game's callbacks.

#include "engine/services/providers/google/provider_google.h"

#include "engine/core/base64.h"
#include "engine/platform/app_events.h"
#include "engine/platform/kits/signin/signin_test_support.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/google_deep_link_service.h"
#include "engine/services/providers/google/google_services.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
using Options = std::map<std::string, std::string>;

// Gives the Base64 text of a link's options, as a deep-link id carries them: the ten bytes of
// "giveItem:x" become sixteen characters, padding included.
std::string Encoded(const std::string& text)
{
    std::string out(Base64::GetRequiredEncodeBufferSize(static_cast<unsigned long>(text.size())), '\0');
    Base64::Encode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned long>(text.size()),
                   out.data(), static_cast<unsigned long>(out.size()));
    // The buffer's last byte is no part of the encoded text, so it is dropped from the string.
    out.resize(out.size() - 1);
    return out;
}

class ProviderGoogleTest : public Testing::ServicesTest
{
protected:
    // Runs a whole start over the given provider file, or over none when it is null. It may be
    // called again within one test, so each step also clears what the previous start left.
    void StartWith(const char* file)
    {
        // The old provider goes before its file and the sign-in sandbox change under it.
        Manager().Reset();
        // With a factory that returns no resolver, no remote configuration can override what the
        // test's file says.
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        // A case without a file would otherwise start from the one the previous case wrote.
        std::filesystem::remove(m_content.Path() / "xml/Services/Provider_Google.xml");
        if (file != nullptr)
            Write("xml/Services/Provider_Google.xml", file);
        m_scope.Relaunch();
        Start();
        ServiceProviders::RegisterProvider_Google();
        // The provider reads its file during this call, so the file must be written and the
        // builder registered by now.
        Manager().InitialiseProviders();
    }
    GoogleDeepLinkService* DeepLinks()
    {
        // Asks the provider and not the manager, because the tests need the concrete class for its
        // whitelist and for ProcessDeepLinkData. Null when the manager has no such provider or its
        // start failed.
        Provider_Google* provider = Manager().GetProvider<Provider_Google>();
        return provider != nullptr ? provider->GetDeepLinkService() : nullptr;
    }
    // Adds one entry for each call, so the size of m_heard also counts deliveries.
    void Heard(DeepLinkOptions options) { m_heard.push_back(options.m_parameters); }
    Delegate<void(DeepLinkOptions)> Listener() { return Delegate<void(DeepLinkOptions)>(this, &ProviderGoogleTest::Heard); }

    Testing::SignInSandboxScope m_scope;
    std::vector<Options> m_heard;
};

// The client id decides whether anything starts at all; after that, enabled="false" on a service's
// element takes away that service and leaves the other one working.
TEST_F(ProviderGoogleTest, AClientIdBringsEachServiceItsConfigurationLeavesOn)
{
    struct Case
    {
        const char* name;
        const char* file; // null: no provider file
        // Whether a Google client is expected to exist, which stays true when one of the services
        // is turned off.
        bool started;
        bool authentication, deepLink;
    };
    const Case cases[] = {
        {"no file", nullptr, false, false, false},
        {"no client id", "<provider/>", false, false, false},
        {"a client id without a value", "<provider><googleClientId/></provider>", false, false, false},
        {"an empty client id", "<provider><googleClientId value=\"\"/></provider>", false, false, false},
        {"a client id", "<provider><googleClientId value=\"cid\"/></provider>", true, true, true},
        {"sign-in off", "<provider><googleClientId value=\"cid\"/><IAuthenticationService enabled=\"false\"/></provider>",
         true, false, true},
        {"deep links off", "<provider><googleClientId value=\"cid\"/><IDeepLinkService enabled=\"false\"/></provider>",
         true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWith(c.file);
        Provider_Google* provider = Manager().GetProvider<Provider_Google>();
        // A failed start passes whether the manager has dropped the provider or still keeps it
        // without a client.
        EXPECT_EQ(provider != nullptr && provider->GetGoogle() != nullptr, c.started);
        // Looked up by provider name through the manager, the way game code does it, since a
        // service turned off must not be found there.
        IAuthenticationService* authentication = Manager().GetService<IAuthenticationService>("Provider_Google");
        EXPECT_EQ(authentication != nullptr, c.authentication);
        EXPECT_EQ(Manager().GetService<IDeepLinkService>("Provider_Google") != nullptr, c.deepLink);
        if (authentication != nullptr)
        {
            EXPECT_STREQ(authentication->GetProviderName()._GetPtr(), "Provider_Google");
        }
        if (provider != nullptr && provider->GetGoogle() != nullptr)
        {
            EXPECT_EQ(provider->GetGoogle()->GetClientId(), "cid");
            // The kit's client is shared by the process, so this checks that the settings got as
            // far as the kit and not just into the provider's own object.
            const Kits::SignIn::Settings& settings = Kits::SignIn::Client::Shared().GetSettings();
            EXPECT_EQ(settings.clientId, "cid");
            EXPECT_EQ(settings.bundleIdentifier, "net.graverunner.game");
            EXPECT_EQ(settings.scopes, (std::vector<std::string>{"https://www.googleapis.com/auth/plus.login"}));
        }
    }
    // The provider gone, nothing of it hears an opened URL.
    Manager().Reset();
    // The callback list is static and outlives the provider: an entry left in it would call into a
    // freed object at the next opened URL.
    EXPECT_TRUE(HandleOpenURL::s_callbacks.empty());
}

// The three addresses end in different paths, so one read into another's place would show.
TEST_F(ProviderGoogleTest, TheEndpointsComeFromTheFile)
{
    StartWith("<provider><googleClientId value=\"cid\"/><apiBaseUrl value=\"http://127.0.0.1:9/api\"/>"
              "<accountsBaseUrl value=\"http://127.0.0.1:9/accounts\"/><shareBaseUrl value=\"http://127.0.0.1:9/plus\"/>"
              "</provider>");
    Provider_Google* provider = Manager().GetProvider<Provider_Google>();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetGoogle(), nullptr);
    const GoogleEndpoints& endpoints = provider->GetGoogle()->GetEndpoints();
    EXPECT_EQ(endpoints.apiBaseUrl, "http://127.0.0.1:9/api");
    EXPECT_EQ(endpoints.accountsBaseUrl, "http://127.0.0.1:9/accounts");
    EXPECT_EQ(endpoints.shareBaseUrl, "http://127.0.0.1:9/plus");
    EXPECT_EQ(Kits::SignIn::Client::Shared().GetSettings().accountsBaseUrl, "http://127.0.0.1:9/accounts");
    // The scope is built on the API address, so a base ending in "/api" gives one ending in
    // "/api/auth/plus.login".
    EXPECT_EQ(Kits::SignIn::Client::Shared().GetSettings().scopes,
              (std::vector<std::string>{"http://127.0.0.1:9/api/auth/plus.login"}));
}

TEST_F(ProviderGoogleTest, DeepLinkIdsPassOnlyTheirWhitelistedOptionsMarkedAsAGoogleRequest)
{
    StartWith("<provider><googleClientId value=\"cid\"/><IDeepLinkService><whitelistItem value=\"createdTime\"/>"
              "<whitelistItem/></IDeepLinkService></provider>");
    GoogleDeepLinkService* service = DeepLinks();
    ASSERT_NE(service, nullptr);
    // The four built-in options come first, then those of the file in their order. The
    // whitelistItem element without a value adds no entry, not even an empty one.
    EXPECT_EQ(service->GetWhitelist(),
              (std::vector<std::string>{"openScreen", "highlightItem", "giveCurrency", "giveItem", "createdTime"}));
    service->AddDeepLinkActionCallback(Listener());
    // A delivered link carries this mark under "originalSource" beside its own options.
    const std::string source = "google_request";
    struct Case
    {
        std::string id;
        Options options; // empty: nobody is called
    };
    // An option is split at its first colon, so "giveItem:a:b" gives "a:b". An unknown name is
    // skipped and reading goes on, and of two equal names the later wins:
    // "foo:1,openScreen:a,openScreen:b" leaves openScreen as "b". A malformed item ends the
    // reading but keeps what came before: "openScreen:a,broken,giveItem:x" gives only openScreen,
    // and "openScreen:,giveItem:x" gives nothing. A null byte ends the text too; that case passes
    // its length of 23 (10 + 1 + 12) because a plain literal would be cut at the null.
    const std::vector<Case> cases = {
        {"Z2l2ZUN1cnJlbmN5OmdlbXMsb3BlblNjcmVlbjpzdG9yZQ==",
         {{"giveCurrency", "gems"}, {"openScreen", "store"}, {"originalSource", source}}},
        {Encoded("foo:1"), {}},
        {Encoded("openScreen:,giveItem:x"), {}},
        {Encoded("giveItem:a:b"), {{"giveItem", "a:b"}, {"originalSource", source}}},
        {Encoded("highlightItem:boots"), {{"highlightItem", "boots"}, {"originalSource", source}}},
        {Encoded("foo:1,openScreen:a,openScreen:b"), {{"openScreen", "b"}, {"originalSource", source}}},
        {Encoded("createdTime:123"), {{"createdTime", "123"}, {"originalSource", source}}},
        {Encoded("openScreen:a,broken,giveItem:x"), {{"openScreen", "a"}, {"originalSource", source}}},
        // The source is ours to say: a link naming one is overruled, a link of nothing else passes nothing.
        {Encoded("originalSource:local_notification"), {}},
        {Encoded("openScreen:store,originalSource:x"), {{"openScreen", "store"}, {"originalSource", source}}},
        // Base64's "+" stays one, plain or escaped; blanks and other strays are skipped.
        {"Z2l2ZUl0ZW06c3RvcmU+", {{"giveItem", "store>"}, {"originalSource", source}}},
        {"Z2l2ZUl0ZW06c3RvcmU%2B", {{"giveItem", "store>"}, {"originalSource", source}}},
        {"Z2l2 ZUl0\nZW06eA==", {{"giveItem", "x"}, {"originalSource", source}}},
        {Encoded(std::string("giveItem:x\0openScreen:y", 23)), {{"giveItem", "x"}, {"originalSource", source}}},
        {"", {}},
        {"!!!!", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // One service and one listener serve all the cases, so what the last case delivered has to
        // go first.
        m_heard.clear();
        service->ProcessDeepLinkData(c.id.c_str());
        // Silence is expected here: a delivery holding nothing but the source mark would fail as
        // well.
        if (c.options.empty())
        {
            EXPECT_TRUE(m_heard.empty());
            continue;
        }
        // Stops the test when nothing came, before the next line reads the first entry.
        ASSERT_EQ(m_heard.size(), 1u);
        EXPECT_EQ(m_heard[0], c.options);
    }
    m_heard.clear();
    // Tried apart from the table, whose ids are strings and cannot be null.
    service->ProcessDeepLinkData(nullptr);
    EXPECT_TRUE(m_heard.empty());
}

// The single callback first, then the added ones in order, each with its own copy; one removed
// during a delivery still hears that delivery.
class DeepLinkListeners
{
public:
    explicit DeepLinkListeners(GoogleDeepLinkService* service) : m_service(service) {}
    void Single(DeepLinkOptions options) { Hear("single", options); }
    void First(DeepLinkOptions options)
    {
        // Noted before the change below, so this entry shows the value as it was delivered.
        Hear("first", options);
        // If the callbacks shared one set of options, Second would record "changed" in place of
        // the link's value.
        options.m_parameters["giveItem"] = "changed";
        // Removes by a delegate built anew, so this works only if delegates on the same object and
        // method compare equal.
        m_service->RemoveDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(this, &DeepLinkListeners::Second));
    }
    void Second(DeepLinkOptions options) { Hear("second", options); }
    std::vector<std::string> m_heard;

private:
    void Hear(const char* who, const DeepLinkOptions& options)
    {
        // Throws if the option is missing, so a link that lost it cannot pass unnoticed.
        m_heard.push_back(std::string(who) + ":" + options.m_parameters.at("giveItem"));
    }
    GoogleDeepLinkService* m_service;
};

TEST_F(ProviderGoogleTest, CallbacksHearADeepLinkInOrderEachWithItsOwnCopy)
{
    StartWith("<provider><googleClientId value=\"cid\"/></provider>");
    GoogleDeepLinkService* service = DeepLinks();
    ASSERT_NE(service, nullptr);
    DeepLinkListeners listeners(service);
    service->AddDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&listeners, &DeepLinkListeners::First));
    service->AddDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&listeners, &DeepLinkListeners::Second));
    // Set last and yet heard first, which shows that its place does not depend on when it was set.
    service->SetDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&listeners, &DeepLinkListeners::Single));
    service->ProcessDeepLinkData(Encoded("giveItem:x").c_str());
    // Second is in the list although First removed it moments earlier, and it holds "x", untouched
    // by the change First made to its own copy.
    EXPECT_EQ(listeners.m_heard, (std::vector<std::string>{"single:x", "first:x", "second:x"}));
    listeners.m_heard.clear();
    service->ProcessDeepLinkData(Encoded("giveItem:y").c_str());
    // The removal counts from the next delivery on; the single callback and First itself remain.
    EXPECT_EQ(listeners.m_heard, (std::vector<std::string>{"single:y", "first:y"}));
}

TEST_F(ProviderGoogleTest, TheInstallationsDeepLinkReachesTheCallbacksAfterTheStart)
{
    // These are the steps of StartWith written out, because the sandbox needs its answer after the
    // relaunch and before the start.
    Manager().Reset();
    Kits::SignIn::SignInAnswers answers;
    answers.deepLink = "Z2l2ZUN1cnJlbmN5OmdlbXMsb3BlblNjcmVlbjpzdG9yZQ==";
    Write("xml/Services/Provider_Google.xml", "<provider><googleClientId value=\"cid\"/></provider>");
    m_scope.Relaunch();
    m_scope.Answer(answers);
    Start();
    ServiceProviders::RegisterProvider_Google();
    Manager().InitialiseProviders();
    GoogleDeepLinkService* service = DeepLinks();
    ASSERT_NE(service, nullptr);
    // Added once the providers have started, and still in time, because the link is delivered only
    // while the sandbox is pumped below.
    service->AddDeepLinkActionCallback(Listener());
    Testing::SignInSandboxScope::Pump(2);
    // Exactly one delivery: the installation's link must not be handed over again by a later pump.
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0], (Options{{"giveCurrency", "gems"}, {"openScreen", "store"}, {"originalSource", "google_request"}}));
}

// After a second start the manager must hold the services the provider holds now, not those the
// first start made, which are freed by then.
TEST_F(ProviderGoogleTest, StartedAgainItFilesOnlyTheNewServicesOverTheNewClient)
{
    StartWith("<provider><googleClientId value=\"cid\"/></provider>");
    Provider_Google* provider = Manager().GetProvider<Provider_Google>();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetGoogle(), nullptr);
    // A provider joining later starts every provider again, as a test's offered service does.
    Manager().InitialiseProviders();
    ASSERT_NE(provider->GetGoogle(), nullptr);
    IAuthenticationService* authentication = Manager().GetService<IAuthenticationService>("Provider_Google");
    // Comparing the pointers catches a stale service still on file, which a plain check for null
    // would let through.
    EXPECT_EQ(authentication, provider->GetAuthenticationService());
    EXPECT_EQ(Manager().GetService<IDeepLinkService>("Provider_Google"), provider->GetDeepLinkService());
    ASSERT_NE(authentication, nullptr);
    // Calls through the filed pointer, so the service has to be alive as well as listed.
    EXPECT_STREQ(authentication->GetProviderName()._GetPtr(), "Provider_Google");
    GoogleDeepLinkService* deepLinks = DeepLinks();
    ASSERT_NE(deepLinks, nullptr);
    // The listener goes to the service of the second start, as callbacks given to the first one
    // went away with it.
    deepLinks->AddDeepLinkActionCallback(Listener());
    deepLinks->ProcessDeepLinkData(Encoded("giveItem:z").c_str());
    // One link, one call: the restart has not left a second path to the listener.
    ASSERT_EQ(m_heard.size(), 1u);
}
} // namespace
