#include "LocalServers.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quendrel::fetch_test {

namespace fs = std::filesystem;

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

pid_t Spawn(const std::string &program, const std::vector<std::string> &arguments, const fs::path &output) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const auto &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

void RunOrThrow(const std::string &program, const std::vector<std::string> &arguments) {
    const fs::path output = fs::temp_directory_path() / ("quendrel-fetch-run-" + std::to_string(::getpid()));
    const pid_t pid = Spawn(program, arguments, output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string said = ReadAll(output);
    fs::remove(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed: " + said);
}

void MakeAuthority(const fs::path &work, const std::string &name, const std::string &subject) {
    const std::string stem = (work / name).string();
    RunOrThrow("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", stem + ".key", "-out",
                           stem + ".pem", "-days", "2", "-subj", subject});
}

void MakeCertificate(const fs::path &work, const std::string &name, const std::string &subject,
                     const std::string &altNames, const std::string &authority) {
    const std::string stem = (work / name).string(), signer = (work / authority).string();
    RunOrThrow("openssl",
               {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", stem + ".key", "-out", stem + ".csr", "-subj", subject});
    std::ofstream(stem + ".ext") << altNames << "\n";
    RunOrThrow("openssl", {"x509", "-req", "-in", stem + ".csr", "-CA", signer + ".pem", "-CAkey", signer + ".key",
                           "-CAcreateserial", "-out", stem + ".pem", "-days", "2", "-extfile", stem + ".ext"});
}

Nginx::Nginx(const fs::path &work, const fs::path &root) : work_(work) {
    const auto at = [&](const char *name) { return (work_ / name).string(); };
    // An authority, and two server certificates it signs: one for this
    // host, one for a name the client never asked for.
    MakeAuthority(work_, "ca", "/CN=Quendrel test authority");
    MakeCertificate(work_, "server", "/CN=127.0.0.1", "subjectAltName=IP:127.0.0.1,DNS:localhost", "ca");
    MakeCertificate(work_, "other", "/CN=other.example", "subjectAltName=DNS:other.example", "ca");
    port_ = FreePort();
    wrongNamePort_ = FreePort();
    std::ofstream conf(at("nginx.conf"));
    conf << "daemon off;\nmaster_process off;\npid " << at("nginx.pid") << ";\nerror_log " << at("error.log")
         << ";\nevents { worker_connections 64; }\nhttp {\n"
         << "  log_format bare '$status $body_bytes_sent $uri';\n"
         << "  access_log " << at("access.log") << " bare;\n"
         << "  client_body_temp_path " << at("body") << ";\n  proxy_temp_path " << at("proxy")
         << ";\n  fastcgi_temp_path " << at("fastcgi") << ";\n  uwsgi_temp_path " << at("uwsgi")
         << ";\n  scgi_temp_path " << at("scgi") << ";\n"
         << "  types { text/plain txt; application/octet-stream gz bz2; }\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << " ssl;\n    ssl_certificate " << at("server.pem")
         << ";\n    ssl_certificate_key " << at("server.key") << ";\n    root " << root.string()
         << ";\n    autoindex on;\n  }\n"
         << "  server {\n    listen 127.0.0.1:" << wrongNamePort_ << " ssl;\n    ssl_certificate "
         << at("other.pem") << ";\n    ssl_certificate_key " << at("other.key") << ";\n    root " << root.string()
         << ";\n  }\n}\n";
    conf.close();
    pid_ = Spawn("nginx", {"-e", at("error.log"), "-p", work_.string(), "-c", at("nginx.conf")}, at("nginx.out"));
    for (int i = 0; i < 200 && !(Accepts(port_) && Accepts(wrongNamePort_)); ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("nginx did not start: " + ReadAll(at("nginx.out")) + ReadAll(at("error.log")));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Nginx::~Nginx() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::string> Nginx::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(work_ / "access.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

FaultServer::FaultServer(std::map<std::string, Handler> handlers)
    : handlers_(std::move(handlers)), listener_([this](int socket, const std::atomic<bool> &stopping) {
          Handle(socket, stopping);
      }) {}

FaultServer::~FaultServer() = default;

void FaultServer::Handle(int socket, const std::atomic<bool> &stopping) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{socket, POLLIN, 0};
        if (stopping || ::poll(&waiting, 1, 5000) <= 0) return;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const auto pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    const auto handler = handlers_.find(path);
    if (handler == handlers_.end()) {
        Send(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    handler->second(socket, stopping);
}

bool FaultServer::Send(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string FaultServer::Answer(std::string_view body, std::string_view extraHeaders) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(extraHeaders) + "\r\n" + std::string(body);
}

} // namespace quendrel::fetch_test
