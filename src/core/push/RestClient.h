#pragma once

#include "push/RouterPush.h"

#include <cstdint>
#include <optional>
#include <string>

// Requests to a RouterOS REST API over one kept-alive connection, run by the
// downloader module (push/RestSession.h), which is loaded when the first
// client opens. The certificate is always checked: by its chain against the
// system's authorities or a CA file, or, when a fingerprint is pinned, by
// comparing the leaf certificate's SHA-256 with the pin during the
// handshake, before a byte of the request (and its password) is sent. TLS
// sessions are not resumed, so every handshake is checked. No proxy is used
// and no redirect followed: the router is reached directly or not at all.
namespace quendrel::push {

struct RestSession;
struct RestSessionCalls;

struct RestAnswer {
    long status = 0;
    std::string body;
};

// A request that got no HTTP answer, or whose certificate was refused; also
// a client that could not open (the module missing among the reasons).
struct RestFault {
    Fault fault = Fault::Other;
    std::string message;
};

class RestClient {
public:
    // `pin`: "sha256:hex" to check the leaf by, or "" for the chain check.
    // The password is handed to the connection as it opens and not kept here.
    RestClient(const RouterAddress &router, const std::optional<std::string> &password, const std::string &caFile,
               const std::string &pin, long connectTimeoutSeconds, long requestTimeoutSeconds);
    ~RestClient();
    RestClient(const RestClient &) = delete;
    RestClient &operator=(const RestClient &) = delete;

    // `path` below /rest ("ip/route/print"); `body` JSON or "" for none.
    // Raises RestFault when no answer came.
    RestAnswer Request(const char *method, const std::string &path, const std::string &body);

    // The leaf certificate's "sha256:hex" seen at the last handshake.
    const std::string &SeenFingerprint() const { return seenFingerprint_; }

    std::size_t Requests() const { return requests_; }
    std::uint64_t BytesSent() const { return bytesSent_; }
    std::uint64_t BytesReceived() const { return bytesReceived_; }

private:
    const RestSessionCalls *calls_ = nullptr;
    RestSession *session_ = nullptr;
    RouterAddress router_;
    std::string pin_;
    std::string seenFingerprint_;
    std::size_t requests_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
};

} // namespace quendrel::push
