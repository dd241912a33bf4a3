#pragma once

// An ad space whose content the game draws itself: the advertising service stores the ad's texts
// as properties and its images as named element textures, and marks the ad ready once the last
// image has arrived. Shown, it opens the game screen its configuration names; clicked, it opens its
// click URL, which for a purchase promotion carries a fresh random key and a code made from that
// key and the secret shared with the promotion server. Main thread only.

#include "engine/services/ad_space.h"

#include <map>
#include <string>

namespace Plinth
{
class NativeAd : public AdSpace
{
public:
    static constexpr AdType s_adTypeInfo = AD_TYPE_NATIVE;
    static constexpr size_t c_keyLength = 20;
    static constexpr size_t c_secretLength = 32;

    NativeAd(const AsciiString& alias, const AsciiString& spaceId);
    ~NativeAd() override;

    bool Build(const TiXmlElement& element) override;
    bool Build(const Json::Value& value) override;
    bool Build(const SmartConstValue& value) override;

    // Only a plain name (letters, digits, "_", "-") is kept; another is logged and shows nothing.
    void SetScreenName(const char* name);
    const AsciiString& GetScreenName() const { return m_screenName; }
    void ShowScreenCallback(AdSpace* space);

    void SetClickURL(const std::string& url) { m_clickURL = url; }
    // For a purchase promotion ("iap_promo" set) the stored URL followed by "?i=" key "&s=" code.
    std::string GetClickURL();

    void ClearTextures() { m_elementTextures.clear(); }
    void SetElementTexture(const AsciiString& name, const SmartPtr<Texture2D>& texture);
    SmartPtr<Texture2D> GetElementTexture(const AsciiString& name) const;
    void IncrementPendingTexture() { ++m_pendingTextures; }
    int32_t DecrementPendingTexture() { return --m_pendingTextures; }

    // Draws 20 new bytes (each 0 to 254) and gives them as 40 lower-case hexadecimal digits.
    std::string GenerateIapPromoRandomKey();
    // SHA-1 of the key bytes and the secret, in hexadecimal; empty without either.
    std::string GetIapPromoRequestCode() const;

    // The secret never leaves the process but in the request code of a click URL.
    static void SetIapPromoSecretKey(const unsigned char* secret);
    static void DeleteIapPromoSecretKey();

private:
    std::string m_clickURL;
    std::map<AsciiString, SmartPtr<Texture2D>> m_elementTextures;
    unsigned char* m_iapPromoKey = nullptr;
    AsciiString m_screenName;
    int32_t m_pendingTextures = 0;

    static unsigned char* s_iapSecretKey;
};
} // namespace Plinth
