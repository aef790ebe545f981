#pragma once

#include <string>

namespace quendrel {

// The texts of the window's edit fields, initialised to the window's default
// texts. Every text is handed to the builders exactly as entered.
struct FieldTexts {
    // bandwidth group
    std::string ip = "192.168.0";
    std::string pc = "A";
    std::string startip = "1";
    std::string endip = "253";
    std::string down = "200";
    std::string up = "150";
    // MAC group
    std::string lan = "lan";
    std::string mac = "AA:BB:CC:DD:EE:FF";
    // port-mapping group
    std::string wip = "222.222.222.222";
    std::string wport = "80";
    std::string nip = "192.168.0.251";
    std::string nport = "80";
    std::string tcp = "tcp";
};

} // namespace quendrel
