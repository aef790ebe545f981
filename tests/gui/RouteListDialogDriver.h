#pragma once

#include "FormFixture.h"

#include <QDialog>
#include <QString>

// Opens the route-list dialog from the pane's menu, as a user would; null
// when it never came on screen.
QDialog *OpenRouteListDialog(const FormFixture &window);

// A control of the dialog by its object name. A missing one ends the test
// program naming it, rather than crashing on a null pointer later.
template <typename Control> Control *In(QDialog *dialog, const char *name) {
    auto *control = dialog->findChild<Control *>(QString::fromLatin1(name));
    if (!control) qFatal("no %s in the dialog", name);
    return control;
}
