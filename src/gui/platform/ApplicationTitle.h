#pragma once

#include <QString>

namespace quendrel::platform {

// The program sets no title of its own, so it is made from the executable's
// file name: the part after the last "/", cut before its first ".", every
// character after the first in lower case ("build/bin/Quendrel.bin" gives
// "Quendrel").
QString TitleFromExecutablePath(const QString &path);

// The title of the running program; it captions the default error report.
QString ApplicationTitle();

} // namespace quendrel::platform
