#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace quendrel::platform {

namespace {

bool IsLineEnd(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Ctrl+C copies the whole box as plain text, as the boxes of the platform the
// program comes from do (Qt does it on Windows only): a user can then paste an
// error report rather than retype it.
class CopyableMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        QStringList buttonTexts;
        for (const QAbstractButton *button : buttons()) buttonTexts << button->text().remove(u'&');
        QGuiApplication::clipboard()->setText(CopiedBoxText(windowTitle(), text(), buttonTexts));
        event->accept();
    }
};

void ShowBox(QWidget *owner, QMessageBox::Icon icon, const QString &text, const QString &caption) {
    CopyableMessageBox box(icon, caption, DisplayedText(text), QMessageBox::Ok, owner);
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

QString CopiedBoxText(const QString &caption, const QString &text, const QStringList &buttonTexts) {
    const QString rule = QStringLiteral("---------------------------\n");
    return rule + caption + u'\n' + rule + text + u'\n' + rule + buttonTexts.join(QStringLiteral("   ")) + u'\n' + rule;
}

void ShowMessage(QWidget *owner, const QString &text, const QString &caption) {
    ShowBox(owner, QMessageBox::NoIcon, text, caption);
}

void ShowStopMessage(QWidget *owner, const QString &text, const QString &caption) {
    ShowBox(owner, QMessageBox::Critical, text, caption);
}

} // namespace quendrel::platform
