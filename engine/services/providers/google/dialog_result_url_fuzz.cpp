// Feeds any bytes to the readers of the web dialog's result URLs, and checks that a value the
// dialog puts in a query is read back as it was.

#include "engine/services/providers/google/google_dialog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plinth::GoogleDialog;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\n');
    const std::string url = bytes.substr(0, split);
    const std::string needle = split == std::string::npos ? std::string("result=") : bytes.substr(split + 1);
    std::string value;
    if (GoogleDialog::GetStringFromUrl(url, needle, value) && value.size() > url.size())
        __builtin_trap();
    (void)GoogleDialog::TestBoolUrlParam(url, needle);

    // The dialog's values come as C texts: they end at a zero byte.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const GoogleDialog::Params params = {{"a", text}, {"result", text}};
    const std::string made = GoogleDialog::GenerateURL("app://share", &params);
    std::string back;
    if (!GoogleDialog::GetStringFromUrl(made, "result=", back) || back != text)
        __builtin_trap();
    return 0;
}
