#include "FormFixture.h"

#include <QSettings>
#include <QTest>

bool FormFixture::Open() {
    form_.reset();
    settingsFolder_ = std::make_unique<QTemporaryDir>();
    if (!settingsFolder_->isValid()) qFatal("no temporary configuration folder");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder_->path());
    return Show();
}

bool FormFixture::Reopen() {
    form_.reset();
    return Show();
}

bool FormFixture::Show() {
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
