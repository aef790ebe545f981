#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quendrel::platform {

// Modal message boxes with a single OK button, centred on `owner` (which may
// be null); every other window of the program is disabled while one is up.
// Texts are shown as plain text, never as markup, since they may carry
// whatever the user typed.

// A message's text as the box lays it out: each line break, whether written
// CR LF, LF CR, LF or CR, starts one new line ("a\n\rb" is two lines).
QString DisplayedText(const QString &text);

// What Ctrl+C in a box puts on the clipboard: caption, shown text and button
// texts, each followed by a line break and a rule of 27 hyphens, the first
// also led by one.
QString CopiedBoxText(const QString &caption, const QString &text, const QStringList &buttonTexts);

// The program's own notices: no icon.
void ShowMessage(QWidget *owner, const QString &text, const QString &caption);

// Failures: the stop icon.
void ShowStopMessage(QWidget *owner, const QString &text, const QString &caption);

} // namespace quendrel::platform
