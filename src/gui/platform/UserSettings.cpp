#include "UserSettings.h"

#include "ProjectInfo.h"

#include <QRegularExpression>
#include <QSettings>

#include <optional>

namespace quendrel::platform {

namespace {

const QString kV7SyntaxKey = QStringLiteral("window/routerOsV7Syntax");

QSettings OpenSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kMakerName),
                     QString::fromUtf8(kProgramName));
}

const QString kRouteListGroup = QStringLiteral("routeList");

// A text value, or nothing when the key is missing or holds a list.
std::optional<QString> TextValue(const QSettings &settings, const QString &key) {
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// `key`'s text when `accepted` takes it, else `fallback`.
QString CheckedText(const QSettings &settings, const QString &key, const QString &fallback,
                    const QRegularExpression &accepted) {
    const auto text = TextValue(settings, key);
    return text && accepted.match(*text).hasMatch() ? *text : fallback;
}

QStringList PathList(const QSettings &settings, const QString &key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    // One path reads back as a text, not as a list of one.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return {value.toString()};
    return {};
}

// An empty list is kept as an empty text: QSettings writes an empty list
// as "@Invalid()", which reads to an admin as a damaged file.
QVariant PathListValue(const QStringList &paths) {
    return paths.isEmpty() ? QVariant(QString()) : QVariant(paths);
}

} // namespace

bool ReadV7Syntax() {
    const QSettings settings = OpenSettings();
    if (settings.status() != QSettings::NoError) return false;
    // Only what this program writes counts: any other text is a damaged file.
    return settings.value(kV7SyntaxKey).toString() == QLatin1String("true");
}

bool WriteV7Syntax(bool v7) {
    QSettings settings = OpenSettings();
    settings.setValue(kV7SyntaxKey, v7);
    settings.sync();
    // A damaged file reads back as a format error even after it has been
    // written over whole; only a refused write is a failure to save.
    return settings.status() != QSettings::AccessError;
}

RouteListChoices ReadRouteListChoices() {
    const RouteListChoices defaults;
    QSettings settings = OpenSettings();
    if (settings.status() != QSettings::NoError) return defaults;
    settings.beginGroup(kRouteListGroup);
    const QRegularExpression anything(QStringLiteral("^.*$"), QRegularExpression::DotMatchesEverythingOption);
    const auto text = [&](const char *key, const QString &fallback) {
        return CheckedText(settings, QLatin1String(key), fallback, anything);
    };
    RouteListChoices choices;
    choices.sources = PathList(settings, QStringLiteral("sources"));
    choices.excludes = PathList(settings, QStringLiteral("excludes"));
    choices.since = text("since", defaults.since);
    choices.countries = CheckedText(settings, QStringLiteral("countries"), defaults.countries,
                                    QRegularExpression(QStringLiteral("^[ ,]*([A-Za-z]{2}[ ,]*)*$")));
    choices.originAs = CheckedText(settings, QStringLiteral("originAs"), defaults.originAs,
                                   QRegularExpression(QStringLiteral("^[ ,]*(([Aa][Ss])?[0-9]{1,10}[ ,]*)*$")));
    choices.status = CheckedText(
        settings, QStringLiteral("status"), defaults.status,
        QRegularExpression(QStringLiteral("^ *((allocated|assigned|available|reserved) *)+$")));
    choices.family = CheckedText(settings, QStringLiteral("family"), defaults.family,
                                 QRegularExpression(QStringLiteral("^(ipv4|ipv6|all)$")));
    choices.form = CheckedText(settings, QStringLiteral("form"), defaults.form,
                               QRegularExpression(QStringLiteral("^(route|address-list)$")));
    choices.gateway = text("gateway", defaults.gateway);
    choices.routingTable = text("routingTable", defaults.routingTable);
    choices.list = text("list", defaults.list);
    choices.comment = text("comment", defaults.comment);
    choices.output = text("output", defaults.output);
    return choices;
}

bool WriteRouteListChoices(const RouteListChoices &choices) {
    QSettings settings = OpenSettings();
    settings.beginGroup(kRouteListGroup);
    settings.setValue(QStringLiteral("sources"), PathListValue(choices.sources));
    settings.setValue(QStringLiteral("excludes"), PathListValue(choices.excludes));
    settings.setValue(QStringLiteral("since"), choices.since);
    settings.setValue(QStringLiteral("countries"), choices.countries);
    settings.setValue(QStringLiteral("originAs"), choices.originAs);
    settings.setValue(QStringLiteral("status"), choices.status);
    settings.setValue(QStringLiteral("family"), choices.family);
    settings.setValue(QStringLiteral("form"), choices.form);
    settings.setValue(QStringLiteral("gateway"), choices.gateway);
    settings.setValue(QStringLiteral("routingTable"), choices.routingTable);
    settings.setValue(QStringLiteral("list"), choices.list);
    settings.setValue(QStringLiteral("comment"), choices.comment);
    settings.setValue(QStringLiteral("output"), choices.output);
    settings.endGroup();
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

QString SettingsFileName() {
    return OpenSettings().fileName();
}

} // namespace quendrel::platform
