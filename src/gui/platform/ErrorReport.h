#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quendrel::platform {

// The message as the error report shows it: a full stop is appended unless
// the message is empty or already ends in a character that sorts at or below
// "." (so "abc" gives "abc.", while "abc." and "abc!" stay as they are).
QString WithFullStop(const QString &message);

// The default report of an error that escaped a handler: a modal box with the
// message, the application title as caption, the stop icon and one OK button.
void ShowErrorReport(QWidget *owner, const QString &message);

// Runs an event handler. Handlers do not catch their errors; one that escapes
// is shown by the default report and the program goes on. Qt must never see
// an exception unwind through its event dispatch, so every handler is
// started through here.
void RunHandler(QWidget *owner, const std::function<void()> &handler) noexcept;

} // namespace quendrel::platform
