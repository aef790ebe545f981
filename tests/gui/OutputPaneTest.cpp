// The output pane's context menu: copy, About and home page.

#include "FormFixture.h"
#include "MessageBoxProbe.h"

#include "platform/ApplicationSetup.h"

#include "ProjectInfo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QUrl>

// Stands in for the desktop's web browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl &url) { opened << url; }
};

class OutputPaneTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quendrel::platform::PrepareApplication(*qApp); }
    void init() { QVERIFY(window_.Open()); }
    void cleanup() { window_.Close(); }

    void paneShowsOnlyItsOwnMenu();
    void copyPutsTheWholeTextOnTheClipboard_data();
    void copyPutsTheWholeTextOnTheClipboard();
    void copyLeavesTheWholeTextSelected();
    void aboutShowsTheMakerOnASecondLine();
    void homePageGoesToTheUrlHandlerSilently();

private:
    void Trigger(const char *item) { window_.Find<QAction>(item)->trigger(); }

    FormFixture window_;
};

void OutputPaneTest::paneShowsOnlyItsOwnMenu() {
    QPlainTextEdit *memo = window_.Memo();
    QWidget *viewport = memo->viewport();
    const QPoint at(20, 10);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);

    auto *menu = window_.Find<QMenu>("PopupMenu1");
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), viewport->mapToGlobal(at));
    int visibleMenus = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<const QMenu *>(widget) && widget->isVisible()) ++visibleMenus;
    }
    QCOMPARE(visibleMenus, 1);
    menu->close();
}

void OutputPaneTest::copyPutsTheWholeTextOnTheClipboard_data() {
    QTest::addColumn<QString>("paneText");
    QTest::newRow("generated line") << QStringLiteral("/ interface ethernet set 网卡 mac-address=AA:BB:CC:DD:EE:FF");
    QTest::newRow("empty pane") << QString();
    QTest::newRow("two lines typed by the user") << QStringLiteral("first\nsecond");
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b");
}

void OutputPaneTest::copyPutsTheWholeTextOnTheClipboard() {
    QFETCH(QString, paneText);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("what was there before"));
    window_.Memo()->setPlainText(paneText);
    {
        MessageBoxProbe probe;
        Trigger("N1");
        QCOMPARE(probe.Seen(), OkBox(QStringLiteral("复制成功"), QStringLiteral("系统提示"), QMessageBox::NoIcon));
    }
    QCOMPARE(clipboard->text(), paneText);
}

void OutputPaneTest::copyLeavesTheWholeTextSelected() {
    window_.Click("Button1");
    const QString line = window_.MemoText();
    QVERIFY(!line.isEmpty());
    {
        MessageBoxProbe probe;
        Trigger("N1");
        QVERIFY(probe.Seen().shown);
    }
    const QTextCursor cursor = window_.Memo()->textCursor();
    QCOMPARE(cursor.selectionStart(), 0);
    QCOMPARE(cursor.selectionEnd(), line.size());

    // Typing now replaces the copied line.
    window_.Memo()->setFocus();
    QTest::keyClicks(window_.Memo(), QStringLiteral("x"));
    QCOMPARE(window_.MemoText(), QStringLiteral("x"));
}

void OutputPaneTest::aboutShowsTheMakerOnASecondLine() {
    const QString contact = QString::fromUtf8(quendrel::kAuthorContact);
    QCOMPARE(quendrel::AboutText(), QStringLiteral("本程序适合ROS老手辅助使用\n\r程序制作 ") + contact);

    MessageBoxProbe probe;
    Trigger("N2");
    // The LF CR break shows as one: two lines, no empty one between.
    QCOMPARE(probe.Seen(), OkBox(QStringLiteral("本程序适合ROS老手辅助使用\n程序制作 ") + contact,
                                 QStringLiteral("提示"), QMessageBox::NoIcon));
}

void OutputPaneTest::homePageGoesToTheUrlHandlerSilently() {
    const QUrl home(QString::fromUtf8(quendrel::kHomePage));
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(home.scheme(), &browser, "Open");
    window_.Memo()->setPlainText(QStringLiteral("kept"));
    {
        MessageBoxProbe probe(200);
        Trigger("N3");
        QTest::qWait(300);
        QVERIFY(!probe.Seen().shown);
    }
    QDesktopServices::unsetUrlHandler(home.scheme());
    QCOMPARE(browser.opened, QList<QUrl>{home});
    QCOMPARE(window_.MemoText(), QStringLiteral("kept"));
}

QTEST_MAIN(OutputPaneTest)
#include "OutputPaneTest.moc"
