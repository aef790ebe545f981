#include "MessageBoxAnswers.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswers::MessageBoxAnswers(QString buttonName) : buttonName_(std::move(buttonName)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered_) return;
        answered_ = box;
        texts_ << box->text();
        if (auto *button = box->findChild<QAbstractButton *>(buttonName_)) {
            button->click();
        } else if (box->button(QMessageBox::Ok) != nullptr) {
            box->button(QMessageBox::Ok)->click();
        } else {
            box->done(0);
        }
    });
    timer_.start();
}
