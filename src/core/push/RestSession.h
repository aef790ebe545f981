#pragma once

#include <cstdint>
#include <string>

// The REST client's connection to a router as the downloader module
// (push/CurlRestSession.cpp, on libcurl and OpenSSL) runs it, so that the
// programs load those libraries only when a push is about to start, through
// the same loader as the downloads (fetch/DownloaderModule.h). Everything
// here crosses from one build of the project to the same build's module:
// plain types, and no exception either way.
namespace quendrel::push {

struct RestSessionSettings {
    bool https = true;
    std::string user;
    // Null for the one in ~/.netrc, by libcurl's rules. Only pointed to, so
    // that the module keeps no copy of its own beside libcurl's.
    const std::string *password = nullptr;
    std::string caFile;    // PEM authorities for the chain check; "" for the system's
    std::string pin;       // "sha256:hex" of the leaf, which then replaces the chain check; "" for none
    std::string userAgent;
    long connectTimeoutSeconds = 0;
    long requestTimeoutSeconds = 0;
};

// How a request ended.
enum class RestEnd {
    Answered,           // an HTTP answer came, whatever its status
    PinRefused,         // the leaf certificate is not the pinned one; nothing was sent
    CertificateRefused, // the chain or the host name check failed
    BadCaFile,
    CannotConnect,
    CannotResolve,
    TimedOut,
    Failed,             // anything else: `detail` tells
};

struct RestExchange {
    RestEnd end = RestEnd::Failed;
    long status = 0;
    std::string body;
    std::string detail;          // the library's words for a request that got no answer
    std::string seenFingerprint; // the leaf's "sha256:hex" at the session's last handshake, "" before one
    std::uint64_t bytesSent = 0; // this request's, headers and body, answered or not
    std::uint64_t bytesReceived = 0;
};

// One kept-alive connection, known to the module only.
struct RestSession;

// The table the module exports as kRestSessionSymbol.
struct RestSessionCalls {
    // A session, or null with `why` said.
    RestSession *(*open)(const RestSessionSettings &settings, std::string &why) noexcept;
    // `url` whole ("https://host:port/rest/ip/route/print"); `body` is sent
    // with every method but GET.
    void (*request)(RestSession &session, const char *method, const std::string &url, const std::string &body,
                    RestExchange &exchange) noexcept;
    void (*close)(RestSession *session) noexcept;
};
inline constexpr const char *kRestSessionSymbol = "quendrel_rest_session";

} // namespace quendrel::push
