#include "SkinStyle.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>

namespace quendrel::platform {

namespace {

// The widget's own palette from before the skin, kept on the widget itself.
constexpr const char *kPaletteBeforeSkin = "paletteBeforeSkin";

// Room around a menu item's text: a column for the tick on the left, space on
// the right, and a little above and below.
constexpr int kMenuTickColumn = 20;
constexpr int kMenuRightSpace = 24;
constexpr int kMenuItemPadding = 3;
constexpr int kMenuSeparatorHeight = 7;
// A group box's frame starts this far down; its title sits on the frame's
// top line, this far in, with this much room either side.
constexpr int kGroupFrameTop = 6;
constexpr int kGroupTitleLeft = 7;
constexpr int kGroupTitleRoomLeft = 3;
constexpr int kGroupTitleRoomRight = 4;
constexpr int kGroupTitleDrop = 1;
constexpr qreal kButtonRadius = 1.2;

bool TakesTextColours(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

// A one-pixel line along the inside of `rect`.
void DrawBorder(QPainter *painter, const QRect &rect, const QColor &colour) {
    painter->save();
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QRect GroupTitleRect(const QStyleOptionGroupBox &box) {
    if (box.text.isEmpty()) return {};
    const QSize text(box.fontMetrics.horizontalAdvance(box.text), box.fontMetrics.height());
    return {box.rect.left() + kGroupTitleLeft, box.rect.top(), kGroupTitleRoomLeft + text.width() + kGroupTitleRoomRight,
            kGroupTitleDrop + text.height()};
}

} // namespace

SkinStyle::SkinStyle(const SkinColours &colours) : colours_(colours) {}

void SkinStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    if (!TakesTextColours(widget) || widget->property(kPaletteBeforeSkin).isValid()) return;
    widget->setProperty(kPaletteBeforeSkin, QVariant::fromValue(widget->palette()));
    QPalette skinned = widget->palette();
    skinned.setColor(QPalette::Base, colours_.field);
    skinned.setColor(QPalette::Text, colours_.text);
    skinned.setColor(QPalette::Highlight, colours_.selection);
    skinned.setColor(QPalette::HighlightedText, colours_.selectedText);
    widget->setPalette(skinned);
}

void SkinStyle::unpolish(QWidget *widget) {
    const QVariant before = widget->property(kPaletteBeforeSkin);
    if (before.isValid()) {
        widget->setPalette(before.value<QPalette>());
        widget->setProperty(kPaletteBeforeSkin, QVariant());
    }
    QProxyStyle::unpolish(widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const {
    switch (element) {
    case PE_PanelLineEdit:
        // A disabled edit takes no text, and shows it as the platform's own do.
        painter->fillRect(option->rect, option->state & State_Enabled ? colours_.field
                                                                      : option->palette.color(QPalette::Window));
        DrawBorder(painter, option->rect, colours_.editBorder);
        return;
    case PE_FrameLineEdit:
        DrawBorder(painter, option->rect, colours_.editBorder);
        return;
    case PE_PanelButtonCommand: {
        const bool pressed = option->state & (State_Sunken | State_On);
        const bool active = option->state & (State_MouseOver | State_HasFocus);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(active ? colours_.activeBorder : colours_.buttonBorder);
        painter->setBrush(pressed ? colours_.pressedButton : option->palette.button().color());
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius, kButtonRadius);
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        // A skinned button shows its focus by its border alone.
        if (qobject_cast<const QPushButton *>(widget)) return;
        break;
    case PE_PanelMenu:
        painter->fillRect(option->rect, colours_.field);
        return;
    case PE_FrameMenu:
        DrawBorder(painter, option->rect, colours_.buttonBorder);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const {
    switch (element) {
    case CE_ShapedFrame:
        if (qobject_cast<const QPlainTextEdit *>(widget)) {
            DrawBorder(painter, option->rect, colours_.editBorder);
            return;
        }
        break;
    case CE_MenuItem:
        DrawMenuItem(option, painter);
        return;
    case CE_MenuEmptyArea:
        painter->fillRect(option->rect, colours_.field);
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::DrawMenuItem(const QStyleOption *option, QPainter *painter) const {
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item) return;
    const QRect &rect = item->rect;
    painter->save();
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(rect, colours_.field);
        painter->setPen(colours_.groupBorder);
        const int y = rect.center().y();
        painter->drawLine(rect.left() + 2, y, rect.right() - 2, y);
        painter->restore();
        return;
    }
    const bool enabled = item->state & State_Enabled;
    const bool selected = enabled && (item->state & State_Selected);
    painter->fillRect(rect, selected ? colours_.selection : colours_.field);
    const QColor ink = selected ? colours_.selectedText
                                : (enabled ? colours_.text : item->palette.color(QPalette::Disabled, QPalette::Text));

    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        const QPointF centre(rect.left() + kMenuTickColumn / 2.0, rect.center().y() + 0.5);
        QPainterPath tick;
        tick.moveTo(centre + QPointF(-4, 0));
        tick.lineTo(centre + QPointF(-1, 3));
        tick.lineTo(centre + QPointF(4, -3.5));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(tick);
    }

    const QString text = item->text.left(item->text.indexOf(u'\t'));
    painter->setFont(item->font);
    painter->setPen(ink);
    const QRect textRect = rect.adjusted(kMenuTickColumn, 0, -kMenuRightSpace, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text);
    painter->restore();
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                   const QWidget *widget) const {
    if (control == CC_GroupBox) {
        DrawGroupBox(option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void SkinStyle::DrawGroupBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const {
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (!box) return;
    const QRect title = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    painter->save();
    // The frame's top line runs behind the title, so it is left out there.
    QRegion frameArea(box->rect);
    if (!title.isEmpty()) frameArea -= title;
    painter->setClipRegion(frameArea);
    DrawBorder(painter, subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget), colours_.groupBorder);
    painter->restore();
    if (!title.isEmpty()) {
        drawItemText(painter, title.adjusted(kGroupTitleRoomLeft, kGroupTitleDrop, -kGroupTitleRoomRight, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, box->palette,
                     box->state & State_Enabled, box->text, QPalette::WindowText);
    }
}

int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    switch (metric) {
    case PM_DefaultFrameWidth:
        if (qobject_cast<const QLineEdit *>(widget)) return 1;
        break;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize SkinStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const {
    if (type == CT_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), kMenuSeparatorHeight};
            const QFontMetrics metrics(item->font);
            const QString text = item->text.left(item->text.indexOf(u'\t'));
            return {kMenuTickColumn + metrics.horizontalAdvance(text) + kMenuRightSpace,
                    metrics.height() + 2 * kMenuItemPadding};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect SkinStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const {
    // One pixel of border and one of room either side, none above or below.
    if (element == SE_LineEditContents) return option->rect.adjusted(2, 1, -2, -1);
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                const QWidget *widget) const {
    if (control == CC_GroupBox) {
        if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option)) {
            const QRect frame = box->rect.adjusted(0, kGroupFrameTop, 0, 0);
            switch (subControl) {
            case SC_GroupBoxFrame:
                return frame;
            case SC_GroupBoxLabel:
                return GroupTitleRect(*box);
            case SC_GroupBoxContents:
                return box->rect.adjusted(1, std::max(kGroupFrameTop, box->fontMetrics.height()), -1, -1);
            default:
                return {};
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

} // namespace quendrel::platform
