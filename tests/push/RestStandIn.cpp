#include "RestStandIn.h"

#include "LocalServers.h"

#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <stdexcept>

namespace quendrel::push_test {

namespace fs = std::filesystem;
using nlohmann::json;
using routeros_model::Item;
using routeros_model::RouterRefusal;

namespace {

// "URL Format": /rest, then the console's menu path with "/" between words.
const std::map<std::string, std::string> kMenus = {
    {"ip/route", "ip route"},
    {"ipv6/route", "ipv6 route"},
    {"ip/firewall/address-list", "ip firewall address-list"},
    {"ipv6/firewall/address-list", "ipv6 firewall address-list"},
    {"routing/table", "routing table"},
};

std::string Sha256Of(const fs::path &pem) {
    FILE *file = std::fopen(pem.c_str(), "r");
    if (file == nullptr) throw std::runtime_error("cannot read " + pem.string());
    X509 *certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    X509_free(certificate);
    std::string text = "sha256:";
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

std::string Base64(const std::string &bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                       reinterpret_cast<const unsigned char *>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string Decoded(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// An item as the REST API shows it: every value a string ("JSON format"),
// with its ".id".
json Shown(const Item &item, const std::set<std::string> &proplist) {
    json shown = json::object();
    if (proplist.empty() || proplist.contains(".id")) shown[".id"] = item.id;
    for (const auto &[name, value] : item.properties) {
        if (proplist.empty() || proplist.contains(name)) shown[name] = value;
    }
    return shown;
}

json Error(int status, const std::string &message, const std::string &detail = {}) {
    // "Errors": {"error":404,"message":"Not Found"}, with "detail" when the
    // console said why.
    json error = {{"error", status}, {"message", message}};
    if (!detail.empty()) error["detail"] = detail;
    return error;
}

struct Refused {
    int status;
    std::string message;
    std::string detail;
};

std::string PropertyOf(const Item &item, const std::string &name) { return name == ".id" ? item.id : item.Get(name); }

// "POST" print's ".query": the API's query words without their "?": "name=value"
// pushes whether the item's property equals value, "#|", "#&" and "#!"
// combine the stack, and what is left on it is and-ed.
bool Matches(const Item &item, const std::vector<std::string> &query) {
    std::vector<bool> stack;
    for (const auto &word : query) {
        if (word == "#|" || word == "#&") {
            if (stack.size() < 2) throw Refused{400, "Bad Request", "query stack underflow"};
            const bool b = stack.back();
            stack.pop_back();
            const bool a = stack.back();
            stack.back() = word == "#|" ? (a || b) : (a && b);
        } else if (word == "#!") {
            if (stack.empty()) throw Refused{400, "Bad Request", "query stack underflow"};
            stack.back() = !stack.back();
        } else {
            const auto equals = word.find('=');
            if (equals == std::string::npos || equals == 0 || word[0] == '#') {
                throw Refused{400, "Bad Request", "the stand-in models only name=value query words: " + word};
            }
            stack.push_back(PropertyOf(item, word.substr(0, equals)) == word.substr(equals + 1));
        }
    }
    for (const bool value : stack) {
        if (!value) return false;
    }
    return true;
}

std::map<std::string, std::string> Properties(const json &body) {
    if (!body.is_object()) throw Refused{400, "Bad Request", "the body is not a JSON object"};
    std::map<std::string, std::string> properties;
    for (const auto &[name, value] : body.items()) {
        if (!value.is_string()) throw Refused{400, "Bad Request", "the stand-in takes only string values: " + name};
        properties[name] = value.get<std::string>();
    }
    return properties;
}

bool SendAll(SSL *ssl, const std::string &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int wrote = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (wrote <= 0) return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

const char *Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Error";
    }
}

} // namespace

RestStandIn::RestStandIn(const fs::path &work, routeros_model::Router &router, std::string user,
                         std::string password)
    : work_(work), router_(router), user_(std::move(user)), password_(std::move(password)) {
    const auto at = [&](const char *name) { return (work_ / name).string(); };
    fetch_test::MakeAuthority(work_, "ca", "/CN=Quendrel test ca");
    fetch_test::MakeAuthority(work_, "other-ca", "/CN=Quendrel test other-ca");
    fetch_test::MakeCertificate(work_, "router", "/CN=127.0.0.1", "subjectAltName=IP:127.0.0.1,DNS:localhost", "ca");
    fingerprint_ = Sha256Of(at("router.pem"));

    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(context, at("router.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, at("router.key").c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("the stand-in cannot load its certificate");
    }
    context_ = context;

    listener_ = std::make_unique<fetch_test::LoopbackListener>(
        [this](int socket, const std::atomic<bool> &stopping) { Handle(socket, stopping); });
}

RestStandIn::~RestStandIn() {
    // Every connection ends before the context its TLS sessions use.
    listener_.reset();
    SSL_CTX_free(static_cast<SSL_CTX *>(context_));
}

std::string RestStandIn::Url() const { return "https://" + user_ + "@127.0.0.1:" + std::to_string(listener_->Port()); }
std::string RestStandIn::CaFile() const { return (work_ / "ca.pem").string(); }
std::string RestStandIn::OtherCaFile() const { return (work_ / "other-ca.pem").string(); }
std::string RestStandIn::Fingerprint() const { return fingerprint_; }

void RestStandIn::CutAfterWrites(std::size_t writes) {
    std::lock_guard lock(mutex_);
    cutAfter_ = writes_ + writes;
    cutArmed_ = true;
}

void RestStandIn::Heal() {
    std::lock_guard lock(mutex_);
    cutArmed_ = false;
    cut_ = false;
}

void RestStandIn::SetVersion(std::string version) {
    std::lock_guard lock(mutex_);
    version_ = std::move(version);
}

void RestStandIn::ObserveWrites(std::function<void(const routeros_model::Router &)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void RestStandIn::WithoutRest(bool without) {
    std::lock_guard lock(mutex_);
    withoutRest_ = without;
}

void RestStandIn::Handle(int socket, const std::atomic<bool> &stopping) {
    {
        std::lock_guard lock(mutex_);
        if (cut_) return;
    }
    SSL *ssl = SSL_new(static_cast<SSL_CTX *>(context_));
    SSL_set_fd(ssl, socket);
    const auto finish = [&] {
        SSL_free(ssl);
        ERR_clear_error();
    };
    if (SSL_accept(ssl) != 1) return finish();
    std::string buffer;
    char chunk[16384];
    const auto readMore = [&]() -> bool {
        while (!stopping) {
            pollfd waiting{socket, POLLIN, 0};
            if (SSL_pending(ssl) == 0 && ::poll(&waiting, 1, 50) <= 0) continue;
            const int got = SSL_read(ssl, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        return false;
    };
    for (;;) {
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) return finish();
        }
        const std::string head = buffer.substr(0, headerEnd);
        std::string method, target;
        std::map<std::string, std::string> headers;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart <= head.size()) {
            auto lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) lineEnd = head.size();
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const auto space = line.find(' ');
                method = line.substr(0, space);
                target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                std::string name;
                for (const char c : line.substr(0, colon)) name += static_cast<char>(std::tolower(c));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                headers[name] = value;
            }
            lineStart = lineEnd + 2;
        }
        const std::size_t length = headers.contains("content-length") ? std::stoul(headers["content-length"]) : 0;
        while (buffer.size() < headerEnd + 4 + length) {
            if (!readMore()) return finish();
        }
        const std::string body = buffer.substr(headerEnd + 4, length);
        buffer.erase(0, headerEnd + 4 + length);
        ++requests_;
        const Answer answer = Respond(method, target, headers["authorization"], body);
        if (answer.cut) return finish();
        std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
        if (answer.status == 401) out += "WWW-Authenticate: Basic realm=\"stand-in\"\r\n";
        if (answer.status != 204) out += "Content-Type: application/json\r\n";
        out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
        if (!SendAll(ssl, out)) return finish();
    }
}

RestStandIn::Answer RestStandIn::Respond(const std::string &method, const std::string &target,
                                         const std::string &authorization, const std::string &body) {
    std::lock_guard lock(mutex_);
    if (cut_) return {0, {}, true};
    // "Authentication": HTTP Basic Auth with the console user's name and password.
    if (authorization != "Basic " + Base64(user_ + ":" + password_)) {
        return {401, Error(401, "Unauthorized").dump()};
    }
    const auto question = target.find('?');
    std::string path = target.substr(0, question);
    if (!path.starts_with("/rest/") || withoutRest_) return {404, Error(404, "Not Found").dump()};
    path = Decoded(path.substr(6));
    try {
        if (path == "system/resource" && method == "GET") {
            return {200, json{{"version", version_}, {"board-name", "stand-in"}, {"platform", "MikroTik"}}.dump()};
        }
        // The item's id as the last word ("*1"), or "print" after POST.
        std::string menuPath = path, id;
        bool print = false;
        if (const auto slash = path.rfind('/'); slash != std::string::npos) {
            const std::string last = path.substr(slash + 1);
            if (last.starts_with("*")) {
                menuPath = path.substr(0, slash);
                id = last;
            } else if (last == "print" && method == "POST") {
                menuPath = path.substr(0, slash);
                print = true;
            }
        }
        const auto menu = kMenus.find(menuPath);
        if (menu == kMenus.end()) return {404, Error(404, "Not Found").dump()};
        const auto &items = router_.Items(menu->second);
        const auto find = [&]() -> const Item & {
            for (const auto &item : items) {
                if (item.id == id) return item;
            }
            throw Refused{404, "Not Found", "no such item"};
        };

        if (method == "GET") {
            // "GET": every record, or one by its id; properties given in the
            // URL's query filter the records, ".proplist" picks the shown ones.
            std::vector<std::string> query;
            std::set<std::string> proplist;
            if (question != std::string::npos) {
                const std::string parameters = target.substr(question + 1);
                for (std::size_t start = 0; start <= parameters.size();) {
                    auto end = parameters.find('&', start);
                    if (end == std::string::npos) end = parameters.size();
                    const std::string pair = Decoded(parameters.substr(start, end - start));
                    if (pair.starts_with(".proplist=")) {
                        std::string names = pair.substr(10);
                        for (std::size_t s = 0; s <= names.size();) {
                            auto e = names.find(',', s);
                            if (e == std::string::npos) e = names.size();
                            proplist.insert(names.substr(s, e - s));
                            s = e + 1;
                        }
                    } else if (!pair.empty()) {
                        query.push_back(pair);
                    }
                    start = end + 1;
                }
            }
            if (!id.empty()) return {200, Shown(find(), proplist).dump()};
            json shown = json::array();
            for (const auto &item : items) {
                if (Matches(item, query)) shown.push_back(Shown(item, proplist));
            }
            return {200, shown.dump()};
        }
        if (print) {
            // "POST": a console command with its arguments as a JSON object;
            // print takes ".proplist" (a list or a comma-separated text) and
            // ".query" (the API's query words).
            const json request = body.empty() ? json::object() : json::parse(body);
            std::set<std::string> proplist;
            std::vector<std::string> query;
            if (request.contains(".proplist")) {
                for (const auto &name : request[".proplist"]) proplist.insert(name.get<std::string>());
            }
            if (request.contains(".query")) query = request[".query"].get<std::vector<std::string>>();
            json shown = json::array();
            for (const auto &item : items) {
                if (Matches(item, query)) shown.push_back(Shown(item, proplist));
            }
            return {200, shown.dump()};
        }

        Answer answer;
        if (method == "PUT" && id.empty()) {
            // "PUT": creates a record and answers it, with its ".id".
            auto properties = Properties(json::parse(body));
            if (menu->second == "routing table" && properties.contains("fib")) properties["fib"] = "true";
            try {
                const std::string added = router_.Add(menu->second, std::move(properties));
                id = added;
                answer = {200, Shown(find(), {}).dump()};
            } catch (const std::runtime_error &refusal) {
                return {400, Error(400, "Bad Request", refusal.what()).dump()};
            }
        } else if (method == "PATCH" && !id.empty()) {
            // "PATCH": changes the record named in the URL, answers it.
            find();
            try {
                for (auto [name, value] : Properties(json::parse(body))) {
                    if (menu->second == "routing table" && name == "fib") value = "true";
                    router_.Set(menu->second, id, name, value);
                }
            } catch (const RouterRefusal &refusal) {
                return {400, Error(400, "Bad Request", refusal.message).dump()};
            }
            answer = {200, Shown(find(), {}).dump()};
        } else if (method == "DELETE" && !id.empty()) {
            // "DELETE": removes the record; the answer is empty.
            find();
            router_.Remove(menu->second, id);
            answer = {204, {}};
        } else {
            return {400, Error(400, "Bad Request", "the stand-in does not model " + method + " /" + path).dump()};
        }
        ++writes_;
        if (observer_) observer_(router_);
        if (cutArmed_ && writes_ >= cutAfter_) {
            cut_ = true;
            cutArmed_ = false;
            return {0, {}, true};
        }
        return answer;
    } catch (const Refused &refused) {
        return {refused.status, Error(refused.status, refused.message, refused.detail).dump()};
    } catch (const json::exception &error) {
        return {400, Error(400, "Bad Request", error.what()).dump()};
    }
}

} // namespace quendrel::push_test
