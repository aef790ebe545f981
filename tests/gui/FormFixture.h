#pragma once

#include "Unit1.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh, shown Quendrel window per test, and ways to reach its controls by
// their component names. Each window keeps its settings in a configuration
// folder of its own, never the user's.
class FormFixture {
public:
    // Creates and shows the window over an empty configuration folder; false
    // when it never got on screen.
    bool Open();
    // Destroys the window and makes it anew over the same configuration
    // folder, as the program's next run would.
    bool Reopen();
    void Close();

    // The configuration folder the window's settings live in.
    QString SettingsFolder() const { return settingsFolder_->path(); }

    quendrel::TForm1 &Form() { return *form_; }

    template <typename Control>
    Control *Find(const char *name) const {
        return form_->findChild<Control *>(QString::fromLatin1(name));
    }

    QPlainTextEdit *Memo() const { return Find<QPlainTextEdit>("Memo1"); }
    QString MemoText() const { return Memo()->toPlainText(); }
    void SetField(const char *name, const QString &text) const { Find<QLineEdit>(name)->setText(text); }
    // Presses the button with the mouse, as a user would.
    void Click(const char *buttonName) const;

private:
    bool Show();

    std::unique_ptr<QTemporaryDir> settingsFolder_;
    std::unique_ptr<quendrel::TForm1> form_;
};
