/*
 * Turns the identifiers an IApplication reports for this service into calls on the platform's URL
 * and store-page kits. The local identifier becomes a URL that is either queried or opened, while
 * the store identifier goes to a product page that is presented from its load callback. Each
 * identifier passes its form check first, and a null or malformed one makes the call return false
 * without reaching the kit. Initialise has to run before a store page can be shown, since it sets
 * the delegate.
 */
#include "engine/services/providers/apple/apple_app_store_service.h"

#include "engine/platform/kits/store/application_urls.h"
#include "engine/services/providers/apple/apple_purchase_service.h"

#include <cctype>
#include <cstring>
#include <string>

namespace Plinth
{
namespace
{
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Longer than any identifier a store hands out.
constexpr size_t c_maxIdentifier = 128;
} // namespace

AppleAppStoreService::AppleAppStoreService() = default;

AppleAppStoreService::~AppleAppStoreService() = default;

bool AppleAppStoreService::Initialise()
{
    // One for the process: a page still on screen when the service goes keeps a delegate to close it.
    static PageDelegate s_delegate;
    m_delegate = &s_delegate;
    return IService::Initialise();
}

const AsciiString& AppleAppStoreService::GetProviderName() const
{
    return AppleProviderName();
}

bool AppleAppStoreService::IsUrlScheme(const char* text)
{
    // Null is tested before text[0] is read, and an empty string fails because its first character
    // is the terminator, not a letter. A text of 128 characters still passes the length test, one
    // of 129 does not.
    if (text == nullptr || !IsAsciiLetter(text[0]) || std::strlen(text) > c_maxIdentifier)
        return false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (!IsAsciiLetter(*c) && !IsAsciiDigit(*c) && *c != '+' && *c != '-' && *c != '.')
            return false;
    }
    return true;
}

bool AppleAppStoreService::IsStoreIdentifier(const char* text)
{
    if (text == nullptr || *text == '\0' || std::strlen(text) > c_maxIdentifier)
        return false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (!IsAsciiDigit(*c))
            return false;
    }
    return true;
}

std::string AppleAppStoreService::ApplicationUrl(const IApplication* application) const
{
    const char* scheme = application != nullptr ? application->GetLocalIdentifier(this) : nullptr;
    // IsUrlScheme also refuses a null scheme, so no std::string is built from null. A scheme of
    // "mygame" gives "mygame:".
    return IsUrlScheme(scheme) ? std::string(scheme) + ":" : std::string();
}

bool AppleAppStoreService::IsAppInstalled(const IApplication* application) const
{
    const std::string url = ApplicationUrl(application);
    return !url.empty() && Kits::Application::CanOpenUrl(url.c_str());
}

bool AppleAppStoreService::OpenInstalledApp(const IApplication* application) const
{
    const std::string url = ApplicationUrl(application);
    return !url.empty() && Kits::Application::OpenUrl(url.c_str());
}

bool AppleAppStoreService::ShowAppInStore(const IApplication* application)
{
    const char* identifier = application != nullptr ? application->GetStoreIdentifier(this) : nullptr;
    if (!IsStoreIdentifier(identifier) || m_delegate == nullptr)
        return false;
    Kits::StoreProductView* view = Kits::StoreProductView::Create();
    view->SetDelegate(m_delegate);
    view->LoadProduct(identifier,
                      [view](bool loaded)
                      {
                          if (loaded)
                              view->Present();
                      });
    // True means the load was requested, not that the page appeared: a failed load presents
    // nothing.
    return true;
}
} // namespace Plinth
