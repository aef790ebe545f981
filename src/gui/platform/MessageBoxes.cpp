#include "MessageBoxes.h"

#include <QMessageBox>

namespace quendrel::platform {

namespace {

bool IsLineEnd(QChar c) {
    return c == u'\n' || c == u'\r';
}

void ShowBox(QWidget *owner, QMessageBox::Icon icon, const QString &text, const QString &caption) {
    QMessageBox box(icon, caption, DisplayedText(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString DisplayedText(const QString &text) {
    // Qt's text layout breaks at an LF and again at a CR right after it,
    // which would put an empty line into every LF CR break.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsLineEnd(c)) {
            shown += c;
            continue;
        }
        shown += u'\n';
        if (i + 1 < text.size() && IsLineEnd(text[i + 1]) && text[i + 1] != c) ++i;
    }
    return shown;
}

void ShowMessage(QWidget *owner, const QString &text, const QString &caption) {
    ShowBox(owner, QMessageBox::NoIcon, text, caption);
}

void ShowStopMessage(QWidget *owner, const QString &text, const QString &caption) {
    ShowBox(owner, QMessageBox::Critical, text, caption);
}

} // namespace quendrel::platform
