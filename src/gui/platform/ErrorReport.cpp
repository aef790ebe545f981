#include "ErrorReport.h"

#include "ApplicationTitle.h"
#include "MessageBoxes.h"

#include <exception>

namespace quendrel::platform {

QString WithFullStop(const QString &message) {
    if (message.isEmpty() || message.back() <= QChar(u'.')) return message;
    return message + u'.';
}

void ShowErrorReport(QWidget *owner, const QString &message) {
    ShowStopMessage(owner, WithFullStop(message), ApplicationTitle());
}

void RunHandler(QWidget *owner, const std::function<void()> &handler) noexcept {
    try {
        handler();
    } catch (const std::exception &error) {
        ShowErrorReport(owner, QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorReport(owner, QStringLiteral("Unexpected error of unknown kind"));
    }
}

} // namespace quendrel::platform
