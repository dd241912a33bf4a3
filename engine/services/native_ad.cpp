/*
 * Draws nothing itself: it opens a game screen when the ad is shown, keeps the ad's images by name
 * and builds the click URL. The screen name is checked once when set, and the first good one
 * registers the callback that later displays it. For a promotion each click URL draws a new key,
 * then hashes it with a secret shared by all native ads. The key belongs to one ad, the secret to
 * the class, so setting or deleting the secret affects every ad.
 */
#include "engine/services/native_ad.h"

#include "engine/core/security_sha.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/user_interface_manager.h"

#include <json/value.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace Plinth
{
unsigned char* NativeAd::s_iapSecretKey = nullptr;

namespace
{
// An allow-list, so path parts and extensions fail along with spaces: "../screens/x" stops at the
// first dot and "x.uiscreen" at its dot. Null and empty names are refused too.
bool IsPlainScreenName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    for (const char* c = name; *c != '\0'; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::string Hex(const unsigned char* bytes, size_t count)
{
    std::string text;
    text.reserve(count * 2);
    char pair[3];
    for (size_t i = 0; i < count; ++i)
    {
        // Two digits and the terminator fill the three chars. The zero padding keeps every byte
        // two digits wide (10 gives "0a"), so 20 bytes always give 40 digits.
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}
} // namespace

NativeAd::NativeAd(const AsciiString& alias, const AsciiString& spaceId)
    : AdSpace(alias, spaceId, s_adTypeInfo)
{
}

NativeAd::~NativeAd()
{
    // The key is this ad's own and may still be null, which delete[] accepts. The shared secret is
    // left alone, since other ads may use it.
    delete[] m_iapPromoKey;
}

bool NativeAd::Build(const TiXmlElement& element)
{
    AdSpace::Build(element);
    if (const char* screen = element.Attribute("screenName"))
        SetScreenName(screen);
    return true;
}

bool NativeAd::Build(const Json::Value& value)
{
    AdSpace::Build(value);
    return true;
}

bool NativeAd::Build(const SmartConstValue& value)
{
    AdSpace::Build(value);
    const SmartConstValue screen = value["screenName"];
    // A missing name leaves the ad without a screen. One that is not text falls back to "" and is
    // refused by SetScreenName.
    if (!screen.IsNull())
        SetScreenName(screen.AsString(""));
    return true;
}

void NativeAd::SetScreenName(const char* name)
{
    // The name comes from settings and names a screen file to load: anything but a plain name is
    // refused here, once, rather than handed to the screen loader on every show.
    if (!IsPlainScreenName(name))
    {
        PlatformLog((std::string("Native ad ") + GetSpaceAlias()._GetPtr() +
                     ": a screen name that is not a plain name is ignored")
                        .c_str());
        return;
    }
    // Must come before the name is stored: an empty name is the sign that no callback is
    // registered yet. A second name only replaces the first, so the screen opens once for each
    // show.
    if (m_screenName.IsEmpty())
        RegisterAdEventCallback(AD_EVENT_SHOWN, AdEventCallback(this, &NativeAd::ShowScreenCallback));
    m_screenName.Set(name);
}

void NativeAd::ShowScreenCallback(AdSpace*)
{
    if (m_screenName.IsEmpty())
        return;
    Component* root = UserInterfaceManager::GetInstance().DisplayScreen(m_screenName);
    if (root == nullptr)
        return;
    // Tells the opened screen which ad space it belongs to.
    root->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("adSpaceAlias"), GetSpaceAlias());
}

std::string NativeAd::GetClickURL()
{
    if (GetProperty("iap_promo").IsEmpty())
        return m_clickURL;
    // The key has to be drawn first, as the request code is computed from the bytes this call
    // leaves in m_iapPromoKey. Without a secret the URL ends in "&s=".
    const std::string key = GenerateIapPromoRandomKey();
    return m_clickURL + "?i=" + key + "&s=" + GetIapPromoRequestCode();
}

void NativeAd::SetElementTexture(const AsciiString& name, const SmartPtr<Texture2D>& texture)
{
    m_elementTextures[name] = texture;
}

SmartPtr<Texture2D> NativeAd::GetElementTexture(const AsciiString& name) const
{
    // Uses find rather than operator[], which would add an empty entry for an unknown name.
    auto found = m_elementTextures.find(name);
    return found != m_elementTextures.end() ? found->second : SmartPtr<Texture2D>();
}

std::string NativeAd::GenerateIapPromoRandomKey()
{
    if (m_iapPromoKey == nullptr)
        m_iapPromoKey = new unsigned char[c_keyLength];
    for (size_t i = 0; i < c_keyLength; ++i)
        m_iapPromoKey[i] = static_cast<unsigned char>(std::rand() % 255);
    return Hex(m_iapPromoKey, c_keyLength);
}

std::string NativeAd::GetIapPromoRequestCode() const
{
    if (m_iapPromoKey == nullptr || s_iapSecretKey == nullptr)
        return std::string();
    Security::SHA1 sha;
    sha.Begin();
    // The order is part of the result: 20 key bytes, then 32 secret bytes. Whoever checks the code
    // must hash them the same way.
    sha.HashData(m_iapPromoKey, static_cast<unsigned int>(c_keyLength));
    sha.HashData(s_iapSecretKey, static_cast<unsigned int>(c_secretLength));
    unsigned char digest[20];
    if (!sha.End(digest))
        return std::string();
    return Hex(digest, sizeof(digest));
}

void NativeAd::SetIapPromoSecretKey(const unsigned char* secret)
{
    if (secret == nullptr)
        return;
    if (s_iapSecretKey == nullptr)
        s_iapSecretKey = new unsigned char[c_secretLength];
    // Copies exactly c_secretLength bytes, so the caller's buffer must hold at least that many. A
    // later call overwrites the same block.
    std::memcpy(s_iapSecretKey, secret, c_secretLength);
}

void NativeAd::DeleteIapPromoSecretKey()
{
    if (s_iapSecretKey == nullptr)
        return;
    // The freed block would otherwise keep the secret until the allocator reuses it; explicit_bzero
    // is not dropped as a dead store before the free.
    explicit_bzero(s_iapSecretKey, c_secretLength);
    delete[] s_iapSecretKey;
    // Back to null, so request codes are empty again and a later SetIapPromoSecretKey allocates a
    // new block.
    s_iapSecretKey = nullptr;
}
} // namespace Plinth
