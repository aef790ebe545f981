#include "RouteListOutputName.h"

namespace quendrel {

namespace {

// A name the user typed, made fit to be part of a file name: no folder
// separator, no control character, and not so long that the whole name
// passes the file system's limit.
QString NamePart(const QString &text) {
    constexpr qsizetype kLongest = 60;
    QString part = text.trimmed().left(kLongest);
    for (QChar &c : part) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    }
    return part;
}

} // namespace

QString DefaultRouteListFileName(const platform::RouteListChoices &choices) {
    if (choices.form == QLatin1String("address-list")) {
        const QString list = NamePart(choices.list);
        return QStringLiteral("list-") + (list.isEmpty() ? QStringLiteral("quendrel") : list) + QStringLiteral(".rsc");
    }
    const QString table = NamePart(choices.routingTable);
    const QString gateway = NamePart(choices.gateway);
    return QStringLiteral("routes-") + (table.isEmpty() ? QStringLiteral("main") : table) +
           (gateway.isEmpty() ? QString() : u'-' + gateway) + QStringLiteral(".rsc");
}

} // namespace quendrel
