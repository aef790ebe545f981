#include "prefixes/RouteListScript.h"

#include "routeros/QuotedString.h"

using namespace quendrel::addresses;

namespace quendrel::prefixes {

namespace {

using v7::QuoteRouterOsString;

constexpr std::string_view kLineEnd = "\r\n";

template <typename Address> void AppendAddress(std::string &out, Address address) {
    if constexpr (sizeof(Address) == 4) {
        AppendIpv4(out, address);
    } else {
        AppendIpv6(out, address);
    }
}

template <typename Address> void AppendBlock(std::string &out, const Block<Address> &block) {
    AppendAddress(out, block.base);
    out += '/';
    if (block.length >= 100) out += static_cast<char>('0' + block.length / 100);
    if (block.length >= 10) out += static_cast<char>('0' + block.length / 10 % 10);
    out += static_cast<char>('0' + block.length % 10);
}

// An address list shows a single IPv4 host without "/32"; writing it the same
// way lets a later `find address=...` match the entry.
template <typename Address> void AppendListAddress(std::string &out, const Block<Address> &block) {
    if (sizeof(Address) == 4 && block.length == 32) {
        AppendAddress(out, block.base);
    } else {
        AppendBlock(out, block);
    }
}

// The pieces every line of one script repeats, quoted once.
struct LinePieces {
    explicit LinePieces(const ScriptTarget &target) {
        const bool addressGateway = ParseIpv4(target.gateway) || ParseIpv6(target.gateway);
        gateway = addressGateway ? target.gateway : QuoteRouterOsString(target.gateway);
        if (!target.routingTable.empty()) routingTable = " routing-table=" + QuoteRouterOsString(target.routingTable);
        list = QuoteRouterOsString(target.list);
        tag = QuoteRouterOsString(target.tag);
    }
    std::string gateway;
    std::string routingTable; // with its leading blank, or empty
    std::string list;
    std::string tag;
};

template <typename Address> std::string_view MenuOf(ListForm form) {
    constexpr bool kIpv4 = sizeof(Address) == 4;
    if (form == ListForm::Route) return kIpv4 ? "/ip route" : "/ipv6 route";
    return kIpv4 ? "/ip firewall address-list" : "/ipv6 firewall address-list";
}

template <typename Address>
void AppendAdd(std::string &out, ListForm form, const LinePieces &pieces, const Block<Address> &block) {
    if (form == ListForm::Route) {
        out += "add dst-address=";
        AppendBlock(out, block);
        out += " gateway=";
        out += pieces.gateway;
        out += pieces.routingTable;
        out += " comment=";
        out += pieces.tag;
    } else {
        // The router refuses a second entry of an address in a list ("already
        // have such entry"), even under another comment, and that refusal
        // would stop the import half-way. The entry there already serves.
        out += ":do { add list=";
        out += pieces.list;
        out += " address=";
        AppendListAddress(out, block);
        out += " comment=";
        out += pieces.tag;
        out += " } on-error={}";
    }
    out += kLineEnd;
}

// The filter that finds what this script's tag added, or with `block` that one entry.
template <typename Address>
void AppendRemove(std::string &out, ListForm form, const LinePieces &pieces, const Block<Address> *block) {
    out += "remove [find";
    if (form == ListForm::Route) {
        if (block != nullptr) {
            out += " dst-address=";
            AppendBlock(out, *block);
            out += pieces.routingTable;
        }
    } else {
        out += " list=";
        out += pieces.list;
        if (block != nullptr) {
            out += " address=";
            AppendListAddress(out, *block);
        }
    }
    out += " comment=";
    out += pieces.tag;
    out += "]";
    out += kLineEnd;
}

void AppendHeader(ChunkedText &out, const ScriptTarget &target, const std::vector<std::string> &header,
                  bool createsTable) {
    std::string &text = out.Text();
    for (const auto &line : header) {
        text += "# ";
        text += line;
        text += kLineEnd;
    }
    if (createsTable && target.form == ListForm::Route && !target.routingTable.empty()) {
        const std::string table = QuoteRouterOsString(target.routingTable);
        text += ":if ([:len [/routing table find name=" + table + "]] = 0) do={/routing table add name=" + table +
                " fib}";
        text += kLineEnd;
    }
    out.LineDone();
}

template <typename Address>
void AppendFullSection(ChunkedText &out, const ScriptTarget &target, const LinePieces &pieces,
                       const std::vector<Interval<Address>> &intervals) {
    std::string &text = out.Text();
    text += MenuOf<Address>(target.form);
    text += kLineEnd;
    AppendRemove<Address>(text, target.form, pieces, nullptr);
    for (const auto &interval : intervals) {
        ForEachCoverBlock(interval, [&](const Block<Address> &block) {
            AppendAdd(text, target.form, pieces, block);
            out.LineDone();
        });
    }
}

template <typename Address>
void AppendDeltaSection(ChunkedText &out, const ScriptTarget &target, const LinePieces &pieces,
                        const std::vector<Block<Address>> &added, const std::vector<Block<Address>> &removed) {
    if (added.empty() && removed.empty()) return;
    std::string &text = out.Text();
    text += MenuOf<Address>(target.form);
    text += kLineEnd;
    for (const auto &block : added) {
        AppendAdd(text, target.form, pieces, block);
        out.LineDone();
    }
    for (const auto &block : removed) {
        AppendRemove(text, target.form, pieces, &block);
        out.LineDone();
    }
}

template <typename Address> void AppendCidrLines(ChunkedText &out, const std::vector<Interval<Address>> &intervals) {
    std::string &text = out.Text();
    for (const auto &interval : intervals) {
        ForEachCoverBlock(interval, [&](const Block<Address> &block) {
            AppendBlock(text, block);
            text += '\n';
            out.LineDone();
        });
    }
}

} // namespace

void WriteCidrList(const AddressSet &set, const TextSink &sink) {
    ChunkedText out(sink);
    AppendCidrLines(out, set.ipv4);
    AppendCidrLines(out, set.ipv6);
    out.Flush();
}

void WriteFullScript(const ScriptTarget &target, const std::vector<std::string> &header, const AddressSet &set,
                     const TextSink &sink) {
    const LinePieces pieces(target);
    ChunkedText out(sink);
    AppendHeader(out, target, header, true);
    if (target.families.ipv4) AppendFullSection(out, target, pieces, set.ipv4);
    if (target.families.ipv6) AppendFullSection(out, target, pieces, set.ipv6);
    out.Flush();
}

void WriteDeltaScript(const ScriptTarget &target, const std::vector<std::string> &header, const BlockList &added,
                      const BlockList &removed, const TextSink &sink) {
    const LinePieces pieces(target);
    ChunkedText out(sink);
    AppendHeader(out, target, header, !added.Empty());
    AppendDeltaSection(out, target, pieces, added.ipv4, removed.ipv4);
    AppendDeltaSection(out, target, pieces, added.ipv6, removed.ipv6);
    out.Flush();
}

} // namespace quendrel::prefixes
