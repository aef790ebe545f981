#include "ApplicationTitle.h"

#include <QCoreApplication>

namespace quendrel::platform {

QString TitleFromExecutablePath(const QString &path) {
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ApplicationTitle() {
    return TitleFromExecutablePath(QCoreApplication::applicationFilePath());
}

} // namespace quendrel::platform
