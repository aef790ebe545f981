// The window's platform layer: application title, error report, placement
// and the skin component.

#include "MessageBoxProbe.h"

#include "platform/ApplicationSetup.h"
#include "platform/ApplicationTitle.h"
#include "platform/DesktopPlacement.h"
#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"
#include "platform/SkinData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A small window with three edits: untagged, tagged with the exempting tag,
// and tagged with another value.
struct TaggedForm {
    QWidget form;
    QLineEdit *untagged = new QLineEdit(QStringLiteral("untagged"), &form);
    QLineEdit *exempt = new QLineEdit(QStringLiteral("exempt"), &form);
    QLineEdit *otherTag = new QLineEdit(QStringLiteral("other tag"), &form);

    TaggedForm() {
        exempt->setProperty(quendrel::platform::SkinData::kTagProperty, 99);
        otherTag->setProperty(quendrel::platform::SkinData::kTagProperty, 5);
        for (QLineEdit *edit : {untagged, exempt, otherTag}) {
            edit->setFixedSize(120, 20);
            edit->setFocusPolicy(Qt::NoFocus); // a focused edit draws its cursor and focus frame
        }
        auto *layout = new QVBoxLayout(&form);
        for (QLineEdit *edit : {untagged, exempt, otherTag}) layout->addWidget(edit);
    }
};

// The pixels an edit draws, whatever image format the style renders into.
QImage Look(QLineEdit *edit) {
    return edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How an edit with this text draws without any skin.
QImage PlainLook(const QString &text) {
    QWidget form;
    auto *edit = new QLineEdit(text, &form);
    edit->setFixedSize(120, 20);
    return Look(edit);
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quendrel::platform::PrepareApplication(*qApp); }

    void titleComesFromTheExecutableName_data();
    void titleComesFromTheExecutableName();
    void fullStopIsAppendedAboveTheFullStop_data();
    void fullStopIsAppendedAboveTheFullStop();
    void eachLineBreakStartsOneLine_data();
    void eachLineBreakStartsOneLine();
    void escapingErrorIsReportedAndTheProgramGoesOn_data();
    void escapingErrorIsReportedAndTheProgramGoesOn();
    void handlerWithoutErrorShowsNothing();
    void ctrlCCopiesTheWholeBox();
    void desktopCentre_data();
    void desktopCentre();
    void skinSparesControlsWithTheDisableTag();
    void missingSkinIsAnError();
};

void PlatformTest::titleComesFromTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("build tree") << "build/bin/quendrel" << "quendrel";
    QTest::newRow("extension cut") << "/usr/bin/Quendrel.exe" << "Quendrel";
    QTest::newRow("first kept, rest lowered") << "/opt/QUENDREL" << "Quendrel";
    QTest::newRow("first dot of the name, not of the folder") << "/opt/my.tools/RouterTool.bin.old"
                                                              << "Routertool";
    QTest::newRow("bare name") << "q" << "q";
    QTest::newRow("name that starts with a dot") << "/home/u/.quendrel" << "";
    QTest::newRow("non-ASCII") << "/opt/ÉCRAN" << "Écran";
}

void PlatformTest::titleComesFromTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(quendrel::platform::TitleFromExecutablePath(path), title);
}

void PlatformTest::fullStopIsAppendedAboveTheFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "'abc' is not a valid integer value" << "'abc' is not a valid integer value.";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ends in a full stop") << "done." << "done.";
    QTest::newRow("ends in a quote") << "name 'x'" << "name 'x'";
    QTest::newRow("ends in a blank") << "trailing " << "trailing ";
    QTest::newRow("ends in a hyphen") << "a-" << "a-";
    QTest::newRow("ends in a slash, just above") << "a/" << "a/.";
    QTest::newRow("ends in a digit") << "code 7" << "code 7.";
    QTest::newRow("ends in Chinese") << "生成失败" << "生成失败.";
}

void PlatformTest::fullStopIsAppendedAboveTheFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(quendrel::platform::WithFullStop(message), shown);
}

void PlatformTest::eachLineBreakStartsOneLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("LF CR") << "a\n\rb" << "a\nb";
    QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
    QTest::newRow("lone LF") << "a\nb" << "a\nb";
    QTest::newRow("lone CR") << "a\rb" << "a\nb";
    QTest::newRow("two LFs are two breaks") << "a\n\nb" << "a\n\nb";
    QTest::newRow("two LF CR breaks") << "a\n\r\n\rb" << "a\n\nb";
    QTest::newRow("break at the end") << "a\n\r" << "a\n";
    QTest::newRow("no break") << "生成成功" << "生成成功";
}

void PlatformTest::eachLineBreakStartsOneLine() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(quendrel::platform::DisplayedText(text), shown);
}

void PlatformTest::escapingErrorIsReportedAndTheProgramGoesOn_data() {
    QTest::addColumn<bool>("standardError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("std::exception") << true << "Cannot open clipboard.";
    QTest::newRow("anything else") << false << "Unexpected error of unknown kind.";
}

void PlatformTest::escapingErrorIsReportedAndTheProgramGoesOn() {
    QFETCH(bool, standardError);
    QFETCH(QString, shown);
    QWidget owner;
    bool after = false;
    {
        MessageBoxProbe probe;
        quendrel::platform::RunHandler(&owner, [standardError] {
            if (standardError) throw std::runtime_error("Cannot open clipboard");
            throw 42;
        });
        after = true;
        // Captioned with the executable's name.
        QCOMPARE(probe.Seen(), OkBox(shown, QStringLiteral("test_platform"), QMessageBox::Critical));
    }
    QVERIFY(after);
}

void PlatformTest::handlerWithoutErrorShowsNothing() {
    QWidget owner;
    bool ran = false;
    MessageBoxProbe probe(100);
    quendrel::platform::RunHandler(&owner, [&ran] { ran = true; });
    QTest::qWait(200);
    QVERIFY(ran);
    QVERIFY(!probe.Seen().shown);
}

void PlatformTest::ctrlCCopiesTheWholeBox() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString copied;
    bool boxSeen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        boxSeen = true;
        // Where a user's key press goes: the focused button, which leaves it to the box.
        QWidget *focused = box->focusWidget();
        QTest::keyClick(focused ? focused : box, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    quendrel::platform::ShowStopMessage(nullptr, QStringLiteral("生成失败!无法写入 /x/cnc.rsc\nFile too large"),
                                        QStringLiteral("系统提示"));
    QVERIFY(boxSeen);
    QCOMPARE(copied, QStringLiteral("---------------------------\n系统提示\n"
                                    "---------------------------\n生成失败!无法写入 /x/cnc.rsc\nFile too large\n"
                                    // Qt's own button in Qt's Chinese, as on the platform the program comes from.
                                    "---------------------------\n确定\n"
                                    "---------------------------\n"));
}

void PlatformTest::desktopCentre_data() {
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("room on both sides") << QSize(455, 270) << QRect(0, 0, 1024, 768) << QPoint(284, 249);
    QTest::newRow("odd room rounds down") << QSize(454, 269) << QRect(0, 0, 1024, 768) << QPoint(285, 249);
    QTest::newRow("window larger than desktop") << QSize(800, 600) << QRect(0, 0, 640, 480) << QPoint(0, 0);
    QTest::newRow("desktop left of the origin") << QSize(400, 200) << QRect(-1280, 0, 2560, 1024)
                                                << QPoint(-200, 412);
}

void PlatformTest::desktopCentre() {
    QFETCH(QSize, outer);
    QFETCH(QRect, desktop);
    QFETCH(QPoint, position);
    QCOMPARE(quendrel::platform::DesktopCentre(outer, desktop), position);
}

void PlatformTest::skinSparesControlsWithTheDisableTag() {
    TaggedForm tagged;
    quendrel::platform::SkinData skin(&tagged.form);
    skin.SetDisableTag(99);
    skin.SetSkinStore(QStringLiteral("(Good)"));
    skin.SetActive(true);
    tagged.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tagged.form));

    QVERIFY(Look(tagged.untagged) != PlainLook(tagged.untagged->text()));
    QVERIFY(Look(tagged.otherTag) != PlainLook(tagged.otherTag->text()));
    QCOMPARE(Look(tagged.exempt), PlainLook(tagged.exempt->text()));

    // Another exempting tag takes effect at once.
    skin.SetDisableTag(5);
    QCOMPARE(Look(tagged.otherTag), PlainLook(tagged.otherTag->text()));
    QVERIFY(Look(tagged.exempt) != PlainLook(tagged.exempt->text()));

    skin.SetActive(false);
    QVERIFY(!skin.Active());
    QCOMPARE(Look(tagged.untagged), PlainLook(tagged.untagged->text()));
}

void PlatformTest::missingSkinIsAnError() {
    TaggedForm tagged;
    quendrel::platform::SkinData skin(&tagged.form);
    skin.SetSkinStore(QStringLiteral("(NoSuchSkin)"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, skin.SetActive(true));
    QVERIFY(!skin.Active());
}

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
