#pragma once

#include "Unit1.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include <memory>

// A fresh, shown Quendrel window per test, and ways to reach its controls by
// their component names.
class FormFixture {
public:
    // Creates and shows the window; false when it never got on screen.
    bool Open();
    void Close();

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
    std::unique_ptr<quendrel::TForm1> form_;
};
