#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace quendrel::fetch_test {

// A listening socket on a port of 127.0.0.1 the system picks, whose
// connections are each served on a thread of their own and closed after.
// Destroying it stops taking connections and waits for every one: a
// handler that waits on the peer must give up once `stopping` is set.
class LoopbackListener {
public:
    using Handler = std::function<void(int socket, const std::atomic<bool> &stopping)>;

    explicit LoopbackListener(Handler handle);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int Port() const { return port_; }

private:
    void Accept();

    Handler handle_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

} // namespace quendrel::fetch_test
