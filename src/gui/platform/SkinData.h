#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace quendrel::platform {

class SkinStyle;

// The window's skin component: while Active, it draws the window it belongs
// to, the window's controls and its menus in a look stored in the program
// (named by SkinStore, e.g. "(Good)"). A control whose "tag" property equals
// DisableTag keeps the plain look. Controls are looked at when the skin is
// applied; changing a setting applies it again.
class SkinData : public QObject {
    Q_OBJECT

public:
    // The dynamic property that carries a control's tag (0 when absent).
    static constexpr const char *kTagProperty = "tag";

    explicit SkinData(QWidget *form);
    ~SkinData() override;

    bool Active() const { return active_; }
    // Raises std::runtime_error when SkinStore names no stored skin.
    void SetActive(bool active);

    int DisableTag() const { return disableTag_; }
    void SetDisableTag(int tag);

    QString SkinStore() const { return skinStore_; }
    void SetSkinStore(const QString &store);

private:
    void Apply();
    void Remove();

    QWidget *form_;
    bool active_ = false;
    int disableTag_ = 0;
    QString skinStore_;
    // The look itself, drawn by a style that only the skinned controls use:
    // far cheaper to set up and to draw than a style sheet over the window.
    std::unique_ptr<SkinStyle> style_;
    // The controls that use it, watched, since some may go before it does.
    QList<QPointer<QWidget>> skinned_;
};

} // namespace quendrel::platform
