#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace quendrel::fetch_test {

LoopbackListener::LoopbackListener(Handler handle) : handle_(std::move(handle)) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(socket_, 16) != 0) {
        const std::string why = std::strerror(errno);
        ::close(socket_);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    socklen_t size = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

LoopbackListener::~LoopbackListener() {
    stopping_ = true;
    acceptor_.join();
    for (auto &connection : connections_) connection.join();
    ::close(socket_);
}

void LoopbackListener::Accept() {
    // Polled rather than blocked in accept, so that the destructor's stop is
    // seen within a poll's wait.
    while (!stopping_) {
        pollfd waiting{socket_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        connections_.emplace_back([this, connection] {
            handle_(connection, stopping_);
            ::close(connection);
        });
    }
}

} // namespace quendrel::fetch_test
