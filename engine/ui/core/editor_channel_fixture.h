#pragma once

// Test support: a UI manager with an editor channel that keeps the file saves it is sent. While one
// lives it is the running manager, and it takes the main thread's invoke-later queue.

#include "engine/ui/core/lattice_comms_base.h"
#include "engine/ui/core/user_interface_manager.h"

#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Testing
{
class FileSaveComms : public Lattice::Comms::LatticeCommsBase
{
public:
    void MessageAnimationPlay(const AsciiString&, const AsciiString&, uint32_t) override {}
    void MessageAnimationTimeUpdate(const AsciiString&, const AsciiString&, uint32_t) override {}
    void MessageAnimationStopped(const AsciiString&, const AsciiString&) override {}
    void MessageSetCurrentState(const AsciiString&, const AsciiString&) override {}
    // Kept as "path flags" and the bytes.
    void MessageFileSaveData(const AsciiString& path, uint32_t flags, const void* data,
                             uint32_t size) override
    {
        saves.emplace_back(std::string(path._GetPtr()) + " " + std::to_string(flags),
                           std::string(static_cast<const char*>(data), size));
    }
    std::vector<std::pair<std::string, std::string>> saves;
};

class EditorChannelManager : public UserInterfaceManager
{
public:
    Lattice::Comms::LatticeCommsBase* GetComms() const override { return const_cast<FileSaveComms*>(&comms); }
    FileSaveComms comms;
};
} // namespace Testing
} // namespace Plinth
