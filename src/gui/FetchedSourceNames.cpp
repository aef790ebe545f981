#include "FetchedSourceNames.h"

#include "fetch/NamedSources.h"
#include "fetch/SourceFetch.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quendrel {

namespace {

QString FromUtf8(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The kind of a source name, as a menu groups it.
QString KindTitle(std::string_view name) {
    if (name.starts_with("stats:")) return QStringLiteral("RIR 统计");
    if (name.starts_with("ris:")) return QStringLiteral("RIPE RIS 路由表");
    if (name.starts_with("routeviews:")) return QStringLiteral("RouteViews 路由表");
    if (name.starts_with("asn-names")) return QStringLiteral("AS 名称");
    if (name.starts_with("pfx2as:")) return QStringLiteral("前缀-AS 表");
    return QStringLiteral("其他");
}

} // namespace

bool IsFetchedEntry(const QString &entry) { return fetch::IsFetched(entry.toStdString()); }

QString FetchedSourceLabel(const QString &entry) {
    const std::string name = entry.toStdString();
    for (const auto &offered : fetch::OfferedSources()) {
        if (offered.name == name) return FromUtf8(offered.label);
    }
    // Any RouteViews collector may be named, not only the offered ones.
    constexpr std::string_view kRouteViews = "routeviews:";
    if (fetch::IsSourceName(name) && name.starts_with(kRouteViews)) {
        return QStringLiteral("RouteViews %1 路由表").arg(entry.mid(static_cast<qsizetype>(kRouteViews.size())));
    }
    return entry;
}

std::vector<OfferedSourceGroup> OfferedSourceGroups() {
    std::vector<OfferedSourceGroup> groups;
    for (const auto &offered : fetch::OfferedSources()) {
        const QString title = KindTitle(offered.name);
        auto group = std::ranges::find(groups, title, &OfferedSourceGroup::title);
        if (group == groups.end()) group = groups.insert(groups.end(), OfferedSourceGroup{title, {}});
        group->sources.push_back({FromUtf8(offered.name), FromUtf8(offered.label)});
    }
    return groups;
}

} // namespace quendrel
