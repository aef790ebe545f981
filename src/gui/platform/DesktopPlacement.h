#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quendrel::platform {

// Where a window of outer size `outer` goes to sit in the middle of
// `desktop`: half the room left over on each axis, never left of or above the
// desktop's origin.
QPoint DesktopCentre(const QSize &outer, const QRect &desktop);

// Moves `window` (by its frame) to the middle of the whole virtual desktop it
// is on.
void CentreOnDesktop(QWidget *window);

} // namespace quendrel::platform
