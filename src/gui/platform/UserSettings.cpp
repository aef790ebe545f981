#include "UserSettings.h"

#include "ProjectInfo.h"

#include <QSettings>

namespace quendrel::platform {

namespace {

const QString kV7SyntaxKey = QStringLiteral("window/routerOsV7Syntax");

QSettings OpenSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kMakerName),
                     QString::fromUtf8(kProgramName));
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

QString SettingsFileName() {
    return OpenSettings().fileName();
}

} // namespace quendrel::platform
