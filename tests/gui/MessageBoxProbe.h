#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

// What a modal message box showed.
struct SeenMessageBox {
    bool shown = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool hasOk = false;

    friend bool operator==(const SeenMessageBox &, const SeenMessageBox &) = default;
};

// A box that showed `text` under `caption` with `icon` and one OK button,
// the only kind this program shows.
SeenMessageBox OkBox(const QString &text, const QString &caption, QMessageBox::Icon icon);

// Lets QCOMPARE print a box that differs.
char *toString(const SeenMessageBox &box);

// Watches for the next modal message box, records what it shows and closes
// it, so that the action that opened it returns. Create it before the action;
// checks belong after the action, never inside the box's event loop.
class MessageBoxProbe {
public:
    explicit MessageBoxProbe(int patienceMs = 30000);
    ~MessageBoxProbe();
    MessageBoxProbe(const MessageBoxProbe &) = delete;
    MessageBoxProbe &operator=(const MessageBoxProbe &) = delete;

    const SeenMessageBox &Seen() const { return seen_; }

private:
    void Look();

    QTimer timer_;
    int triesLeft_;
    SeenMessageBox seen_;
};
