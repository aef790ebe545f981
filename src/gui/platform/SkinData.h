#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quendrel::platform {

// The window's skin component: while Active, it draws the window it belongs
// to, the window's controls and its menus in a look stored in the program (a
// style sheet under :/skin/, named by SkinStore, e.g. "(Good)"). A control
// whose "tag" property equals DisableTag keeps the plain look. Controls are
// looked at when the skin is applied; changing a setting applies it again.
class SkinData : public QObject {
    Q_OBJECT

public:
    // The dynamic property that carries a control's tag (0 when absent).
    static constexpr const char *kTagProperty = "tag";
    // Set on every control the skin draws; the stored style sheets select
    // on it, which is how exempt controls are left out.
    static constexpr const char *kSkinnedProperty = "skinned";

    explicit SkinData(QWidget *form);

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
};

} // namespace quendrel::platform
