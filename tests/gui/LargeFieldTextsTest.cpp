// Field texts of 1 MiB and 16 MiB set into the window (a paste gone wrong, a
// file dropped into a field): every button still builds its whole line, and
// the window answers again soon after the click.

#include "FormFixture.h"
#include "MessageBoxProbe.h"

#include "platform/ApplicationSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

constexpr qsizetype kMiB = qsizetype{1} << 20;
constexpr qint64 kOneSecondMs = 1000;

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
        {"Button2", {}, {"=:foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]"}, "pc"},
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

// `bytes` bytes of UTF-8 led by `tag`: blanks, quotes, "$qos" and Chinese, so
// that a field cut short, swapped with another or re-encoded shows.
QString FieldText(char tag, qsizetype bytes) {
    const QByteArray unit = QByteArray(1, tag) + " \"网通\" $qos ";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) text += unit;
    text += QByteArray(bytes - text.size(), tag);
    return QString::fromUtf8(text);
}

// A field's text of `bytes` bytes; the figures padded so that they still
// read as 200 and 150: leading blanks, hex leading zeros.
QString LargeText(const QString &field, qsizetype bytes) {
    if (field == u"down") return QString(bytes - 3, u' ') + QStringLiteral("200");
    if (field == u"up") return QStringLiteral("$") + QString(bytes - 3, u'0') + QStringLiteral("96");
    return FieldText(field.front().toLatin1(), bytes);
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

// Wall-clock time, and the processor time this process spent, which other
// work on a busy machine does not inflate.
class Stopwatch {
public:
    Stopwatch() {
        wall_.start();
        cpuStartMs_ = CpuMs();
    }
    qint64 WallMs() const { return wall_.elapsed(); }
    qint64 CpuUsedMs() const { return CpuMs() - cpuStartMs_; }

private:
    static qint64 CpuMs() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    }
    QElapsedTimer wall_;
    qint64 cpuStartMs_;
};

// Runs the event loop until everything posted so far, paints included, is done.
bool EventLoopAnswers() {
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    return QTest::qWaitFor([&answered] { return answered; }, 120000);
}

} // namespace

class LargeFieldTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quendrel::platform::PrepareApplication(*qApp); }
    void init() { QVERIFY(window_.Open()); }
    void cleanup() { window_.Close(); }

    void oneMiBFieldsAnswerPromptly_data() { EveryButton(); }
    void oneMiBFieldsAnswerPromptly();
    void sixteenMiBFieldsStillBuildTheLine_data() { EveryButton(); }
    void sixteenMiBFieldsStillBuildTheLine();

private:
    static void EveryButton();
    // Fills the fields with `bytes` bytes each, clicks the button and checks
    // its line; returns the processor milliseconds from the click until the
    // pane holds the line and the window is painted and answering again, or
    // -1 after a failed check.
    qint64 ClickWithLargeFields(const QByteArray &button, const QStringList &fields, qsizetype bytes,
                                QString &line);

    FormFixture window_;
};

void LargeFieldTextsTest::EveryButton() {
    QTest::addColumn<QByteArray>("button");
    for (const ButtonLine &line : ButtonLines()) QTest::newRow(line.button) << QByteArray(line.button);
}

qint64 LargeFieldTextsTest::ClickWithLargeFields(const QByteArray &button, const QStringList &fields,
                                                 qsizetype bytes, QString &line) {
    const ButtonLine &expected = LineOf(button);
    QHash<QString, QString> texts;
    for (const QString &field : expected.fieldsRead) texts[field] = window_.Find<QLineEdit>(qPrintable(field))->text();
    for (const QString &field : fields) {
        texts[field] = LargeText(field, bytes);
        window_.SetField(qPrintable(field), texts[field]);
    }
    // The fields' own relayout and repaint happen before the clock starts.
    window_.Form().repaint();
    if (!EventLoopAnswers()) return -1;

    MessageBoxProbe unexpectedBox;
    const Stopwatch clock;
    window_.Click(button.constData());
    const bool answered = EventLoopAnswers();
    window_.Memo()->viewport()->repaint();
    const qint64 wallMs = clock.WallMs(), cpuMs = clock.CpuUsedMs();

    if (unexpectedBox.Seen().shown) {
        qWarning("%s showed %s", button.constData(), toString(unexpectedBox.Seen()));
        return -1;
    }
    if (!answered) {
        qWarning("%s: the event loop did not answer", button.constData());
        return -1;
    }
    QStringList pieces;
    for (const QString &piece : expected.pieces) pieces << (piece.startsWith(u'=') ? piece.mid(1) : texts[piece]);
    line = window_.MemoText();
    const QString mismatch = LineMismatch(line, pieces);
    if (!mismatch.isEmpty()) {
        qWarning("%s: %s", button.constData(), qPrintable(mismatch));
        return -1;
    }
    qInfo("%s with %lld-byte fields: a %lld-character line, the window answered after %lld ms (%lld ms of processor "
          "time)",
          button.constData(), static_cast<long long>(bytes), static_cast<long long>(line.size()),
          static_cast<long long>(wallMs), static_cast<long long>(cpuMs));
    return cpuMs;
}

void LargeFieldTextsTest::oneMiBFieldsAnswerPromptly() {
    QFETCH(QByteArray, button);
    const ButtonLine &read = LineOf(button);
    QString line;

    // One field of 1 MiB: the window answers within a second.
    const qint64 oneFieldMs = ClickWithLargeFields(button, {read.hugeField}, kMiB, line);
    QVERIFY(oneFieldMs >= 0);
    QVERIFY2(oneFieldMs <= kOneSecondMs, qPrintable(QStringLiteral("%1 took %2 ms of processor time with one 1 MiB field")
                                                        .arg(QString::fromLatin1(button))
                                                        .arg(oneFieldMs)));

    // Every field the button reads at 1 MiB at once makes a line of several
    // MiB, which Qt alone takes about a second per 3 million characters to lay
    // out; the window must keep pace with a bare pane.
    const QStringList fields = read.fieldsRead.isEmpty() ? QStringList{read.hugeField} : read.fieldsRead;
    const QString lineBefore = line;
    const qint64 windowMs = ClickWithLargeFields(button, fields, kMiB, line);
    QVERIFY(windowMs >= 0);

    // The toolkit's floor: a bare text pane of the same size, font and
    // wrapping, without scroll bars, replacing the same line before with the
    // same line after.
    QPlainTextEdit bare;
    bare.setFont(window_.Memo()->font());
    bare.setFixedSize(window_.Memo()->size());
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    bare.setPlainText(lineBefore);
    bare.viewport()->repaint();
    const Stopwatch clock;
    bare.setPlainText(line);
    QVERIFY(EventLoopAnswers());
    bare.viewport()->repaint();
    const qint64 floorMs = clock.CpuUsedMs();
    qInfo("a bare pane shows the same line after %lld ms (%lld ms of processor time)",
          static_cast<long long>(clock.WallMs()), static_cast<long long>(floorMs));

    const qint64 allowedMs = floorMs * 3 / 2 + 100;
    QVERIFY2(windowMs <= allowedMs, qPrintable(QStringLiteral("%1 took %2 ms of processor time, a bare pane %3 ms: "
                                                              "more than %4 ms")
                                                    .arg(QString::fromLatin1(button))
                                                    .arg(windowMs)
                                                    .arg(floorMs)
                                                    .arg(allowedMs)));
}

void LargeFieldTextsTest::sixteenMiBFieldsStillBuildTheLine() {
    QFETCH(QByteArray, button);
    QString line;
    QVERIFY(ClickWithLargeFields(button, {LineOf(button).hugeField}, 16 * kMiB, line) >= 0);
}

QTEST_MAIN(LargeFieldTextsTest)
#include "LargeFieldTextsTest.moc"
