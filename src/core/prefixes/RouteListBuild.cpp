#include "RouteListBuild.h"

#include "InputLines.h"
#include "PrefixSources.h"
#include "ScriptHeader.h"

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace quendrel::prefixes {

namespace {

class CidrList final : public PreparedRouteList {
public:
    explicit CidrList(AddressSet set) : set_(std::move(set)) {}
    void Write(const TextSink &sink) const override { WriteCidrList(set_, sink); }

private:
    AddressSet set_;
};

class FullScript final : public PreparedRouteList {
public:
    FullScript(ScriptTarget target, std::vector<std::string> header, AddressSet set)
        : target_(std::move(target)), header_(std::move(header)), set_(std::move(set)) {}
    void Write(const TextSink &sink) const override { WriteFullScript(target_, header_, set_, sink); }

private:
    ScriptTarget target_;
    std::vector<std::string> header_;
    AddressSet set_;
};

class DeltaScript final : public PreparedRouteList {
public:
    DeltaScript(ScriptTarget target, std::vector<std::string> header, BlockList added, BlockList removed)
        : target_(std::move(target)), header_(std::move(header)), added_(std::move(added)),
          removed_(std::move(removed)) {}
    void Write(const TextSink &sink) const override { WriteDeltaScript(target_, header_, added_, removed_, sink); }

private:
    ScriptTarget target_;
    std::vector<std::string> header_;
    BlockList added_;
    BlockList removed_;
};

// The addresses of `names`, minus `excluded`, normalized.
// Every BGP table among `names` is pooled with the others first and
// classified once, so that a more-specific seen in one table carves a block
// announced in another.
AddressSet ReadSet(const std::vector<std::string> &names, const RirSelection &selection,
                   const std::vector<std::uint32_t> &originAs, const AddressSet &excluded,
                   std::vector<SourceSummary> &summaries, BuildProgress *progress) {
    AddressSet set;
    bgp::AnnouncementPool tables(originAs);
    for (const auto &name : names) summaries.push_back(ReadPrefixSource(name, selection, set, tables, progress));
    tables.AddTakenTo(set, selection.families);
    Normalize(set);
    if (excluded.ipv4.empty() && excluded.ipv6.empty()) return set;
    return Subtract(set, excluded);
}

// The bytes of every source that is a regular file; the others are read to
// their end whatever their size, and count for nothing here.
std::uint64_t TotalSize(const RouteListRequest &request) {
    std::uint64_t total = 0;
    for (const auto *names : {&request.excludes, &request.from, &request.since}) {
        for (const auto &name : *names) {
            struct stat status {};
            if (name != "-" && ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                total += static_cast<std::uint64_t>(status.st_size);
            }
        }
    }
    return total;
}

} // namespace

std::unique_ptr<PreparedRouteList> PrepareRouteList(const RouteListRequest &request) {
    const ScriptTarget &target = request.target;
    ScriptOrigin origin;
    origin.excludes = request.excludes;
    origin.selection = request.selection;
    origin.originAs = request.originAs;
    AddressSet excluded;
    if (request.progress != nullptr) request.progress->bytesTotal = TotalSize(request);
    for (const auto &name : request.excludes) ReadPlainList(name, target.families, excluded, request.progress);
    Normalize(excluded);
    AddressSet set = ReadSet(request.from, origin.selection, request.originAs, excluded, origin.from, request.progress);
    if (target.form == ListForm::Cidr) return std::make_unique<CidrList>(std::move(set));
    if (set.ipv4.empty() && set.ipv6.empty()) {
        throw PrefixInputError("no prefixes matched the sources and filters; a script without blocks would "
                               "remove every entry tagged " +
                               target.tag + " and add nothing");
    }
    if (request.since.empty()) {
        auto header = ScriptHeader(target, origin, set, std::nullopt);
        return std::make_unique<FullScript>(target, std::move(header), std::move(set));
    }
    const BlockList blocks = Cover(set);
    const BlockList old = Cover(ReadSet(request.since, origin.selection, request.originAs, excluded, origin.since, request.progress));
    BlockList added = BlocksNotIn(blocks, old);
    BlockList removed = BlocksNotIn(old, blocks);
    const DeltaCounts counts{added.ipv4.size() + added.ipv6.size(), removed.ipv4.size() + removed.ipv6.size()};
    auto header = ScriptHeader(target, origin, set, counts);
    return std::make_unique<DeltaScript>(target, std::move(header), std::move(added), std::move(removed));
}

} // namespace quendrel::prefixes
