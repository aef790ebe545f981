#include "MessageBoxProbe.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
constexpr int kPollMs = 10;
}

MessageBoxProbe::MessageBoxProbe(int patienceMs) : triesLeft_(patienceMs / kPollMs) {
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
}

MessageBoxProbe::~MessageBoxProbe() {
    timer_.stop();
}

void MessageBoxProbe::Look() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
        if (--triesLeft_ <= 0) timer_.stop();
        return;
    }
    timer_.stop();
    seen_.shown = true;
    seen_.text = box->text();
    seen_.caption = box->windowTitle();
    seen_.icon = box->icon();
    seen_.buttonCount = static_cast<int>(box->buttons().size());
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    seen_.hasOk = ok != nullptr;
    if (ok) {
        ok->click();
    } else {
        box->done(0);
    }
}
