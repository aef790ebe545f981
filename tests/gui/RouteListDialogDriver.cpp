/*
 * Triggers the pane's N5 action and returns the RouteListDialog once exposed on screen, else null.
 */
#include "RouteListDialogDriver.h"

#include <QAction>
#include <QTest>

QDialog *OpenRouteListDialog(const FormFixture &window) {
    window.Find<QAction>("N5")->trigger();
    auto *dialog = window.Find<QDialog>("RouteListDialog");
    if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
}
