// The route-list dialog: its item in the pane's menu, files equal to the
// command line's for the same choices, cancelling and closing that leave the
// target alone, refusals in the error report, and choices kept between runs.

#include "FormFixture.h"
#include "MessageBoxProbe.h"

#include "platform/ApplicationSetup.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorReport.h"
#include "platform/UserSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quendrel::platform::RouteListChoices;

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// A script without its comment lines: what must match the command line's
// byte for byte.
QByteArray WithoutComments(const QByteArray &script) {
    QByteArray kept;
    for (const QByteArray &line : script.split('\n')) {
        if (!line.startsWith('#')) kept += line + '\n';
    }
    return kept;
}

struct CliRun {
    int status = -1;
    QByteArray err;
};

CliRun RunCli(const QStringList &arguments) {
    QProcess cli;
    cli.start(QStringLiteral(QUENDREL_CLI), arguments);
    if (!cli.waitForFinished(120000)) qFatal("quendrel-cli did not finish");
    return {cli.exitCode(), cli.readAllStandardError()};
}

bool CliReadsBgpTables() {
    QProcess cli;
    cli.start(QStringLiteral(QUENDREL_CLI), {QStringLiteral("prefixes"), QStringLiteral("--help")});
    cli.waitForFinished(60000);
    return cli.readAllStandardOutput().contains("--origin-as");
}

// The command line's arguments for the same choices.
QStringList CliArguments(const RouteListChoices &c, const QString &output) {
    QStringList arguments{QStringLiteral("prefixes")};
    for (const QString &path : c.sources) arguments << QStringLiteral("--from") << path;
    for (const QString &path : c.excludes) arguments << QStringLiteral("--exclude") << path;
    if (!c.since.isEmpty()) arguments << QStringLiteral("--since") << c.since;
    for (const QString &code : c.countries.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--country") << code;
    for (const QString &as : c.originAs.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--origin-as") << as;
    for (const QString &status : c.status.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--status") << status;
    arguments << QStringLiteral("--family") << c.family << QStringLiteral("--as") << c.form;
    if (c.form == QLatin1String("route")) {
        arguments << QStringLiteral("--gateway") << c.gateway;
        if (!c.routingTable.isEmpty()) arguments << QStringLiteral("--routing-table") << c.routingTable;
    } else {
        arguments << QStringLiteral("--list") << c.list;
    }
    arguments << QStringLiteral("--comment") << c.comment << QStringLiteral("--save-blocks")
              << output + QStringLiteral(".blocks") << QStringLiteral("-o") << output;
    return arguments;
}

} // namespace

Q_DECLARE_METATYPE(RouteListChoices)

class RouteListDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        quendrel::platform::PrepareApplication(*qApp);
        QVERIFY(files_.isValid());
    }
    void init() { QVERIFY(window_.Open()); }
    void cleanup() { window_.Close(); }

    void itemOpensTheDialogBuiltOnFirstUse();
    void choicesGiveTheCommandLinesFile_data();
    void choicesGiveTheCommandLinesFile();
    void cancellingOrClosingLeavesTheTarget_data();
    void cancellingOrClosingLeavesTheTarget();
    void refusalIsReportedAndKeepsTheTarget_data();
    void refusalIsReportedAndKeepsTheTarget();
    void choicesSurviveARestart();
    void damagedChoicesGiveTheirDefaults();

private:
    QString File(const QString &name) const { return files_.filePath(name); }
    QString Lay(const QString &name, const QByteArray &bytes) const {
        WriteAll(File(name), bytes);
        return File(name);
    }
    QDialog *OpenDialog() {
        window_.Find<QAction>("N5")->trigger();
        auto *dialog = window_.Find<QDialog>("RouteListDialog");
        if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
        return dialog;
    }
    template <typename Control> Control *In(QDialog *dialog, const char *name) {
        auto *control = dialog->findChild<Control *>(QString::fromLatin1(name));
        if (!control) qFatal("no %s in the dialog", name);
        return control;
    }
    // Presses 生成 and waits until the build has ended, the box it shows
    // (if any) seen and closed.
    SeenMessageBox BuildAndWait(QDialog *dialog) {
        MessageBoxProbe probe(60000);
        QTest::mouseClick(In<QPushButton>(dialog, "build"), Qt::LeftButton);
        static_cast<void>(QTest::qWaitFor([&probe] { return probe.Seen().shown; }, 60000));
        return probe.Seen();
    }

    QTemporaryDir files_;
    FormFixture window_;
};

void RouteListDialogTest::itemOpensTheDialogBuiltOnFirstUse() {
    auto *item = window_.Find<QAction>("N5");
    QVERIFY(item);
    const auto items = window_.Find<QMenu>("PopupMenu1")->actions();
    QCOMPARE(items.indexOf(item), items.indexOf(window_.Find<QAction>("N4")) + 1);
    QCOMPARE(item->text(), QStringLiteral("当前路由表…"));
    QVERIFY2(!window_.Find<QDialog>("RouteListDialog"), "the dialog is made at start-up");

    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("当前路由表"));
    QVERIFY(dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QVERIFY(In<QPushButton>(dialog, "build")->isDefault());
    QCOMPARE(In<QPushButton>(dialog, "close")->text(), QStringLiteral("关闭"));
    // The window's skin draws the dialog's buttons and fields too.
    QCOMPARE(In<QPushButton>(dialog, "build")->style()->metaObject()->className(), "quendrel::platform::SkinStyle");
    QCOMPARE(In<QLineEdit>(dialog, "gateway")->style()->metaObject()->className(), "quendrel::platform::SkinStyle");

    QTest::mouseClick(In<QPushButton>(dialog, "close"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(OpenDialog(), dialog);
}

void RouteListDialogTest::choicesGiveTheCommandLinesFile_data() {
    QTest::addColumn<RouteListChoices>("choices");
    QTest::addColumn<QStringList>("notice"); // the lines after the one that names the file
    QTest::addColumn<bool>("table");

    RouteListChoices rir;
    rir.sources = {QStringLiteral(QUENDREL_FIXTURES "/delegated-test-20261211.txt")};
    rir.excludes = {Lay(QStringLiteral("exclude.txt"), "1.0.8.0/22\n")};
    rir.countries = QStringLiteral("CN");
    rir.family = QStringLiteral("all");
    rir.form = QStringLiteral("route");
    rir.gateway = QStringLiteral("pppoe-out1");
    rir.routingTable = QStringLiteral("cn");
    rir.output = QString(); // cnc.rsc beside the program
    QTest::newRow("RIR statistics to routes in a table, cnc.rsc beside the program") << rir << QStringList() << false;

    RouteListChoices table;
    table.sources = {Lay(QStringLiteral("pfx2as.txt"), "1.0.0.0\t24\t4134\n1.0.1.0\t24\t4809\n1.0.2.0\t24\t13335\n"
                                                       "2001:db8::\t32\t4134_13335\n")};
    table.originAs = QStringLiteral("4134 AS4809");
    table.family = QStringLiteral("all");
    table.form = QStringLiteral("address-list");
    table.list = QStringLiteral("telecom");
    table.output = File(QStringLiteral("table.rsc"));
    QTest::newRow("a BGP table by origin AS to an address list")
        << table
        << QStringList{QStringLiteral("IPv4: 1 个地址块, 512 个地址"),
                       QStringLiteral("IPv6: 1 个地址块, 79228162514264337593543950336 个地址")}
        << true;

    // The router holds eleven /24s, loaded by the command line's full
    // script; the new data adds 10.0.1.0/24, which joins 10.0.0.0/24 into a
    // /23: one block added, one removed, within the shrink guard's 10 %.
    QByteArray held;
    for (int third = 0; third <= 20; third += 2) held += QStringLiteral("10.0.%1.0/24\n").arg(third).toLatin1();
    RouteListChoices delta;
    delta.sources = {Lay(QStringLiteral("new.txt"), held + "10.0.1.0/24\n")};
    delta.form = QStringLiteral("address-list");
    delta.list = QStringLiteral("cn");
    delta.comment = QStringLiteral("cn-list");
    RouteListChoices loaded = delta;
    loaded.sources = {Lay(QStringLiteral("old.txt"), held)};
    const CliRun first = RunCli(CliArguments(loaded, File(QStringLiteral("loaded.rsc"))));
    if (first.status != 0) qFatal("the command line made no full script: %s", first.err.constData());
    delta.since = File(QStringLiteral("loaded.rsc.blocks"));
    delta.output = File(QStringLiteral("delta.rsc"));
    QTest::newRow("a delta from the blocks the router holds")
        << delta << QStringList{QStringLiteral("IPv4: 增加 1 个地址块, 删除 1 个地址块")} << false;
}

void RouteListDialogTest::choicesGiveTheCommandLinesFile() {
    QFETCH(RouteListChoices, choices);
    QFETCH(QStringList, notice);
    QFETCH(bool, table);
    if (table && !CliReadsBgpTables()) QSKIP("quendrel-cli reads no BGP tables yet (no --origin-as)");

    const QString target = choices.output.isEmpty()
                               ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cnc.rsc"))
                               : choices.output;
    QFile::remove(target);
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(In<QLabel>(dialog, "sinceNote")->text().contains(QStringLiteral("增量")), !choices.since.isEmpty());

    const SeenMessageBox seen = BuildAndWait(dialog);
    QStringList lines = seen.text.split(u'\n');
    QCOMPARE(lines.takeFirst(), QStringLiteral("生成成功!已生成于 ") + target);
    QCOMPARE(lines.takeFirst(), QStringLiteral("地址块列表: ") + target + QStringLiteral(".blocks"));
    if (!notice.isEmpty()) QCOMPARE(lines, notice);
    QCOMPARE(seen, OkBox(seen.text, QStringLiteral("系统提示"), QMessageBox::NoIcon));

    const QString expected = File(QStringLiteral("expected.rsc"));
    const CliRun cli = RunCli(CliArguments(choices, expected));
    QVERIFY2(cli.status == 0, cli.err.constData());
    const QByteArray written = ReadAll(target);
    QVERIFY(written.contains("\n/"));
    QCOMPARE(WithoutComments(written), WithoutComments(ReadAll(expected)));
    // The next delta starts from the same blocks either way.
    QCOMPARE(ReadAll(target + QStringLiteral(".blocks")), ReadAll(expected + QStringLiteral(".blocks")));
    QFile::remove(target);
    QFile::remove(target + QStringLiteral(".blocks"));
}

void RouteListDialogTest::cancellingOrClosingLeavesTheTarget_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("取消") << QStringLiteral("cancel");
    QTest::newRow("关闭") << QStringLiteral("close");
}

void RouteListDialogTest::cancellingOrClosingLeavesTheTarget() {
    QFETCH(QString, button);
    // A FIFO holds the build at a read until the test lets it go on.
    const QString fifo = File(QStringLiteral("slow-source"));
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);

    QTemporaryDir targetFolder;
    const QString target = targetFolder.filePath(QStringLiteral("list.rsc"));
    WriteAll(target, "the list the router has now\r\n");
    RouteListChoices choices;
    choices.sources = {fifo};
    choices.form = QStringLiteral("address-list");
    choices.list = QStringLiteral("cn");
    choices.output = target;
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);

    QCOMPARE(::write(writer, "10.0.0.0/24\n", 12), ssize_t{12});
    auto *build = In<QPushButton>(dialog, "build");
    QTest::mouseClick(build, Qt::LeftButton);
    QVERIFY(!build->isEnabled());
    QVERIFY(In<QPushButton>(dialog, "cancel")->isEnabled());
    // The build waits at the FIFO, yet the event loop runs: the progress bar
    // turns to its busy look, as for any source of unknown size.
    QTRY_COMPARE(In<QProgressBar>(dialog, "progress")->maximum(), 0);

    MessageBoxProbe quiet(300);
    QTest::mouseClick(In<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(dialog->isVisible(), button == QLatin1String("cancel"));
    QCOMPARE(::write(writer, "10.0.1.0/24\n", 12), ssize_t{12});
    ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(build->isEnabled(), 30000);
    QTest::qWait(400);
    QVERIFY(!quiet.Seen().shown);
    QCOMPARE(ReadAll(target), QByteArray("the list the router has now\r\n"));
    QCOMPARE(QDir(targetFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.rsc")});
}

void RouteListDialogTest::refusalIsReportedAndKeepsTheTarget_data() {
    QTest::addColumn<RouteListChoices>("choices");
    QTest::addColumn<QString>("message"); // empty: the command line's own

    RouteListChoices badLine;
    badLine.sources = {Lay(QStringLiteral("host-bits.txt"), "10.0.0.0/24\n1.2.3.4/24\n")};
    badLine.form = QStringLiteral("address-list");
    badLine.list = QStringLiteral("cn");
    QTest::newRow("a line of the data, named with its file and line") << badLine << QString();

    RouteListChoices noCountry;
    noCountry.sources = {QStringLiteral(QUENDREL_FIXTURES "/delegated-test-20261211.txt")};
    noCountry.countries = QString();
    noCountry.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("statistics without a country") << noCountry << QString();

    RouteListChoices nothing;
    nothing.sources = {Lay(QStringLiteral("v4-only.txt"), "10.0.0.0/8\n")};
    nothing.family = QStringLiteral("ipv6");
    nothing.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("nothing matched") << nothing << QString();

    RouteListChoices ownBlocks;
    ownBlocks.sources = {Lay(QStringLiteral("plain.txt"), "10.0.0.0/24\n")};
    ownBlocks.gateway = QStringLiteral("pppoe-out1");
    ownBlocks.since = File(QStringLiteral("kept.rsc.blocks"));
    QTest::newRow("previous blocks where this run saves its own")
        << ownBlocks
        << QStringLiteral("'%1' is where this run saves its block list, and the router holds those blocks until "
                          "it imports the script; give the script another output file")
               .arg(ownBlocks.since);

    RouteListChoices noGateway;
    noGateway.sources = badLine.sources;
    QTest::newRow("a route without a gateway") << noGateway << QStringLiteral("网关: a route needs a gateway");
}

void RouteListDialogTest::refusalIsReportedAndKeepsTheTarget() {
    QFETCH(RouteListChoices, choices);
    QFETCH(QString, message);
    const QString target = File(QStringLiteral("kept.rsc"));
    WriteAll(target, "kept\r\n");
    choices.output = target;
    if (message.isEmpty()) {
        const CliRun cli = RunCli(CliArguments(choices, target));
        QVERIFY(cli.status != 0);
        message = QString::fromUtf8(cli.err.split('\n').first()).remove(QStringLiteral("quendrel-cli: "));
    }

    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(BuildAndWait(dialog), OkBox(quendrel::platform::WithFullStop(message),
                                         quendrel::platform::ApplicationTitle(), QMessageBox::Critical));
    QCOMPARE(ReadAll(target), QByteArray("kept\r\n"));
    QVERIFY(!QFile::exists(target + QStringLiteral(".blocks")));
    QVERIFY(In<QPushButton>(dialog, "build")->isEnabled());
    QVERIFY(dialog->isVisible());
}

void RouteListDialogTest::choicesSurviveARestart() {
    const QString source = Lay(QStringLiteral("list.txt"), "10.0.0.0/24\n");
    const QString exclude = Lay(QStringLiteral("ex.txt"), "10.0.0.0/28\n");
    RouteListChoices prepared;
    prepared.sources = {source};
    prepared.excludes = {exclude};
    QVERIFY(quendrel::platform::WriteRouteListChoices(prepared));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(In<QListWidget>(dialog, "sources")->count(), 1);
    QVERIFY2(In<QListWidget>(dialog, "sources")->item(0)->text().contains(QStringLiteral("地址列表")),
             "a row shows its file's kind");

    In<QLineEdit>(dialog, "since")->setText(File(QStringLiteral("old.txt")));
    In<QLineEdit>(dialog, "countries")->setText(QStringLiteral("CN HK"));
    In<QLineEdit>(dialog, "originAs")->setText(QStringLiteral("4134 4809"));
    In<QCheckBox>(dialog, "statusAssigned")->setChecked(false);
    In<QCheckBox>(dialog, "statusReserved")->setChecked(true);
    auto *family = In<QComboBox>(dialog, "family");
    family->setCurrentIndex(family->findData(QStringLiteral("all")));
    In<QRadioButton>(dialog, "formAddressList")->setChecked(true);
    In<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("10.1.1.1"));
    In<QLineEdit>(dialog, "routingTable")->setText(QStringLiteral("电信"));
    In<QLineEdit>(dialog, "list")->setText(QStringLiteral("中国"));
    In<QLineEdit>(dialog, "comment")->setText(QStringLiteral("cn list"));
    In<QLineEdit>(dialog, "output")->setText(File(QStringLiteral("out.rsc")));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());

    RouteListChoices expected;
    expected.sources = {source};
    expected.excludes = {exclude};
    expected.since = File(QStringLiteral("old.txt"));
    expected.countries = QStringLiteral("CN HK");
    expected.originAs = QStringLiteral("4134 4809");
    expected.status = QStringLiteral("allocated reserved");
    expected.family = QStringLiteral("all");
    expected.form = QStringLiteral("address-list");
    expected.gateway = QStringLiteral("10.1.1.1");
    expected.routingTable = QStringLiteral("电信");
    expected.list = QStringLiteral("中国");
    expected.comment = QStringLiteral("cn list");
    expected.output = File(QStringLiteral("out.rsc"));
    QVERIFY(window_.Reopen());
    QCOMPARE(quendrel::platform::ReadRouteListChoices(), expected);
    dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(In<QLineEdit>(dialog, "routingTable")->text(), expected.routingTable);
    QVERIFY(In<QRadioButton>(dialog, "formAddressList")->isChecked());
    QCOMPARE(In<QComboBox>(dialog, "family")->currentData().toString(), expected.family);
    QVERIFY(In<QCheckBox>(dialog, "statusReserved")->isChecked());
    QVERIFY(!In<QCheckBox>(dialog, "statusAssigned")->isChecked());
    QCOMPARE(In<QListWidget>(dialog, "excludes")->count(), 1);
}

void RouteListDialogTest::damagedChoicesGiveTheirDefaults() {
    const QString file = window_.SettingsFolder() + QStringLiteral("/Talmira/Quendrel.ini");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    WriteAll(file, "[routeList]\n"
                   "countries=CHN\n"
                   "originAs=AS-1\n"
                   "status=allocated bogus\n"
                   "family=ipv5\n"
                   "form=cidr\n"
                   "gateway=a, b\n"
                   "list=telecom\n");
    RouteListChoices expected;
    expected.list = QStringLiteral("telecom"); // the one sound value is kept
    QCOMPARE(quendrel::platform::ReadRouteListChoices(), expected);
}

QTEST_MAIN(RouteListDialogTest)
#include "RouteListDialogTest.moc"
