#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace quendrel {

namespace platform {
class SkinData;
}

class RouteListDialog;

// The About notice: two lines, broken by a line feed and a carriage return
// in that order.
QString AboutText();

// The Quendrel window: the fields with their default texts, the buttons that
// compose RouterOS lines or write the route file, and the output pane Memo1
// with its context menu. Every widget's object name is its component name.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // Event handlers. An error raised by one is left to the default error
    // report, which the wiring in the constructor puts in place.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateBandwidthGroup();
    void CreateMacGroup();
    void CreatePortMappingGroup();
    void CreatePopupMenu();
    void SetTabOrder();
    void ConnectHandlers();

    void SetOutput(const std::string &line);
    // Runs a v7 builder; a field it refuses is raised again under the
    // label the field sits beside, since the user knows no option names.
    std::string BuildV7Line(const std::function<std::string()> &build) const;
    QString FieldLabel(const std::string &field) const;

    QPlainTextEdit *Memo1 = nullptr;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *ip = nullptr;
    QLineEdit *pc = nullptr;
    QLineEdit *startip = nullptr;
    QLineEdit *endip = nullptr;
    QLineEdit *down = nullptr;
    QLineEdit *up = nullptr;
    QPushButton *Button1 = nullptr;

    QPushButton *Button2 = nullptr;

    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *lan = nullptr;
    QLineEdit *mac = nullptr;
    QPushButton *Button3 = nullptr;

    QGroupBox *GroupBox3 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label13 = nullptr;
    QLineEdit *wip = nullptr;
    QLineEdit *wport = nullptr;
    QLineEdit *nip = nullptr;
    QLineEdit *nport = nullptr;
    QLineEdit *tcp = nullptr;
    QPushButton *Button4 = nullptr;

    QPushButton *Button5 = nullptr;

    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    // Made the first time N5 is chosen, so that start-up does not pay for it.
    RouteListDialog *routeListDialog_ = nullptr;

    platform::SkinData *SkinData1 = nullptr;

    bool placedOnce_ = false;
    // Whether the buttons make RouterOS v7 lines; N4 shows it, the user's
    // settings keep it between runs.
    bool v7Syntax_ = false;
    bool settingsFailureReported_ = false;
};

} // namespace quendrel
