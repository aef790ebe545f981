#include "push/RestClient.h"

#include "fetch/Download.h"
#include "fetch/DownloaderModule.h"
#include "push/RestSession.h"

namespace quendrel::push {

namespace {

const RestSessionCalls &SessionCalls(const RouterAddress &router) {
    std::string why;
    const void *entry = fetch::DownloaderEntry(kRestSessionSymbol, why);
    if (entry == nullptr) {
        throw RestFault{Fault::Other, "cannot reach the router at " + router.Key() + ": the downloader module '" +
                                          fetch::DownloaderModulePath() + "', which makes the connection, " +
                                          "does not load: " + why};
    }
    return *static_cast<const RestSessionCalls *>(entry);
}

} // namespace

RestClient::RestClient(const RouterAddress &router, const std::optional<std::string> &password,
                       const std::string &caFile, const std::string &pin, long connectTimeoutSeconds,
                       long requestTimeoutSeconds)
    : calls_(&SessionCalls(router)), router_(router), pin_(pin) {
    RestSessionSettings settings;
    settings.https = router.https;
    settings.user = router.user;
    settings.password = password ? &*password : nullptr;
    settings.caFile = caFile;
    settings.pin = pin;
    settings.userAgent = fetch::UserAgent();
    settings.connectTimeoutSeconds = connectTimeoutSeconds;
    settings.requestTimeoutSeconds = requestTimeoutSeconds;
    std::string why;
    session_ = calls_->open(settings, why);
    if (session_ == nullptr) throw RestFault{Fault::Other, "cannot open a connection to " + router.Key() + ": " + why};
}

RestClient::~RestClient() { calls_->close(session_); }

RestAnswer RestClient::Request(const char *method, const std::string &path, const std::string &body) {
    RestExchange exchange;
    ++requests_;
    calls_->request(*session_, method, router_.BaseUrl() + "/" + path, body, exchange);
    bytesSent_ += exchange.bytesSent;
    bytesReceived_ += exchange.bytesReceived;
    seenFingerprint_ = exchange.seenFingerprint;
    const std::string where = router_.Key();
    const std::string &detail = exchange.detail;
    switch (exchange.end) {
    case RestEnd::Answered:
        return {exchange.status, std::move(exchange.body)};
    case RestEnd::PinRefused:
        throw RestFault{Fault::FingerprintChanged, "the certificate of " + where + " is not the pinned one (pinned " +
                                                       pin_ + ", the router shows " + seenFingerprint_ + ")"};
    case RestEnd::CannotConnect:
        throw RestFault{Fault::ConnectionRefused,
                        "nothing answers at " + where + " (" + detail +
                            "): is the router's www-ssl service on, on that port, and open to this address?"};
    case RestEnd::CannotResolve:
        throw RestFault{Fault::Other, "cannot find the router " + router_.host + ": " + detail};
    case RestEnd::TimedOut:
        throw RestFault{Fault::TimedOut, "the router at " + where + " did not answer in time (" + detail + ")"};
    case RestEnd::CertificateRefused:
        throw RestFault{Fault::CertificateRefused,
                        "the certificate of " + where + " is not trusted (" + detail +
                            "); give the authority that signed it with --router-ca-file, or its fingerprint with "
                            "--router-fingerprint"};
    case RestEnd::BadCaFile:
        throw RestFault{Fault::Other, "cannot use the CA file: " + detail};
    case RestEnd::Failed:
        break;
    }
    throw RestFault{Fault::ConnectionLost, "the connection to " + where + " failed: " + detail};
}

} // namespace quendrel::push
