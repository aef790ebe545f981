#include "DesktopPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quendrel::platform {

QPoint DesktopCentre(const QSize &outer, const QRect &desktop) {
    const int left = std::max(0, (desktop.width() - outer.width()) / 2);
    const int top = std::max(0, (desktop.height() - outer.height()) / 2);
    return desktop.topLeft() + QPoint(left, top);
}

void CentreOnDesktop(QWidget *window) {
    const QScreen *screen = window->screen();
    if (!screen) return;
    window->move(DesktopCentre(window->frameGeometry().size(), screen->virtualGeometry()));
}

} // namespace quendrel::platform
