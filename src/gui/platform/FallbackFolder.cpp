#include "FallbackFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quendrel::platform {

std::string FallbackFolder() {
    // Qt names a documents folder even where none was ever made.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    if (!folder.endsWith(u'/')) folder += u'/';
    return QFile::encodeName(folder).toStdString();
}

} // namespace quendrel::platform
