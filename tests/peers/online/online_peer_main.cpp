// online-peer: the loopback online service for manual runs and other programs' tests.
// online-peer --state DIR --port 0 [--static-data DIR] [--key PRIVATE.pem] [--universe PATH]
//             [--wire-key K --wire-iv IV]
// Prints "listening 127.0.0.1:<port>" once it accepts and serves until SIGTERM or SIGINT.
#include "tests/peers/online/online_peer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Parses the command line into OnlinePeerOptions, constructs the peer from them and then sleeps
// until a stop signal arrives. Bad usage exits with 2, a key or peer that fails with 1, and a
// normal stop with 0. The stop signals are blocked before the peer is constructed, and the port is
// printed after the peer reports itself ready, so a program that reads the line can connect at
// once.
int main(int argc, char** argv)
{
    Peers::OnlinePeerOptions options;
    options.m_lifetime = std::chrono::seconds(0);
    // Port 0 is a valid request, so whether the option was given has to be remembered apart from
    // its value.
    bool havePort = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        // Options come in pairs, so a word in last place lacks its value and ends the run, even
        // when it is a known option.
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "usage: online-peer --state DIR --port N [--static-data DIR] [--key PEM]\n");
            return 2;
        }
        const std::string value = argv[++i];
        if (word == "--state")
            options.m_stateDir = value;
        else if (word == "--port")
        {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // Text after the digits is refused, as in "80x", where end stops at the x. Numbers too
            // large for long are clamped by strtol and fail the range check like 70000.
            if (*end != '\0' || port < 0 || port > 65535)
                return 2;
            options.m_port = static_cast<int>(port);
            havePort = true;
        }
        else if (word == "--static-data")
            options.m_staticSource = value;
        else if (word == "--wire-key")
            options.m_wireKeys.m_key = value;
        else if (word == "--wire-iv")
            options.m_wireKeys.m_iv = value;
        else if (word == "--universe")
            options.m_universePath = value;
        else if (word == "--key")
        {
            std::ifstream in(value);
            std::ostringstream text;
            text << in.rdbuf();
            options.m_signingKeyPem = text.str();
            // A file that cannot be opened and an empty file both leave the text empty, so one
            // check covers the two.
            if (options.m_signingKeyPem.empty())
            {
                std::fprintf(stderr, "cannot read the key %s\n", value.c_str());
                return 1;
            }
        }
        else
        {
            std::fprintf(stderr, "unknown option %s\n", word.c_str());
            return 2;
        }
    }
    if (options.m_stateDir.empty() || !havePort)
    {
        std::fprintf(stderr, "usage: online-peer --state DIR --port N [--static-data DIR] [--key PEM]\n");
        return 2;
    }
    // The signals are waited for, not handled: blocked before the server's threads start.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads started later inherit this mask. A signal that comes while the peer is still
    // starting stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Peers::OnlinePeer peer(options);
    if (!peer.IsReady())
    {
        std::fprintf(stderr, "online-peer: %s\n", peer.Error().c_str());
        return 1;
    }
    std::printf("listening 127.0.0.1:%d\n", peer.Port());
    // A pipe is fully buffered, so without the flush a parent waiting for the line would wait for
    // good.
    std::fflush(stdout);
    int received = 0;
    // Returning from main after the signal runs the peer's destructor, which death by the signal
    // would skip.
    sigwait(&signals, &received);
    return 0;
}
