#include "SkinData.h"

#include <QFile>
#include <QWidget>

#include <stdexcept>

namespace quendrel::platform {

namespace {

// "(Good)" names the style sheet :/skin/Good.qss.
QString StyleSheetPath(const QString &store) {
    QString name = store;
    if (name.startsWith(u'(') && name.endsWith(u')')) name = name.mid(1, name.size() - 2);
    return QStringLiteral(":/skin/%1.qss").arg(name);
}

QString ReadStyleSheet(const QString &store) {
    QFile file(StyleSheetPath(store));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The skin " + store.toStdString() + " is not stored in the program");
    }
    return QString::fromUtf8(file.readAll());
}

QList<QWidget *> FormAndControls(QWidget *form) {
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    return widgets;
}

} // namespace

SkinData::SkinData(QWidget *form) : QObject(form), form_(form) {}

void SkinData::SetActive(bool active) {
    if (active) {
        Apply();
    } else if (active_) {
        Remove();
    }
    active_ = active;
}

void SkinData::SetDisableTag(int tag) {
    disableTag_ = tag;
    if (active_) Apply();
}

void SkinData::SetSkinStore(const QString &store) {
    skinStore_ = store;
    if (active_) Apply();
}

void SkinData::Apply() {
    const QString sheet = ReadStyleSheet(skinStore_);
    for (QWidget *widget : FormAndControls(form_)) {
        const bool exempt = widget->property(kTagProperty).toInt() == disableTag_;
        widget->setProperty(kSkinnedProperty, !exempt);
    }
    // Property selectors are matched when a widget is polished, so the sheet
    // is set anew to have every control polished with its new mark.
    form_->setStyleSheet(QString());
    form_->setStyleSheet(sheet);
}

void SkinData::Remove() {
    form_->setStyleSheet(QString());
    for (QWidget *widget : FormAndControls(form_)) widget->setProperty(kSkinnedProperty, QVariant());
}

} // namespace quendrel::platform
