#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

// Answers every message box while it lives: presses the button named
// `buttonName` where the box has one, else OK, and notes each box's text.
class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(QString buttonName);
    MessageBoxAnswers(const MessageBoxAnswers &) = delete;
    MessageBoxAnswers &operator=(const MessageBoxAnswers &) = delete;

    const QStringList &Texts() const { return texts_; }

private:
    QString buttonName_;
    QPointer<QMessageBox> answered_;
    QStringList texts_;
    QTimer timer_;
};
