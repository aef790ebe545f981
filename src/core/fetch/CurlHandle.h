#pragma once

#include <curl/curl.h>
#include <string>

// One libcurl easy handle and its header list, owned; libcurl's global
// set-up is done by the first one made. Only the downloader module's own
// files include this.
namespace quendrel::fetch {

class CurlHandle {
public:
    CurlHandle() : curl_(Start()) {}
    ~CurlHandle() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    CurlHandle(const CurlHandle &) = delete;
    CurlHandle &operator=(const CurlHandle &) = delete;

    // Null when libcurl could not make one.
    CURL *Get() const noexcept { return curl_; }
    // false when the list could not grow.
    bool AddHeader(const std::string &header) {
        curl_slist *grown = curl_slist_append(headers_, header.c_str());
        if (grown == nullptr) return false;
        headers_ = grown;
        return true;
    }
    curl_slist *Headers() const noexcept { return headers_; }

private:
    static CURL *Start() noexcept {
        static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
        (void)started;
        return curl_easy_init();
    }

    CURL *curl_;
    curl_slist *headers_ = nullptr;
};

} // namespace quendrel::fetch
