// The floor for the Quendrel window: the same 34 controls (the form, its 33
// controls and the pane's menu) with the same places, texts and fonts, in
// plain Qt: no skin, no settings, no icon, no handlers. Shown until its first
// frame.

#include "FirstFrame.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QFont Font(const char *family) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(11);
    return font;
}

template <typename Control>
Control *Place(Control *control, int left, int top, int width, int height) {
    control->move(left, top);
    control->setFixedSize(width, height);
    return control;
}

void Labels(QWidget *parent, std::initializer_list<std::tuple<int, int, int, int, const char *>> labels) {
    for (const auto &[left, top, width, height, text] : labels) {
        Place(new QLabel(QString::fromUtf8(text), parent), left, top, width, height);
    }
}

void Edits(QWidget *parent, std::initializer_list<std::tuple<int, int, int, int, const char *>> edits) {
    for (const auto &[left, top, width, height, text] : edits) {
        Place(new QLineEdit(QString::fromUtf8(text), parent), left, top, width, height);
    }
}

QGroupBox *Group(QWidget *parent, const char *title, int left, int top, int width, int height) {
    auto *box = Place(new QGroupBox(QString::fromUtf8(title), parent), left, top, width, height);
    box->setFont(Font("Tahoma"));
    return box;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // The same fonts as the program's: its design fonts, found through the
    // same substitutes.
    const QStringList substitutes{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), substitutes);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), substitutes);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Talmira Quendrel http://www.talmira.example"));
    form.setFixedSize(447, 244);
    form.setFont(Font("MS Sans Serif"));

    auto *memo = Place(new QPlainTextEdit(&form), 8, 160, 433, 81);
    memo->setFont(Font("Tahoma"));
    memo->setFrameStyle(QFrame::Box | QFrame::Plain);

    QGroupBox *bandwidth = Group(&form, "限速", 8, 8, 217, 89);
    Labels(bandwidth, {{8, 16, 41, 17, "IP前奏"},
                       {128, 16, 41, 17, "PC前奏"},
                       {8, 40, 41, 17, "数   量"},
                       {80, 40, 17, 17, "→"},
                       {8, 64, 49, 17, "下载(K)"},
                       {126, 64, 44, 17, "上传(K)"}});
    Edits(bandwidth, {{57, 13, 65, 18, "192.168.0"},
                      {171, 14, 41, 18, "A"},
                      {57, 38, 22, 18, "1"},
                      {96, 39, 25, 18, "253"},
                      {57, 61, 66, 18, "200"},
                      {170, 62, 41, 18, "150"}});
    Place(new QPushButton(QStringLiteral("生成"), bandwidth), 171, 36, 41, 21);

    Place(new QPushButton(QStringLiteral("批量MAC绑定"), &form), 232, 14, 209, 24)->setFont(Font("Tahoma"));

    QGroupBox *mac = Group(&form, "MAC", 8, 96, 217, 57);
    Labels(mac, {{8, 16, 65, 17, "更改网卡"}, {8, 35, 65, 17, "MAC  地址"}});
    Edits(mac, {{67, 13, 106, 18, "lan"}, {67, 32, 106, 18, "AA:BB:CC:DD:EE:FF"}});
    Place(new QPushButton(QStringLiteral("GO"), mac), 176, 13, 33, 37);

    QGroupBox *mapping = Group(&form, "端口映射", 232, 39, 209, 89);
    Labels(mapping, {{16, 16, 33, 17, "外网"}, {16, 40, 33, 17, "内网"}, {16, 67, 33, 17, "协议"}});
    Edits(mapping, {{53, 15, 92, 18, "222.222.222.222"},
                    {152, 16, 37, 18, "80"},
                    {54, 40, 92, 18, "192.168.0.251"},
                    {152, 40, 37, 18, "80"},
                    {54, 64, 29, 18, "tcp"}});
    Place(new QPushButton(QStringLiteral("生成"), mapping), 88, 64, 101, 19);

    Place(new QPushButton(QStringLiteral("生成最新路由表"), &form), 232, 129, 209, 22);

    auto *menu = new QMenu(&form);
    menu->addAction(QStringLiteral("复制"));
    menu->addAction(QStringLiteral("关于"));
    menu->addAction(QStringLiteral("主页"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("RouterOS v7 语法"))->setCheckable(true);

    return quendrel::bench::ShowUntilFirstFrame(application, form);
}
