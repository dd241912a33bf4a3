#pragma once

// The update definition of a package revision, as the content server sends it: the files to fetch
// (archive or patches, each with its size and chunk CRCs) and the assets the new revision removes.
// It is not signed, and its file names become download paths and URLs, so a name that could leave
// the package's folder or point elsewhere makes the whole definition invalid.

#include <cstdint>
#include <string>
#include <vector>

namespace Aerie
{

class Error;

struct UpdateSource
{
    std::string m_file;
    uint32_t m_size = 0;
    bool m_done = false;
    std::vector<uint32_t> m_crcs;
};

// True for a relative name inside the package's folder: not empty, no ".." part, no leading "/", no
// backslash, no NUL and no scheme ("name:" before the first "/").
bool IsSafeSourceFile(const char* file, uint32_t length);

// Null when the text reads, else a new error (code 2009, one reference for the caller). On success
// the sources and the removed assets are replaced.
Error* ReadUpdateDefinition(const char* text, uint32_t length, std::vector<UpdateSource>& sources,
                            std::vector<std::string>& removed);

} // namespace Aerie
