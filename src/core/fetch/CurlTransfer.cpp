// The downloader module's downloads. The module, built as a shared object of
// its own with the REST client's connection (push/CurlRestSession.cpp), holds
// the only code that touches libcurl, and fetch/DownloaderModule.cpp loads it
// when the first download or push starts.

#include "fetch/CurlHandle.h"
#include "fetch/HttpTransfer.h"
#include "fetch/ModuleFault.h"

#include <curl/curl.h>

namespace quendrel::fetch {

namespace {

struct Callbacks {
    TransferReceiver &receiver;
    bool stopped = false;
};

std::size_t Write(char *data, std::size_t, std::size_t size, void *self) {
    auto &callbacks = *static_cast<Callbacks *>(self);
    if (callbacks.receiver.Body(data, size)) return size;
    callbacks.stopped = true;
    return 0;
}

std::size_t Header(char *data, std::size_t, std::size_t size, void *self) {
    static_cast<Callbacks *>(self)->receiver.Header(std::string_view(data, size));
    return size;
}

int Progress(void *self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto &callbacks = *static_cast<Callbacks *>(self);
    const auto received = static_cast<std::uint64_t>(now < 0 ? 0 : now);
    const auto announced = static_cast<std::uint64_t>(total < 0 ? 0 : total);
    if (callbacks.receiver.Progress(received, announced)) return 0;
    callbacks.stopped = true;
    return 1;
}

TransferEnd EndOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return TransferEnd::Whole;
    case CURLE_HTTP_RETURNED_ERROR:
        return TransferEnd::HttpError;
    case CURLE_PARTIAL_FILE:
        return TransferEnd::CutShort;
    case CURLE_RECV_ERROR:
        return TransferEnd::ReceiveFailed;
    case CURLE_GOT_NOTHING:
        return TransferEnd::ConnectionBroke;
    case CURLE_OUT_OF_MEMORY:
        return TransferEnd::OutOfMemory;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferEnd::TimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return TransferEnd::TooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return TransferEnd::CertificateRefused;
    case CURLE_FILESIZE_EXCEEDED:
        return TransferEnd::TooLarge;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TransferEnd::CannotConnect;
    default:
        return TransferEnd::Failed;
    }
}

void Run(const TransferRequest &request, TransferReceiver &receiver, TransferResult &result) {
    CurlHandle handle;
    CURL *curl = handle.Get();
    if (curl == nullptr) {
        result.end = TransferEnd::NotStarted;
        return;
    }
    for (const std::string &header : request.headers) {
        if (!handle.AddHeader(header)) {
            result.end = TransferEnd::NotStarted;
            return;
        }
    }
    char errorText[CURL_ERROR_SIZE];
    errorText[0] = '\0';
    Callbacks callbacks{receiver};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (request.sizeLimit > 0) {
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.sizeLimit));
    }
    if (handle.Headers() != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.Headers());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    result.announced = announced;
    result.code = static_cast<int>(code);
    result.end = callbacks.stopped ? TransferEnd::Stopped : EndOf(code);
    if (code != CURLE_OK) result.detail = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code);
}

} // namespace

} // namespace quendrel::fetch

extern "C" __attribute__((visibility("default"))) void
quendrel_run_transfer(const quendrel::fetch::TransferRequest &request, quendrel::fetch::TransferReceiver &receiver,
                      quendrel::fetch::TransferResult &result) noexcept {
    if (!quendrel::fetch::RanWithoutFault([&] { quendrel::fetch::Run(request, receiver, result); }, result.detail)) {
        result.end = quendrel::fetch::TransferEnd::Failed;
    }
}
