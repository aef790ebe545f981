#pragma once

#include <QColor>
#include <QProxyStyle>

namespace quendrel::platform {

// The colours of a stored skin.
struct SkinColours {
    QColor editBorder;     // edits and the output pane
    QColor buttonBorder;   // buttons and menus
    QColor activeBorder;   // a button under the pointer or with the focus
    QColor pressedButton;  // a button while held down
    QColor groupBorder;    // group boxes and menu separators
    QColor selection;      // selected text, the highlighted menu item
    QColor selectedText;
    QColor field;          // background of edits, the pane and menus
    QColor text;
};

// Draws the skin: flat one-pixel borders in the skin's colours on edits, the
// output pane, buttons, group boxes and menus, over the application's own
// style for everything else. Set on each control the skin draws (a control
// without it keeps the plain look); it gives the edits and the pane the
// skin's text and selection colours while it is theirs and takes them back
// when it is removed.
class SkinStyle final : public QProxyStyle {
    Q_OBJECT

public:
    explicit SkinStyle(const SkinColours &colours);

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;

private:
    void DrawMenuItem(const QStyleOption *option, QPainter *painter) const;
    void DrawGroupBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const;

    SkinColours colours_;
};

} // namespace quendrel::platform
