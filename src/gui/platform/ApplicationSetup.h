#pragma once

#include <QFont>

class QApplication;

namespace quendrel::platform {

// Gives the application its icon and Qt's Chinese translations, and makes sure the window's design fonts,
// which come from another platform, find a substitute that has every Chinese
// text of the window.
void PrepareApplication(QApplication &application);

// A design font by family name and pixel height, e.g. ("Tahoma", 11).
QFont DesignFont(const QString &family, int pixelSize);

} // namespace quendrel::platform
