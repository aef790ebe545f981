// The REST client's connection, in the downloader module: libcurl over one
// kept-alive connection, and the pinned certificate checked in OpenSSL's
// handshake. Loaded by push/RestClient.cpp through fetch/DownloaderModule.

#include "fetch/CurlHandle.h"
#include "fetch/ModuleFault.h"
#include "push/RestSession.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <memory>

namespace quendrel::push {

namespace {

// What the certificate check needs and leaves behind, reached from
// OpenSSL's callback through the SSL_CTX's application data.
struct CertificateCheck {
    std::string pin;
    std::string seen;
    bool pinRefused = false;
};

std::string Sha256Fingerprint(X509 *certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text = "sha256:";
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// OpenSSL's verdict on each certificate of the chain. Without a pin it
// stands as it is, and the leaf's fingerprint is noted for a first-contact
// question. With a pin the leaf's SHA-256 alone decides: a mismatch ends
// the handshake before the request is sent. A fault of its own (no memory
// for the fingerprint) refuses the certificate: OpenSSL's C code cannot
// take an exception.
int CheckCertificate(int preverified, X509_STORE_CTX *store) noexcept {
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *check = ssl == nullptr ? nullptr : static_cast<CertificateCheck *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (check == nullptr) return 0;
    if (X509_STORE_CTX_get_error_depth(store) != 0) return check->pin.empty() ? preverified : 1;
    try {
        check->seen = Sha256Fingerprint(X509_STORE_CTX_get_current_cert(store));
    } catch (...) {
        check->seen.clear();
        return 0;
    }
    if (check->pin.empty()) return preverified;
    if (check->seen.empty() || check->seen != check->pin) {
        check->pinRefused = true;
        return 0;
    }
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

CURLcode SetUpTls(CURL *, void *context, void *check) {
    auto *ssl = static_cast<SSL_CTX *>(context);
    SSL_CTX_set_app_data(ssl, check);
    SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, CheckCertificate);
    return CURLE_OK;
}

struct Received {
    std::string body;
    bool outOfMemory = false;
};

std::size_t Collect(char *data, std::size_t size, std::size_t count, void *into) noexcept {
    auto &received = *static_cast<Received *>(into);
    try {
        received.body.append(data, size * count);
    } catch (...) {
        received.outOfMemory = true;
        return 0;
    }
    return size * count;
}

RestEnd EndOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return RestEnd::Answered;
    case CURLE_COULDNT_CONNECT:
        return RestEnd::CannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
        return RestEnd::CannotResolve;
    case CURLE_OPERATION_TIMEDOUT:
        return RestEnd::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
        return RestEnd::CertificateRefused;
    case CURLE_SSL_CACERT_BADFILE:
        return RestEnd::BadCaFile;
    default:
        return RestEnd::Failed;
    }
}

} // namespace

struct RestSession {
    fetch::CurlHandle handle;
    CertificateCheck check;
    Received received;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

RestSession *Open(const RestSessionSettings &settings, std::string &why) {
    auto session = std::make_unique<RestSession>();
    session->check.pin = settings.pin;
    CURL *curl = session->handle.Get();
    if (curl == nullptr) {
        why = "libcurl could not start";
        return nullptr;
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, session->error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, settings.https ? "https" : "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // A router is reached on the admin's own network; a proxy would be one
    // more party that sees the request.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.requestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
    if (settings.password != nullptr) {
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password->c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    }
    if (settings.https) {
        // A resumed session skips the certificate callback.
        curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SetUpTls);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &session->check);
        if (settings.pin.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        } else {
            // The pin replaces the chain and name check: CheckCertificate
            // still refuses every certificate but the pinned one.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        }
    }
    for (const char *header : {"Content-Type: application/json", "Expect:", "Accept:"}) {
        if (!session->handle.AddHeader(header)) {
            why = "no memory for the request's headers";
            return nullptr;
        }
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, session->handle.Headers());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &session->received);
    return session.release();
}

void Request(RestSession &session, const char *method, const std::string &url, const std::string &body,
             RestExchange &exchange) {
    CURL *curl = session.handle.Get();
    const bool sendsBody = std::strcmp(method, "GET") != 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (sendsBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        if (std::strcmp(method, "POST") != 0) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    }
    session.received = {};
    session.error[0] = '\0';
    session.check.pinRefused = false;
    const CURLcode code = curl_easy_perform(curl);
    long headerOut = 0, headerIn = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &headerOut);
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headerIn);
    exchange.bytesSent = static_cast<std::uint64_t>(headerOut) + (sendsBody ? body.size() : 0);
    exchange.bytesReceived = static_cast<std::uint64_t>(headerIn) + session.received.body.size();
    exchange.seenFingerprint = session.check.seen;
    if (session.check.pinRefused) {
        exchange.end = RestEnd::PinRefused;
    } else if (session.received.outOfMemory) {
        exchange.end = RestEnd::Failed;
        exchange.detail = "no memory for the router's answer";
        return;
    } else {
        exchange.end = EndOf(code);
    }
    if (code != CURLE_OK) {
        exchange.detail = session.error[0] != '\0' ? std::string(session.error) : curl_easy_strerror(code);
        return;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    exchange.body = std::move(session.received.body);
}

RestSession *OpenSession(const RestSessionSettings &settings, std::string &why) noexcept {
    RestSession *session = nullptr;
    fetch::RanWithoutFault([&] { session = Open(settings, why); }, why);
    return session;
}

void RequestInSession(RestSession &session, const char *method, const std::string &url, const std::string &body,
                      RestExchange &exchange) noexcept {
    if (!fetch::RanWithoutFault([&] { Request(session, method, url, body, exchange); }, exchange.detail)) {
        exchange.end = RestEnd::Failed;
    }
}

void CloseSession(RestSession *session) noexcept { delete session; }

} // namespace

} // namespace quendrel::push

extern "C" __attribute__((visibility("default"))) const quendrel::push::RestSessionCalls quendrel_rest_session = {
    quendrel::push::OpenSession, quendrel::push::RequestInSession, quendrel::push::CloseSession};
