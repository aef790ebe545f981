#pragma once

// A RouterOS 7 REST API of the tests' own, over HTTPS on 127.0.0.1, in
// front of the router model the script tests import into
// (tests/routeros_model). Each rule it follows comes from the manual's
// "REST API" page (help.mikrotik.com/docs/display/ROS/REST+API), named by
// its section in RestStandIn.cpp; what it does not model it refuses with
// 400, so that a push that starts to use more fails its tests.
//
// What the page leaves open, and the stand-in takes as it says here: the
// status of an answer with a body is 200 and of DELETE's empty one 204; a
// routing table's fib shows as "true" when set and not at all when not
// (any value given to "fib" sets it); the refusals' "detail" is the
// model's wording of the console's message; a query word that names a
// missing property compares it as "". The items and their checks are the
// model's (docs/routeros-import-model.md).

#include "LoopbackListener.h"
#include "RouterModel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quendrel::push_test {

class RestStandIn {
public:
    // Makes an authority and a certificate for 127.0.0.1 it signs in
    // `work`, and serves `router` to `user` with `password`.
    RestStandIn(const std::filesystem::path &work, routeros_model::Router &router, std::string user,
                std::string password);
    ~RestStandIn();
    RestStandIn(const RestStandIn &) = delete;
    RestStandIn &operator=(const RestStandIn &) = delete;

    // "https://USER@127.0.0.1:PORT".
    std::string Url() const;
    std::string CaFile() const;
    // An authority that signed nothing of this server's.
    std::string OtherCaFile() const;
    // "sha256:hex" of the server's certificate.
    std::string Fingerprint() const;

    // The fault switch: once `writes` more writes have been applied, the
    // connection of the last one is cut before its answer, and every later
    // connection is cut at once, until Heal.
    void CutAfterWrites(std::size_t writes);
    void Heal();
    // What /system/resource says.
    void SetVersion(std::string version);
    // Answers 404 to every /rest request, as a router without the service.
    void WithoutRest(bool without);

    // Sees the router after every write it applies.
    void ObserveWrites(std::function<void(const routeros_model::Router &)> observer);

    std::size_t Writes() const { return writes_; }
    std::size_t Requests() const { return requests_; }
    void ResetCounts() { writes_ = 0, requests_ = 0; }

private:
    struct Answer {
        int status = 200;
        std::string body;
        bool cut = false;
    };
    void Handle(int socket, const std::atomic<bool> &stopping);
    Answer Respond(const std::string &method, const std::string &target, const std::string &authorization,
                   const std::string &body);

    std::filesystem::path work_;
    routeros_model::Router &router_;
    std::string user_;
    std::string password_;
    std::string fingerprint_;
    void *context_ = nullptr; // SSL_CTX
    std::mutex mutex_;
    std::string version_ = "7.24 (stable)";
    bool withoutRest_ = false;
    std::function<void(const routeros_model::Router &)> observer_;
    std::size_t cutAfter_ = 0;
    bool cutArmed_ = false;
    bool cut_ = false;
    std::atomic<std::size_t> writes_{0};
    std::atomic<std::size_t> requests_{0};
    std::unique_ptr<fetch_test::LoopbackListener> listener_;
};

} // namespace quendrel::push_test
