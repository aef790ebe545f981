// Field texts of 1 MiB and 16 MiB set into the window (a paste gone wrong, a
// file dropped into a field): every button still builds its whole line, and
// the window goes on answering: a later click is handled. How long that takes
// is measured by `make bench`, not here: a slow or busy machine is no fault.

#include "FormFixture.h"
#include "MessageBoxProbe.h"

#include "LargeWindowFieldText.h"
#include "platform/ApplicationSetup.h"

#include <QApplication>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

using quendrel::testsupport::LargeWindowFieldText;

constexpr qsizetype kMiB = qsizetype{1} << 20;
constexpr auto kArpLine = "=:foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]";

// What each button reads, and its line: literal pieces (led by "=") with the
// fields it reads in their places. The figures are set to read as 200 and 150.
struct ButtonLine {
    const char *button;
    QStringList fieldsRead;
    QStringList pieces;
    // The one field filled with 16 MiB: all of them at once would take Qt
    // minutes and gigabytes to lay out, in the fields and in the pane.
    QString hugeField;
};

const QList<ButtonLine> &ButtonLines() {
    static const QList<ButtonLine> lines = {
        {"Button1",
         {"startip", "endip", "pc", "ip", "down", "up"},
         {"=:for qos from ", "startip", "= to ", "endip", "= do={/queue simple add name=(", "pc",
          "= . $qos) dst-address=(", "ip", "=. . $qos) max-limit=1600000/1200000 interface=all disabled=no}"},
         "pc"},
        // Reads nothing; a large field beside it must not matter.
        {"Button2", {}, {kArpLine}, "pc"},
        {"Button3", {"lan", "mac"}, {"=/ interface ethernet set ", "lan", "= mac-address=", "mac"}, "mac"},
        {"Button4",
         {"wip", "tcp", "wport", "nip", "nport"},
         {"=/ ip firewall nat add chain=dstnat dst-address=(", "wip", "=) protocol=", "tcp", "= dst-port=", "wport",
          "= to-addresses=(", "nip", "=) to-ports=", "nport", "= action=dst-nat comment=\"\""},
         "nport"},
    };
    return lines;
}

const ButtonLine &LineOf(const QByteArray &button) {
    const auto &lines = ButtonLines();
    return *std::find_if(lines.begin(), lines.end(), [&](const ButtonLine &line) { return button == line.button; });
}

// Empty when `line` is `pieces` joined; otherwise where it departs from them,
// without printing megabytes.
QString LineMismatch(const QString &line, const QStringList &pieces) {
    qsizetype offset = 0;
    int number = 0;
    for (const QString &piece : pieces) {
        ++number;
        if (QStringView(line).mid(offset, piece.size()) != piece) {
            return QStringLiteral("piece %1 (%2 characters) is not at character %3 of the %4-character line")
                .arg(number)
                .arg(piece.size())
                .arg(offset)
                .arg(line.size());
        }
        offset += piece.size();
    }
    if (offset != line.size()) return QStringLiteral("%1 characters follow the last piece").arg(line.size() - offset);
    return {};
}

// Runs the event loop until everything posted so far, paints included, is done.
bool EventLoopAnswers() {
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    // A watchdog against a hang only: Qt may take minutes to lay out
    // megabytes on a slow machine under the sanitizers.
    return QTest::qWaitFor([&answered] { return answered; }, 600000);
}

} // namespace

class LargeFieldTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quendrel::platform::PrepareApplication(*qApp); }
    void init() { QVERIFY(window_.Open()); }
    void cleanup() { window_.Close(); }

    void oneMiBFieldsBuildTheLineAndTheWindowAnswers_data() { EveryButton(); }
    void oneMiBFieldsBuildTheLineAndTheWindowAnswers();
    void sixteenMiBFieldsStillBuildTheLine_data() { EveryButton(); }
    void sixteenMiBFieldsStillBuildTheLine();

private:
    static void EveryButton();
    // Fills the fields with `bytes` bytes each, clicks the button and checks
    // its line, piece by piece, once the window has painted and its event
    // loop answers again; false after a failed check.
    bool ClickWithLargeFields(const QByteArray &button, const QStringList &fields, qsizetype bytes);

    FormFixture window_;
};

void LargeFieldTextsTest::EveryButton() {
    QTest::addColumn<QByteArray>("button");
    for (const ButtonLine &line : ButtonLines()) QTest::newRow(line.button) << QByteArray(line.button);
}

bool LargeFieldTextsTest::ClickWithLargeFields(const QByteArray &button, const QStringList &fields,
                                               qsizetype bytes) {
    const ButtonLine &expected = LineOf(button);
    QHash<QString, QString> texts;
    for (const QString &field : expected.fieldsRead) texts[field] = window_.Find<QLineEdit>(qPrintable(field))->text();
    for (const QString &field : fields) {
        texts[field] = LargeWindowFieldText(field, bytes);
        window_.SetField(qPrintable(field), texts[field]);
    }
    // The fields' own relayout and repaint happen before the clock starts.
    window_.Form().repaint();
    if (!EventLoopAnswers()) return false;

    MessageBoxProbe unexpectedBox;
    window_.Click(button.constData());
    const bool answered = EventLoopAnswers();
    window_.Memo()->viewport()->repaint();

    if (unexpectedBox.Seen().shown) {
        qWarning("%s showed %s", button.constData(), toString(unexpectedBox.Seen()));
        return false;
    }
    if (!answered) {
        qWarning("%s: the event loop did not answer", button.constData());
        return false;
    }
    QStringList pieces;
    for (const QString &piece : expected.pieces) pieces << (piece.startsWith(u'=') ? piece.mid(1) : texts[piece]);
    const QString mismatch = LineMismatch(window_.MemoText(), pieces);
    if (!mismatch.isEmpty()) {
        qWarning("%s: %s", button.constData(), qPrintable(mismatch));
        return false;
    }
    return true;
}

void LargeFieldTextsTest::oneMiBFieldsBuildTheLineAndTheWindowAnswers() {
    QFETCH(QByteArray, button);
    const ButtonLine &read = LineOf(button);

    // One field of 1 MiB, then every field the button reads at 1 MiB at once:
    // a line of several million characters.
    QVERIFY(ClickWithLargeFields(button, {read.hugeField}, kMiB));
    const QStringList fields = read.fieldsRead.isEmpty() ? QStringList{read.hugeField} : read.fieldsRead;
    QVERIFY(ClickWithLargeFields(button, fields, kMiB));

    // The window still takes the next click: the ARP button's line replaces
    // the megabytes in the pane (and the ARP button itself gives way to the
    // queue loop, whose figures were left readable).
    const QByteArray next = button == "Button2" ? "Button1" : "Button2";
    QVERIFY(ClickWithLargeFields(next, {}, kMiB));
}

void LargeFieldTextsTest::sixteenMiBFieldsStillBuildTheLine() {
    QFETCH(QByteArray, button);
    QVERIFY(ClickWithLargeFields(button, {LineOf(button).hugeField}, 16 * kMiB));
}

QTEST_MAIN(LargeFieldTextsTest)
#include "LargeFieldTextsTest.moc"
