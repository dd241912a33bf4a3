#pragma once

// A TLS listener on 127.0.0.1 for the provider's tests, whose certificate (for 127.0.0.1, made at
// start) no authority signed: a client that checks certificates never finishes a handshake with it.
// It counts the handshakes begun and finished. Written with OpenSSL alone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace Plinth
{
namespace Testing
{
class UntrustedTlsPeer
{
public:
    UntrustedTlsPeer()
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* certificate = X509_new();
        m_context = SSL_CTX_new(TLS_server_method());
        if (key == nullptr || certificate == nullptr || m_context == nullptr || !Certify(certificate, key) ||
            SSL_CTX_use_certificate(m_context, certificate) != 1 || SSL_CTX_use_PrivateKey(m_context, key) != 1)
        {
            X509_free(certificate);
            EVP_PKEY_free(key);
            return;
        }
        X509_free(certificate);
        EVP_PKEY_free(key);
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_socket, 8) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~UntrustedTlsPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
        SSL_CTX_free(m_context);
    }
    UntrustedTlsPeer(const UntrustedTlsPeer&) = delete;
    UntrustedTlsPeer& operator=(const UntrustedTlsPeer&) = delete;

    bool IsReady() const { return m_port != 0; }
    std::string UniverseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/aerie/"; }
    int Begun() const { return m_begun; }
    int Finished() const { return m_finished; }

private:
    // Self-signed for an hour, naming the loopback address as the client checks it.
    static bool Certify(X509* certificate, EVP_PKEY* key)
    {
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        const bool added = names != nullptr && X509_add_ext(certificate, names, -1) == 1;
        X509_EXTENSION_free(names);
        return added && X509_sign(certificate, key, EVP_sha256()) > 0;
    }

    void Serve()
    {
        while (!m_stop)
        {
            pollfd waiting{m_socket, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                continue;
            // A client that gives up answers at once; one that does not is cut off after 2 s.
            timeval limit{2, 0};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            SSL* session = SSL_new(m_context);
            SSL_set_fd(session, connection);
            ++m_begun;
            if (SSL_accept(session) == 1)
                ++m_finished;
            SSL_free(session);
            close(connection);
        }
    }

    SSL_CTX* m_context = nullptr;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_begun{0};
    std::atomic<int> m_finished{0};
    std::thread m_thread;
};
} // namespace Testing
} // namespace Plinth
