#include "SkinData.h"

#include "SkinStyle.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <stdexcept>

namespace quendrel::platform {

namespace {

// The skins stored in the program, by the name SkinStore gives in brackets.
std::optional<SkinColours> StoredSkin(const QString &store) {
    if (store != QLatin1String("(Good)")) return std::nullopt;
    // "Good": plain, flat and legible.
    SkinColours good;
    good.editBorder = QColor(0x7f, 0x9d, 0xb9);
    good.buttonBorder = QColor(0x6f, 0x7f, 0x8f);
    good.activeBorder = QColor(0x31, 0x6a, 0xc5);
    good.pressedButton = QColor(0xd4, 0xd0, 0xc8);
    good.groupBorder = QColor(0xb0, 0xb8, 0xc0);
    good.selection = QColor(0x31, 0x6a, 0xc5);
    good.selectedText = Qt::white;
    good.field = Qt::white;
    good.text = Qt::black;
    return good;
}

// The kinds of control the skin draws; the rest look the same either way.
bool DrawnBySkin(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QPushButton *>(widget) || qobject_cast<const QGroupBox *>(widget) ||
           qobject_cast<const QMenu *>(widget);
}

QList<QWidget *> FormAndControls(QWidget *form) {
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    return widgets;
}

} // namespace

SkinData::SkinData(QWidget *form) : QObject(form), form_(form) {}

SkinData::~SkinData() {
    // As the form goes down, the controls made after this component outlive it.
    if (active_) Remove();
}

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
    const auto colours = StoredSkin(skinStore_);
    if (!colours) {
        throw std::runtime_error("The skin " + skinStore_.toStdString() + " is not stored in the program");
    }
    auto style = std::make_unique<SkinStyle>(*colours);
    skinned_.clear();
    for (QWidget *widget : FormAndControls(form_)) {
        if (!DrawnBySkin(widget)) continue;
        const bool exempt = widget->property(kTagProperty).toInt() == disableTag_;
        widget->setStyle(exempt ? nullptr : style.get());
        if (!exempt) skinned_.append(widget);
    }
    // Only now is the earlier style no control's any more.
    style_ = std::move(style);
}

void SkinData::Remove() {
    for (const QPointer<QWidget> &widget : std::as_const(skinned_)) {
        if (widget) widget->setStyle(nullptr);
    }
    skinned_.clear();
    style_.reset();
}

} // namespace quendrel::platform
