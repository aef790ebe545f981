#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The named sources the core fetches, as the window offers and shows them:
// by what each is ("APNIC 统计"), grouped by kind for a menu.
namespace quendrel {

// Whether an entry of the data-file list is fetched (a source name or a URL)
// rather than read as a file.
bool IsFetchedEntry(const QString &entry);

// What a fetched entry is called in the window: the offered label of a
// source name ("RIPE RIS rrc00 路由表"), a URL as it is.
QString FetchedSourceLabel(const QString &entry);

struct OfferedSourceGroup {
    QString title; // "RIR 统计"
    struct Source {
        QString name;  // "stats:apnic"
        QString label; // "APNIC 统计"
    };
    std::vector<Source> sources;
};

// Every offered source, in the core's order, grouped by kind.
std::vector<OfferedSourceGroup> OfferedSourceGroups();

} // namespace quendrel
