/*
 * Holds the process-wide resolver endpoint and drives one non-blocking TCP socket per query. A
 * caller passes the endpoint from GetDnsResolverEndpoint to OpenAndConnect, polls until the socket
 * is Writable, asks PendingError whether the connection came up, then uses Send, Receive and
 * Close. The endpoint and its chosen flag share one mutex; the socket calls keep no state.
 */
#include "engine/platform/linux/dns_socket.h"

#include "engine/platform/linux/resolv_conf.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Plinth
{
namespace Linux
{

namespace
{

std::mutex g_endpointLock;
bool g_endpointChosen = false;
DnsResolverEndpoint g_endpoint;

DnsResolverEndpoint DefaultEndpoint()
{
    DnsResolverEndpoint endpoint;
    if (!ReadFirstIPv4Nameserver("/etc/resolv.conf", endpoint.m_address))
        endpoint.m_address = "127.0.0.1";
    endpoint.m_port = 53;
    return endpoint;
}

} // namespace

DnsResolverEndpoint GetDnsResolverEndpoint()
{
    std::lock_guard<std::mutex> hold(g_endpointLock);
    if (!g_endpointChosen)
    {
        // Runs under the lock, so the file is read once per choice; later edits to it go unseen
        // until a reset.
        g_endpoint = DefaultEndpoint();
        g_endpointChosen = true;
    }
    return g_endpoint;
}

void SetDnsResolverEndpoint(const std::string& ipv4Address, uint16_t port)
{
    std::lock_guard<std::mutex> hold(g_endpointLock);
    g_endpoint.m_address = ipv4Address;
    g_endpoint.m_port = port;
    g_endpointChosen = true;
}

void ResetDnsResolverEndpoint()
{
    std::lock_guard<std::mutex> hold(g_endpointLock);
    // The old address stays in g_endpoint but is not read again: the next Get overwrites it first.
    g_endpointChosen = false;
}

namespace DnsSocket
{

int OpenAndConnect(const DnsResolverEndpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.m_port);
    if (inet_pton(AF_INET, endpoint.m_address.c_str(), &address.sin_addr) != 1)
        return -1;

    int socketFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return -1;
    int flags = ::fcntl(socketFd, F_GETFL, 0);
    // Must precede connect, which then returns EINPROGRESS instead of waiting for the handshake.
    if (flags < 0 || ::fcntl(socketFd, F_SETFL, flags | O_NONBLOCK) < 0)
    {
        ::close(socketFd);
        return -1;
    }
    // Linux has no per-socket broken-pipe switch; Send passes MSG_NOSIGNAL instead.
    if (::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
    {
        ::close(socketFd);
        return -1;
    }
    return socketFd;
}

unsigned int Poll(int socket)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLIN | POLLOUT;
    int ready = ::poll(&entry, 1, 0);
    if (ready < 0 || (ready > 0 && (entry.revents & POLLNVAL) != 0))
        return PollError;
    unsigned int bits = 0;
    // Like select, an ended or failed connection shows as ready, so the next call reports it.
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        bits |= Readable;
    // A refused connection raises POLLERR and POLLHUP, so it reports Readable | Writable = 3.
    if ((entry.revents & (POLLOUT | POLLHUP | POLLERR)) != 0)
        bits |= Writable;
    return bits;
}

bool IsStreamSocket(int socket)
{
    int type = 0;
    socklen_t length = sizeof type;
    // A closed descriptor, or a number since reused for a plain file, makes getsockopt fail and
    // gives false.
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

int PendingError(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call returns 0.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return 0;
    return error;
}

long Send(int socket, const void* data, std::size_t size)
{
    ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    // The count may be less than size; the caller sends the rest.
    return sent < 0 ? -1 : static_cast<long>(sent);
}

long Receive(int socket, void* data, std::size_t size)
{
    ssize_t got = ::recv(socket, data, size, 0);
    // An interrupted call counts as nothing waiting, so the caller simply tries again.
    if (got < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    return static_cast<long>(got);
}

void Close(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

} // namespace DnsSocket
} // namespace Linux
} // namespace Plinth
