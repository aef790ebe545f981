#include "FormFixture.h"

#include <QTest>

bool FormFixture::Open() {
    form_ = std::make_unique<quendrel::TForm1>();
    form_->show();
    return QTest::qWaitForWindowExposed(form_.get());
}

void FormFixture::Close() {
    form_.reset();
}

void FormFixture::Click(const char *buttonName) const {
    QPushButton *button = Find<QPushButton>(buttonName);
    if (!button) qFatal("no button %s on the window", buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}
