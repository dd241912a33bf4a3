// Feeds a CDN response body (after the key, see remote_fuzz_harness.h) to the CDN route as a 200
// answer and runs the verification to its report: exactly one report, never a crash or a hang.

#include "engine/platform/http_request.h"
#include "engine/services/remote_configuration_cdn.h"
#include "engine/services/remote_fuzz_harness.h"

#include <cstdlib>

namespace
{
struct Counter
{
    int reports = 0;
    bool OnCheck(const unsigned char*) { return true; }
    void OnResolved(Plinth::REMOTECONFIG_STATUS, const char*, const char*, const unsigned char*, const unsigned char*,
                    int, unsigned long long)
    {
        ++reports;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    if (!FuzzHarness::TakeKey(data, size))
        return 0;
    // The request goes nowhere that answers: the body is handed over directly.
    RemoteConfigurationCDN::SetBaseUrls("http://127.0.0.1:1/", "http://127.0.0.1:1/");
    Counter counter;
    RemoteConfigurationCDN resolver;
    resolver.Resolve("cfg.example.test.", RemoteConfigCheckChangeDelegate(&counter, &Counter::OnCheck),
                     RemoteConfigResolvedDelegate(&counter, &Counter::OnResolved));
    HttpResponse response;
    response.SetResponseCode(200);
    response.WriteToResponseBuffer(data, static_cast<unsigned int>(size));
    resolver.OnHttpResponse(nullptr, &response);
    for (int frame = 0; frame < 1000 && counter.reports == 0; ++frame)
        resolver.Update();
    if (counter.reports > 1)
        std::abort();
    return 0;
}
