#include "MessageBoxProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace {
constexpr int kPollMs = 10;
}

SeenMessageBox OkBox(const QString &text, const QString &caption, QMessageBox::Icon icon) {
    return {true, text, caption, icon, 1, true};
}

char *toString(const SeenMessageBox &box) {
    if (!box.shown) return qstrdup("no message box");
    const QString description = QStringLiteral("box \"%1\" captioned \"%2\", icon %3, %4 button(s)%5")
                                    .arg(box.text, box.caption)
                                    .arg(static_cast<int>(box.icon))
                                    .arg(box.buttonCount)
                                    .arg(box.hasOk ? QStringLiteral(" with OK") : QString());
    return qstrdup(description.toUtf8().constData());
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
    QWidget *modal = QApplication::activeModalWidget();
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        // Patience runs only while nothing modal is up: a file picker that
        // a loaded machine keeps open for seconds must not use it up, or the
        // box that follows the picker would be left open for good.
        if (modal == nullptr && --triesLeft_ <= 0) timer_.stop();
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
