#pragma once

// The platform's share sheet: a text, with a picture taken from a texture or without, offered to
// the player's services; the caller learns whether the player completed the share. The picture
// goes through a PNG file in the engine cache, which lives only while it is read back. Only the
// latest caller waits for an answer. Main thread only.

#include "engine/services/service_interfaces.h"

#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
class Image;
}

class AppleShareService : public IShareService
{
public:
    AppleShareService();
    ~AppleShareService() override;

    bool Initialise() override { return true; }
    const AsciiString& GetProviderName() const override;

    void ShareImage(const SmartPtr<TextureSource>& image, const char* text, const char* subject, const char* further,
                    const ShareCallback& callback) override;
    void ShareText(const char* text, const char* subject, const char* further, const ShareCallback& callback) override;

    // System version 6.0 or later, and the social framework present.
    static bool CanShare();
    // "share_images/<subject>_share_image.png", the subject cut to its letters, digits, "-" and
    // "_" ("share" when none are left), so the name stays in its folder.
    static std::string ShareImageFileName(const char* subject);

private:
    class PostToServices;

    void Post(const char* text, const char* subject, const Kits::Image* image);
    void Finish(bool result);

    ShareCallback m_callback;
    // What the sheets still open hold of the service: it expires with it.
    std::shared_ptr<AppleShareService*> m_self;
};
} // namespace Plinth
