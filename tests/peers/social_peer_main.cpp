// social-peer: the social network's loopback peer for manual runs and the program's tests.
// social-peer --port N [--log FILE] [--user TOKEN,ID,NAME]... [--person TOKEN,DISPLAYNAME]...
// Prints "listening 127.0.0.1:<port>" once it accepts and serves until SIGTERM or SIGINT. Without
// --user it knows the sandbox's default user, and without --person the sign-in sandbox's person.
#include "tests/peers/social_peer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Gives back 2 so that main can return it directly, which keeps a bad command line apart from the
// 1 of a failed listen.
int Usage()
{
    std::fprintf(stderr, "usage: social-peer --port N [--log FILE] [--user TOKEN,ID,NAME]... [--person TOKEN,DISPLAYNAME]...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Stays -1 until --port is read, since 0 is itself an accepted value.
    int port = -1;
    std::string log;
    struct User
    {
        std::string token, id, name;
    };
    std::vector<User> users;
    std::vector<User> people;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        // Each option takes a value, so a last word without one is refused before its name is
        // looked at.
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (word == "--port")
        {
            char* end = nullptr;
            const long read = std::strtol(value.c_str(), &end, 10);
            // Text after the digits, as in "80x", leaves end short of the terminator; a number too
            // big for long is clamped and fails the range.
            if (*end != '\0' || read < 0 || read > 65535)
                return Usage();
            port = static_cast<int>(read);
        }
        else if (word == "--log")
            log = value;
        else if (word == "--user")
        {
            const size_t first = value.find(',');
            // A missing first comma carries npos into second, so one test covers both.
            // "T,7,Ann,Lee" has commas at 1 and 3 and gives "T", "7" and "Ann,Lee": only the name
            // may hold commas.
            const size_t second = first == std::string::npos ? first : value.find(',', first + 1);
            if (second == std::string::npos || first == 0)
                return Usage();
            users.push_back({value.substr(0, first), value.substr(first + 1, second - first - 1), value.substr(second + 1)});
        }
        else if (word == "--person")
        {
            const size_t comma = value.find(',');
            if (comma == std::string::npos || comma == 0)
                return Usage();
            people.push_back({value.substr(0, comma), "", value.substr(comma + 1)});
        }
        else
            return Usage();
    }
    if (port < 0)
        return Usage();
    if (users.empty())
        users.push_back({"sandbox-token", "100001", "Sandbox Player"});
    if (people.empty())
        people.push_back({"sandbox-google-token", "", "Sandbox Player"});
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before the peer exists, so threads created later inherit the mask and an early
    // signal stays pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Peers::SocialPeer peer(port, std::chrono::seconds(0));
    if (peer.Port() <= 0)
    {
        std::fprintf(stderr, "social-peer: cannot listen\n");
        return 1;
    }
    // Filled in before the "listening" line, so whoever waits for that line finds the users and
    // people known.
    for (const User& user : users)
        peer.AddUser(user.token, user.id, user.name);
    for (const User& person : people)
        peer.AddPerson(person.token, Peers::SocialPeer::PeopleBody(person.name));
    peer.SetLog(log);
    std::printf("listening 127.0.0.1:%d\n", peer.Port());
    // Output to a pipe or file is buffered, and a waiting reader would see nothing while sigwait
    // blocks.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    peer.Stop();
    return 0;
}
