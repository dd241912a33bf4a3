// Writes one file through the online client's platform again and again, each time with a different
// content, and prints each content once its Close has committed it. The kill test kills it at
// random moments and checks that the file always holds a printed content or the one after it.
//
// Usage: aerie_file_writer <storage root>

#include <cstdio>
#include <string>

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/core/ref_counted.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Plinth::Aerie_Platform::Options options;
    options.m_storageRoot = argv[1];
    Aerie::StrongPtr<Plinth::Aerie_Platform> platform(new Plinth::Aerie_Platform(options));
    for (unsigned long round = 0;; ++round)
    {
        // Contents of different lengths, so a torn file could not pass for a whole one.
        std::string content = "round " + std::to_string(round) + " ";
        content.append(static_cast<size_t>(round % 7) * 900, static_cast<char>('a' + round % 26));
        content += " end";
        Aerie::IPlatformFile* file = platform->OpenFile("save/state/kill.json", Aerie::FILEMODE_REPLACE);
        if (file == nullptr)
            return 1;
        const bool written = file->Write(static_cast<uint32_t>(content.size()), content.data()) == content.size();
        const bool committed = file->Close();
        file->Release();
        if (!written || !committed)
            return 1;
        std::printf("%lu\n", round);
        std::fflush(stdout);
    }
}
