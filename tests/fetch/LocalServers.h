#pragma once

// The tests' own web servers on 127.0.0.1: Debian's nginx over HTTPS with
// a certificate authority made on the spot by openssl, and a small HTTP
// server of faults. Nothing here reaches the internet.

#include "LoopbackListener.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quendrel::fetch_test {

// A port free at the moment of asking.
int FreePort();

// Runs `program` with `arguments`; throws with its output when it fails.
void RunOrThrow(const std::string &program, const std::vector<std::string> &arguments);

// With openssl: an authority of its own at WORK/NAME.pem (its key at
// NAME.key) named `subject`, and a certificate at WORK/NAME.pem for
// `subject` with `altNames` ("subjectAltName=..."), signed by the
// authority at WORK/AUTHORITY.pem.
void MakeAuthority(const std::filesystem::path &work, const std::string &name, const std::string &subject);
void MakeCertificate(const std::filesystem::path &work, const std::string &name, const std::string &subject,
                     const std::string &altNames, const std::string &authority);

// nginx serving `root` over HTTPS on 127.0.0.1, with a certificate for
// 127.0.0.1 and localhost signed by an authority of its own (CaFile()), and
// on a second port a certificate for another name signed by the same
// authority. Its access log records each request's status and body bytes.
class Nginx {
public:
    Nginx(const std::filesystem::path &work, const std::filesystem::path &root);
    ~Nginx();
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;

    std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string WrongNameBase() const { return "https://127.0.0.1:" + std::to_string(wrongNamePort_); }
    std::string CaFile() const { return (work_ / "ca.pem").string(); }
    // The access log's lines: "STATUS BYTES PATH".
    std::vector<std::string> LogLines() const;

private:
    std::filesystem::path work_;
    int port_ = 0;
    int wrongNamePort_ = 0;
    pid_t pid_ = -1;
};

// Plain HTTP on 127.0.0.1, one handler per path; a handler writes the whole
// answer (status line, headers, body) to the connected socket and may stop
// short, stall or go on forever. Requests for unknown paths get 404.
class FaultServer {
public:
    using Handler = std::function<void(int socket, const std::atomic<bool> &stopping)>;

    explicit FaultServer(std::map<std::string, Handler> handlers);
    ~FaultServer();
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(listener_.Port()); }

    // Helpers for handlers.
    // False once the client has gone.
    static bool Send(int socket, std::string_view bytes);
    static std::string Answer(std::string_view body, std::string_view extraHeaders = {});

private:
    void Handle(int socket, const std::atomic<bool> &stopping);

    std::map<std::string, Handler> handlers_;
    // Last, so that its connections end before the handlers go.
    LoopbackListener listener_;
};

} // namespace quendrel::fetch_test
