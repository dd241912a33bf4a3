#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The BSD-socket side of the DNS client: one non-blocking IPv4 TCP connection per query, polled
// without waiting. The engine's resolver sees only these calls and plain file descriptors.
namespace Plinth
{
namespace Linux
{
struct DnsResolverEndpoint
{
    std::string m_address; // dotted IPv4
    uint16_t m_port = 53;
};

// Where queries go. Until set, the first IPv4 nameserver of "/etc/resolv.conf" on port 53, or the
// local resolver 127.0.0.1 when that file names none (as the C library does). Tests point it at a
// loopback server of their own.
DnsResolverEndpoint GetDnsResolverEndpoint();
void SetDnsResolverEndpoint(const std::string& ipv4Address, uint16_t port);
// Back to the default above, read afresh.
void ResetDnsResolverEndpoint();

namespace DnsSocket
{
enum PollBits : unsigned int
{
    Readable = 1, // data, end of stream or a pending error: a receive will not block
    Writable = 2, // connected, or the connection attempt has ended in an error
    PollError = 4,
};

// A non-blocking TCP socket with a connection to the endpoint under way; -1 when the socket
// cannot be created or configured, or the endpoint is not an IPv4 address.
int OpenAndConnect(const DnsResolverEndpoint& endpoint);
// Zero-wait poll; PollError alone when the poll itself fails.
unsigned int Poll(int socket);
// Whether the descriptor still is a stream socket.
bool IsStreamSocket(int socket);
// The connection's pending error (0 when none, or when it cannot be asked).
int PendingError(int socket);
// Bytes sent, or -1. Never raises the broken-pipe signal.
long Send(int socket, const void* data, std::size_t size);
// Bytes received; 0 at the end of the stream; -1 on an error; -2 when nothing is waiting.
long Receive(int socket, void* data, std::size_t size);
void Close(int socket);
} // namespace DnsSocket
} // namespace Linux
} // namespace Plinth
