// The route-list dialog: its item in the pane's menu, files equal to the
// command line's for the same choices, cancelling and closing that leave the
// target alone, refusals in the error report, choices kept between runs, and
// named sources fetched into a cache of the test's own.

#include "Compressed.h"
#include "FetchFixtures.h"
#include "FormFixture.h"
#include "LocalServers.h"
#include "MessageBoxAnswers.h"
#include "MessageBoxProbe.h"
#include "RouteListDialogDriver.h"
#include "RouteListsTable.h"
#include "prefixes/ListFile.h"
#include "choice/OperatorPresets.h"
#include "RouteListJob.h"
#include "fetch/NamedSources.h"
#include "fetch/SourceFetch.h"
#include "sources/SourceDescription.h"

#include "platform/ApplicationSetup.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorReport.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QLocale>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quendrel::platform::RouteListChoices;

// A file that cannot be opened reads as the marker bytes "<unreadable>", not as empty. A
// comparison against expected text then fails and shows that marker, rather than showing an empty
// difference.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Stops the whole test program on a failed open or a short write. No case then goes on with a
// fixture that is missing or cut short.
void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// A script without its comment lines: what must match the command line's
// byte for byte.
QByteArray WithoutComments(const QByteArray &script) {
    QByteArray kept;
    // Each kept line gets one '\n' back. For "a\n#c\nb\n" the split gives a, #c, b and a final
    // empty piece, so the result is "a\nb\n\n". Both sides of a comparison gain the same trailing
    // line, so the two still match.
    for (const QByteArray &line : script.split('\n')) {
        if (!line.startsWith('#')) kept += line + '\n';
    }
    return kept;
}

// One command-line run as seen from outside. The status starts at -1, a value that a finished
// run's exit code replaces.
struct CliRun {
    int status = -1;
    QByteArray err;
};

// Runs the program whose path the QUENDREL_CLI macro gives. A run that does not finish within
// 120000 ms, two minutes, stops the whole test program, since the comparison after it would have
// no output to read.
CliRun RunCli(const QStringList &arguments) {
    QProcess cli;
    cli.start(QStringLiteral(QUENDREL_CLI), arguments);
    if (!cli.waitForFinished(120000)) qFatal("quendrel-cli did not finish");
    return {cli.exitCode(), cli.readAllStandardError()};
}

// Asks the prefixes command for its help and reports whether the help names --origin-as. Rows that
// read BGP tables are skipped when it does not. A run that fails or times out gives empty output,
// and so false.
bool CliReadsBgpTables() {
    QProcess cli;
    cli.start(QStringLiteral(QUENDREL_CLI), {QStringLiteral("prefixes"), QStringLiteral("--help")});
    cli.waitForFinished(60000);
    return cli.readAllStandardOutput().contains("--origin-as");
}

// What the data file or fetched source `entry` holds; a fetched one as its
// copy in the cache.
quendrel::prefixes::SourceKind KindOf(const QString &entry) {
    std::string path = QFile::encodeName(entry).toStdString();
    // A fetched source is judged by its copy in the cache. With no copy it counts as unrecognised,
    // so CliArguments passes none of the filters tied to a kind for it.
    if (quendrel::fetch::IsFetched(path)) {
        const auto cached = quendrel::CachedCopyOf(path);
        if (!cached) return quendrel::prefixes::SourceKind::Unrecognised;
        path = cached->path;
    }
    return quendrel::prefixes::DescribeSource(path).kind;
}

// The cache the dialog and the command line share in these tests.
quendrel::fetch::FetchCache Cache() { return quendrel::fetch::FetchCache(quendrel::fetch::FetchCache::DefaultFolder()); }

// Lays `bytes` in the cache as the copy of the named source `name`, fetched
// at `fetched` (Unix time) from where the publisher keeps it.
void LayCached(const std::string &name, const std::string &bytes, std::int64_t fetched) {
    const auto cache = Cache();
    cache.MakeFolder();
    // The URL the name resolves to keys both the data file and the record. The record holds the
    // name, the fetch time and the byte count, so the laid bytes look like an earlier download to
    // every reader of the cache.
    const std::string url = quendrel::fetch::ResolveSourceName(name, "", {}).url;
    WriteAll(QFile::decodeName(QByteArray::fromStdString(cache.DataPath(url))), QByteArray::fromStdString(bytes));
    cache.Record({url, name, fetched, "", "", bytes.size()});
}

// Removes the whole cache folder, so a case starts with no copies at all and lays only what it
// needs.
void ClearCache() { QDir(QString::fromStdString(Cache().Folder())).removeRecursively(); }

// Every file in the cache folder with its bytes.
QMap<QString, QByteArray> CacheContents() {
    QMap<QString, QByteArray> contents;
    const QDir folder(QString::fromStdString(Cache().Folder()));
    // Hidden entries count too. Two snapshots then differ when any file the cache keeps changes,
    // not only the downloaded copies.
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        contents[name] = ReadAll(folder.filePath(name));
    }
    return contents;
}

// The command line's arguments for the same choices.
QStringList CliArguments(const RouteListChoices &c, const QString &output) {
    // Every choice is given as the dialog would apply it. Each source and each exclusion is a
    // repeated option, and --offline and --since are given only when set.
    QStringList arguments{QStringLiteral("prefixes")};
    for (const QString &path : c.sources) arguments << QStringLiteral("--from") << path;
    if (c.offline) arguments << QStringLiteral("--offline");
    for (const QString &path : c.excludes) arguments << QStringLiteral("--exclude") << path;
    if (!c.since.isEmpty()) arguments << QStringLiteral("--since") << c.since;
    // The command line refuses a filter its data cannot use; the window's
    // fields stay filled whatever the data.
    const auto holds = [&c](std::initializer_list<quendrel::prefixes::SourceKind> kinds) {
        return std::any_of(c.sources.begin(), c.sources.end(), [&kinds](const QString &path) {
            return std::find(kinds.begin(), kinds.end(), KindOf(path)) != kinds.end();
        });
    };
    using quendrel::prefixes::SourceKind;
    // Countries and statuses are passed only when at least one source is RIR statistics. Origin
    // ASes are passed only when one source is of the three table kinds. The command line would
    // refuse a filter that no source can use, while the dialog keeps its fields filled.
    if (holds({SourceKind::RirStatistics})) {
        for (const QString &code : c.countries.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--country") << code;
        for (const QString &status : c.status.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--status") << status;
    }
    if (holds({SourceKind::MrtTable, SourceKind::Pfx2AsTable, SourceKind::PrefixAsTable})) {
        // Fields are split on blanks with empty parts skipped. So "4134 AS4809" becomes
        // --origin-as 4134 --origin-as AS4809, each token passed on as written.
        for (const QString &as : c.originAs.split(u' ', Qt::SkipEmptyParts)) arguments << QStringLiteral("--origin-as") << as;
    }
    // Family and form are always passed, even at their default values, so both sides build from
    // the same two values.
    arguments << QStringLiteral("--family") << c.family << QStringLiteral("--as") << c.form;
    if (c.form == QLatin1String("route")) {
        // A route gets --gateway even when the gateway is empty. That lets the command line give
        // its own refusal for the noGateway row. --routing-table is passed only when set, and
        // every other form gets --list instead.
        arguments << QStringLiteral("--gateway") << c.gateway;
        if (!c.routingTable.isEmpty()) arguments << QStringLiteral("--routing-table") << c.routingTable;
    } else {
        arguments << QStringLiteral("--list") << c.list;
    }
    if (!c.comment.isEmpty()) arguments << QStringLiteral("--comment") << c.comment;
    // The block list goes to output.blocks, the name the dialog's notice gives for its own. The
    // two block lists can then be compared file for file, and a later --since can start from
    // either.
    arguments << QStringLiteral("--save-blocks")
              << output + QStringLiteral(".blocks") << QStringLiteral("-o") << output;
    // A split is asked for only with a positive line count. Zero, the default, writes one script.
    if (c.splitLines > 0) arguments << QStringLiteral("--split") << QString::number(c.splitLines);
    return arguments;
}

// Answers the next file dialog: notes the folder it opened in, then picks
// `path`, or cancels when `path` is empty. Should the picker still be up
// after an answer, the answer is given again until that picker has closed.
class FileDialogAnswer {
public:
    // Polls every 10 ms. A picker runs its own event loop while the click that opened it is still
    // being handled, so this timer is what answers it. The click returns only once the picker has
    // closed.
    explicit FileDialogAnswer(QString path) : path_(std::move(path)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The first picker seen is the one answered, and its opening folder is noted before
            // any answer moves it. After that, only the same picker is answered again, and only
            // once it is still up after kTicksBetweenAnswers turns, about 250 ms. Any other picker
            // is left alone while the first one lives.
            if (answered_.isNull()) {
                answered_ = dialog;
                folder_ = dialog->directory().absolutePath();
            } else if (dialog != answered_ || ++ticksSinceAnswer_ < kTicksBetweenAnswers) {
                return;
            }
            ticksSinceAnswer_ = 0;
            // An empty path answers with a cancel, for tests that only want the folder the picker
            // opened in.
            if (path_.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed, as a user would: selectFile leaves the name out while
            // the name field has the focus and the folder is still loading.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                name->setText(path_);
            } else {
                dialog->selectFile(path_);
            }
            // Accepted by slot name, as the picker's own button would, so the picker checks the
            // typed name itself.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer_.start();
    }
    const QString &Folder() const { return folder_; }

private:
    // Counted in the timer's turns, not read from a clock.
    static constexpr int kTicksBetweenAnswers = 25;
    QString path_;
    QString folder_;
    // Turns null when the answered picker is destroyed. The next picker found is then treated as a
    // fresh one, and its folder is noted again.
    QPointer<QFileDialog> answered_;
    int ticksSinceAnswer_ = 0;
    // Declared last, so it is destroyed first. Its callback reaches the other members through
    // this, and cannot run once they are gone.
    QTimer timer_;
};

} // namespace

// RouteListChoices is a data column for QTest::addColumn and QFETCH, which hold their values in
// QVariant. This declaration is what lets the type be stored there.
Q_DECLARE_METATYPE(RouteListChoices)

class RouteListDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        quendrel::platform::PrepareApplication(*qApp);
        // Every fixture, output and cache path is built inside files_. A failure in initTestCase
        // stops the run before any test function.
        QVERIFY(files_.isValid());
        // Downloads go to a cache of the test's own, never the user's.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(File(QStringLiteral("cache"))));
        // Only the download test sets a source base, and it unsets the base again on the way out.
        // Starting without one keeps a value from the shell's environment out of every other case.
        qunsetenv("QUENDREL_SOURCE_BASE");
    }
    // Each test function gets a window opened for it and closed after it. Choices pass between
    // cases only through what the settings hold.
    void init() { QVERIFY(window_.Open()); }
    void cleanup() { window_.Close(); }

    void itemOpensTheDialogBuiltOnFirstUse();
    void choicesGiveTheCommandLinesFile_data();
    void choicesGiveTheCommandLinesFile();
    void cancellingOrClosingLeavesTheTarget_data();
    void cancellingOrClosingLeavesTheTarget();
    void refusalIsReportedAndKeepsTheTarget_data();
    void refusalIsReportedAndKeepsTheTarget();
    void shrinkRefusalOffersAWayForward_data();
    void shrinkRefusalOffersAWayForward();
    void rowsTellWhatEachFileHolds();
    void sameFileIsNotAddedTwiceAndPickersOpenBesideTheOutput();
    void pickersAreChineseWhateverTheLocale();
    void fieldsOfTheOtherFormAreDisabled();
    void listsWithoutATagGetTheirOwn();
    void choicesSurviveARestart();
    void splitScriptGivesTheCommandLinesParts();
    void damagedChoicesGiveTheirDefaults();
    void emptyListsAreSavedAsEmpty();
    void severalListsGiveTheCommandLinesScript();
    void listsTableOpensAndSavesWhatItHasNoColumnFor();
    void listsTableRefusalsNameTheRow();
    void scriptAndBlockListAreWrittenTogether();
    void listsTableNamesTheDataAnOperatorNeeds();
    void fetchedSourcesShowTheirDateInTheCache();
    void namedSourcesAreOfferedByWhatTheyAreAndKept();
    void downloadShowsItsProgressAndCancelKeepsTheCache();

private:
    QString File(const QString &name) const { return files_.filePath(name); }
    // Writes the fixture and returns its path, so a test can make a file and name it in one
    // expression.
    QString Lay(const QString &name, const QByteArray &bytes) const {
        WriteAll(File(name), bytes);
        return File(name);
    }
    QDialog *OpenDialog() { return OpenRouteListDialog(window_); }
    // Presses 生成 and waits until the build has ended, the box it shows
    // (if any) seen and closed.
    SeenMessageBox BuildAndWait(QDialog *dialog) {
        // Made before the click, so a box the build shows at once is already being watched for.
        MessageBoxProbe probe(60000);
        QTest::mouseClick(In<QPushButton>(dialog, "build"), Qt::LeftButton);
        // The wait's result is dropped. If no box shows within 60 s, Seen() reports shown as
        // false, and the caller's comparison fails on that.
        static_cast<void>(QTest::qWaitFor([&probe] { return probe.Seen().shown; }, 60000));
        return probe.Seen();
    }

    // One temporary folder serves the whole run. QTemporaryDir removes it, with its contents, when
    // the test object is destroyed.
    QTemporaryDir files_;
    FormFixture window_;
};

void RouteListDialogTest::itemOpensTheDialogBuiltOnFirstUse() {
    auto *item = window_.Find<QAction>("N5");
    QVERIFY(item);
    const auto items = window_.Find<QMenu>("PopupMenu1")->actions();
    // N5 must sit directly after N4 in PopupMenu1.
    QCOMPARE(items.indexOf(item), items.indexOf(window_.Find<QAction>("N4")) + 1);
    QCOMPARE(item->text(), QStringLiteral("当前路由表…"));
    // This is checked before the first open, so the dialog must not exist until the item is used.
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
    // Opening after a close hands back the very same object. Close hides the dialog and keeps it,
    // rather than building a new one.
    QCOMPARE(OpenDialog(), dialog);
}

void RouteListDialogTest::choicesGiveTheCommandLinesFile_data() {
    QTest::addColumn<RouteListChoices>("choices");
    QTest::addColumn<QStringList>("notice"); // the lines after the one that names the file
    QTest::addColumn<bool>("table");
    QTest::addColumn<QString>("defaultName"); // the file beside the program when no output is chosen

    RouteListChoices rir;
    rir.sources = {QStringLiteral(QUENDREL_FIXTURES "/delegated-test-20261211.txt")};
    rir.excludes = {Lay(QStringLiteral("exclude.txt"), "1.0.8.0/22\n")};
    rir.countries = QStringLiteral("CN");
    rir.family = QStringLiteral("all");
    rir.form = QStringLiteral("route");
    rir.gateway = QStringLiteral("pppoe-out1");
    rir.routingTable = QStringLiteral("cn");
    rir.output = QString(); // a file of its own beside the program, never the stored script's cnc.rsc
    // With no output set, the target is the default name beside the program. For these choices
    // that name carries the routing table cn and the gateway pppoe-out1.
    QTest::newRow("RIR statistics to routes in a table, beside the program")
        << rir << QStringList() << false << QStringLiteral("routes-cn-pppoe-out1.rsc");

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
        << true << QString();

    // The router holds eleven /24s, loaded by the command line's full
    // script; the new data adds 10.0.1.0/24, which joins 10.0.0.0/24 into a
    // /23: one block added, one removed, within the shrink guard's 10 %.
    QByteArray held;
    // third takes 0, 2, …, 20, eleven values. No two of these /24s are adjacent, so none of them
    // merge.
    for (int third = 0; third <= 20; third += 2) held += QStringLiteral("10.0.%1.0/24\n").arg(third).toLatin1();
    RouteListChoices delta;
    delta.sources = {Lay(QStringLiteral("new.txt"), held + "10.0.1.0/24\n")};
    delta.form = QStringLiteral("address-list");
    delta.list = QStringLiteral("cn");
    delta.comment = QStringLiteral("cn-list");
    // Copied before since and output are set, so loaded differs from delta only in its source
    // file.
    RouteListChoices loaded = delta;
    loaded.sources = {Lay(QStringLiteral("old.txt"), held)};
    // The full script comes from the command line, not the dialog. The delta row thus starts from
    // blocks the dialog never wrote, and loaded.rsc.blocks becomes its since.
    const CliRun first = RunCli(CliArguments(loaded, File(QStringLiteral("loaded.rsc"))));
    if (first.status != 0) qFatal("the command line made no full script: %s", first.err.constData());
    delta.since = File(QStringLiteral("loaded.rsc.blocks"));
    delta.output = File(QStringLiteral("delta.rsc"));
    QTest::newRow("a delta from the blocks the router holds")
        << delta << QStringList{QStringLiteral("IPv4: 增加 1 个地址块, 删除 1 个地址块")} << false << QString();

    // Nothing is fetched: the copy in the cache is read as it is.
    ClearCache();
    LayCached("stats:apnic", quendrel::fetch_test::RirStatistics(), 1765526400);
    RouteListChoices offline;
    offline.sources = {QStringLiteral("stats:apnic")};
    // Offline, the build reads the laid copy and makes no request. CliArguments passes --offline
    // too, so the command line reads the same copy.
    offline.offline = true;
    offline.form = QStringLiteral("address-list");
    offline.list = QStringLiteral("cn");
    offline.output = File(QStringLiteral("offline.rsc"));
    QTest::newRow("a named source from the cache, offline")
        << offline << QStringList{QStringLiteral("IPv4: 2 个地址块, 768 个地址")} << false << QString();
}

void RouteListDialogTest::choicesGiveTheCommandLinesFile() {
    QFETCH(RouteListChoices, choices);
    QFETCH(QStringList, notice);
    QFETCH(bool, table);
    QFETCH(QString, defaultName);
    // Decided per row, since only the BGP-table row needs the command line's --origin-as.
    if (table && !CliReadsBgpTables()) QSKIP("quendrel-cli reads no BGP tables yet (no --origin-as)");

    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString target = choices.output.isEmpty() ? programFolder.filePath(defaultName) : choices.output;
    // Removed first, so a file left from an earlier row or run cannot pass for this build's
    // output.
    QFile::remove(target);
    // The stored route script's file, which a built list must never replace.
    const QString storedScript = programFolder.filePath(QStringLiteral("cnc.rsc"));
    WriteAll(storedScript, "the stored route script\r\n");
    // The choices reach the dialog through the saved settings, and the dialog opened next shows
    // them.
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    // The note mentions 增量 exactly when a since file is set, whatever else the choices hold.
    QCOMPARE(In<QLabel>(dialog, "sinceNote")->text().contains(QStringLiteral("增量")), !choices.since.isEmpty());

    const SeenMessageBox seen = BuildAndWait(dialog);
    QStringList lines = seen.text.split(u'\n');
    // The notice's first two lines name the script and its block list. The row's notice column
    // holds the lines after them, and an empty column skips that check.
    QCOMPARE(lines.takeFirst(), QStringLiteral("生成成功!已生成于 ") + target);
    QCOMPARE(lines.takeFirst(), QStringLiteral("地址块列表: ") + target + QStringLiteral(".blocks"));
    if (!notice.isEmpty()) QCOMPARE(lines, notice);
    // The whole box is compared: its text, its caption 系统提示, its single OK button and no icon.
    QCOMPARE(seen, OkBox(seen.text, QStringLiteral("系统提示"), QMessageBox::NoIcon));

    const QString expected = File(QStringLiteral("expected.rsc"));
    // The command line writes expected.rsc and its block list again for each row, over the
    // previous row's files.
    const CliRun cli = RunCli(CliArguments(choices, expected));
    QVERIFY2(cli.status == 0, cli.err.constData());
    const QByteArray written = ReadAll(target);
    // The script must contain the :global qd line, so an empty or foreign output on both sides
    // cannot match.
    QVERIFY(written.contains("\n:global qd"));
    QCOMPARE(WithoutComments(written), WithoutComments(ReadAll(expected)));
    // The next delta starts from the same blocks either way.
    QCOMPARE(ReadAll(target + QStringLiteral(".blocks")), ReadAll(expected + QStringLiteral(".blocks")));
    QCOMPARE(ReadAll(storedScript), QByteArray("the stored route script\r\n"));
    QVERIFY(!QFile::exists(storedScript + QStringLiteral(".blocks")));
    // Removed so that the next row, and a later run, find the default target absent.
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
    // Mode 0600, so only the test's user may open the FIFO.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Opened for both reading and writing, the open returns at once with no reader yet present.
    // While this descriptor stays open, the build's reads wait for more data instead of seeing end
    // of file.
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

    // One whole line is in the FIFO before the build starts. The build reads it and then waits for
    // the rest.
    QCOMPARE(::write(writer, "10.0.0.0/24\n", 12), ssize_t{12});
    auto *build = In<QPushButton>(dialog, "build");
    QTest::mouseClick(build, Qt::LeftButton);
    // While the build runs, build is disabled and cancel is enabled, so the two can never run
    // together.
    QVERIFY(!build->isEnabled());
    QVERIFY(In<QPushButton>(dialog, "cancel")->isEnabled());
    // The build waits at the FIFO, yet the event loop runs: the progress bar
    // turns to its busy look, as for any source of unknown size.
    QTRY_COMPARE(In<QProgressBar>(dialog, "progress")->maximum(), 0);

    // Any box shown from here on is caught. None may appear for a build that was cancelled or
    // whose dialog was closed.
    MessageBoxProbe quiet(300);
    QTest::mouseClick(In<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);
    // Cancel keeps the dialog up. Close hides it while the build is still waiting at the FIFO.
    QCOMPARE(dialog->isVisible(), button == QLatin1String("cancel"));
    // The second line and closing the writer let the build read to end of file and finish. A
    // stopped build that still wrote anything would show here.
    QCOMPARE(::write(writer, "10.0.1.0/24\n", 12), ssize_t{12});
    ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(build->isEnabled(), 30000);
    // The extra 400 ms lets a box that comes late show up before the probe is read.
    QTest::qWait(400);
    QVERIFY(!quiet.Seen().shown);
    QCOMPARE(ReadAll(target), QByteArray("the list the router has now\r\n"));
    // The folder holds list.rsc alone: no block list, no part file and no temporary file is left
    // beside it.
    QCOMPARE(QDir(targetFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.rsc")});
}

void RouteListDialogTest::refusalIsReportedAndKeepsTheTarget_data() {
    QTest::addColumn<RouteListChoices>("choices");
    QTest::addColumn<QString>("message"); // in the window's words
    QTest::addColumn<bool>("cliRefuses"); // the command line refuses the same choices

    RouteListChoices badLine;
    badLine.sources = {Lay(QStringLiteral("host-bits.txt"), "10.0.0.0/24\n1.2.3.4/24\n")};
    badLine.form = QStringLiteral("address-list");
    badLine.list = QStringLiteral("cn");
    QTest::newRow("a line of the data, named with its file and line")
        << badLine
        << QStringLiteral("数据文件 “%1” 第 2 行不能使用: “1.2.3.4/24” 的主机位不全为零 (地址不是这个前缀长度的网络地址)")
               .arg(badLine.sources[0])
        << true;

    RouteListChoices noCountry;
    noCountry.sources = {QStringLiteral(QUENDREL_FIXTURES "/delegated-test-20261211.txt")};
    // Statistics with no country are refused instead of giving every country. The command line
    // gets no --country here either.
    noCountry.countries = QString();
    noCountry.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("statistics without a country")
        << noCountry
        << QStringLiteral("数据文件 “%1” 是 RIR 统计数据, 请在“国家”中填写要选取的国家 (如 CN)").arg(noCountry.sources[0])
        << true;

    RouteListChoices missing;
    missing.sources = {File(QStringLiteral("no-such-file.txt"))};
    missing.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("a data file that is gone")
        << missing
        << QStringLiteral("无法读取数据文件 “%1”: 文件或文件夹不存在").arg(missing.sources[0]) << true;

    RouteListChoices badRecord;
    // The expected message names record 1 starting at byte 0, refused because no peer index table
    // comes before it.
    badRecord.sources = {Lay(QStringLiteral("rib.mrt"), QByteArray("\0\0\0\0\0\x0d\0\x02\0\0\0\x04\0\0\0\0", 16))};
    badRecord.originAs = QStringLiteral("4134");
    badRecord.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("a record of a BGP table, named with its file, record and byte")
        << badRecord
        << QStringLiteral("数据文件 “%1” 第 1 条记录 (自第 0 字节起) 不能使用: RIB 记录出现在任何对等体表 "
                          "(PEER_INDEX_TABLE) 之前")
               .arg(badRecord.sources[0])
        << true;

    RouteListChoices cutLine;
    cutLine.sources = {Lay(QStringLiteral("cut.txt"), "10.0.0.0/24\n10.0.1.0/2")};
    cutLine.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("a last line without its line end")
        << cutLine
        << QStringLiteral("数据文件 “%1” 第 2 行不能使用: 数据在这一行中间结束, 没有行尾: 文件可能不完整 (下载没有完成?); "
                          "手写的文件在最后一行之后也需要换行 (按回车再保存)")
               .arg(cutLine.sources[0])
        << true;

    const std::string gzip = quendrel::compressed::Gzip("10.0.0.0/24\n");
    RouteListChoices cutGzip;
    // A gzip member ends with an eight-byte trailer. Dropping the last six bytes cuts it short,
    // and this must be reported as a cut stream, not read as a shorter file.
    cutGzip.sources = {Lay(QStringLiteral("cut.txt.gz"), QByteArray::fromStdString(gzip.substr(0, gzip.size() - 6)))};
    cutGzip.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("a gzip stream cut short")
        << cutGzip
        << QStringLiteral("无法读取数据文件 “%1”: gzip 数据在结束标记之前中断: 文件不完整 (下载或复制被中断?)")
               .arg(cutGzip.sources[0])
        << true;

    RouteListChoices counts;
    // The header of the fixture's statistics counts three records while the file holds two, as the
    // expected message states.
    counts.sources = {Lay(QStringLiteral("short-stats.txt"), QByteArray::fromStdString(quendrel::fetch_test::RirStatisticsShort()))};
    counts.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("statistics whose counts disagree")
        << counts
        << QStringLiteral("数据文件 “%1” 不能使用: 文件不完整或已损坏: 版本行说有 3 条记录, 文件中有 2 条").arg(counts.sources[0])
        << true;

    RouteListChoices rirField;
    rirField.sources = {Lay(QStringLiteral("bad-country.txt"), "2|apnic|20261211|1|19830613|20261210|+1000\n"
                                                               "apnic|中国|ipv4|1.0.1.0|256|20110414|allocated\n")};
    rirField.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("a field of statistics, its text shown as written")
        << rirField
        << QStringLiteral("数据文件 “%1” 第 2 行不能使用: “中国” 不是国家代码 (两个大写字母, 或为空)").arg(rirField.sources[0])
        << true;

    RouteListChoices sinceGone;
    sinceGone.sources = {Lay(QStringLiteral("whole.txt"), "10.0.0.0/24\n")};
    sinceGone.gateway = QStringLiteral("pppoe-out1");
    // since names a file that does not exist. It is reported like a data file that is gone.
    sinceGone.since = File(QStringLiteral("gone.rsc.blocks"));
    QTest::newRow("previous blocks that are gone")
        << sinceGone << QStringLiteral("数据文件 “%1” 不能使用: 文件或文件夹不存在").arg(sinceGone.since) << true;

    RouteListChoices nothing;
    // The data holds only IPv4 while the family is ipv6, so nothing is selected and no empty
    // script is written.
    nothing.sources = {Lay(QStringLiteral("v4-only.txt"), "10.0.0.0/8\n")};
    nothing.family = QStringLiteral("ipv6");
    nothing.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("nothing matched")
        << nothing
        << QStringLiteral("数据文件和选择没有选出任何地址块; 空的脚本导入后会删除路由器上这张列表的全部条目, 所以不生成")
        << true;

    RouteListChoices ownBlocks;
    ownBlocks.sources = {Lay(QStringLiteral("plain.txt"), "10.0.0.0/24\n")};
    ownBlocks.gateway = QStringLiteral("pppoe-out1");
    // The refusal test sets output to kept.rsc, whose block list would be kept.rsc.blocks, this
    // very since. The row's false flag leaves the command line out of it.
    ownBlocks.since = File(QStringLiteral("kept.rsc.blocks"));
    QTest::newRow("previous blocks where this run saves its own")
        << ownBlocks
        << QStringLiteral("上次数据 “%1” 正是这次要保存地址块列表的文件, 而路由器在导入脚本之前一直保有其中的地址块; "
                          "请给脚本另选一个输出文件")
               .arg(ownBlocks.since)
        << false;

    RouteListChoices noGateway;
    // The source is valid, but the form left at its default builds routes, as the message shows.
    // With CliArguments' empty --gateway, the command line refuses too.
    noGateway.sources = badLine.sources;
    QTest::newRow("a route without a gateway") << noGateway << QStringLiteral("网关: 路由需要网关") << true;

    RouteListChoices notDownloaded;
    // ris:rrc07 is laid in the cache by no test, so offline there is no copy to read.
    notDownloaded.sources = {QStringLiteral("ris:rrc07")};
    notDownloaded.offline = true;
    notDownloaded.originAs = QStringLiteral("4134");
    notDownloaded.gateway = QStringLiteral("pppoe-out1");
    QTest::newRow("offline, a named source never downloaded")
        << notDownloaded
        << QStringLiteral("“RIPE RIS rrc07 路由表” (ris:rrc07) 还没有下载过, 离线时不能使用; 请取消勾选“离线”, 让它先下载一次")
        << true;
}

void RouteListDialogTest::refusalIsReportedAndKeepsTheTarget() {
    QFETCH(RouteListChoices, choices);
    QFETCH(QString, message);
    QFETCH(bool, cliRefuses);
    const QString target = File(QStringLiteral("kept.rsc"));
    // The target holds known bytes, which a refusal must leave as they are.
    WriteAll(target, "kept\r\n");
    choices.output = target;
    if (cliRefuses) {
        // The command line is checked first on the same choices, with the same target, so both
        // sides are shown to refuse one input.
        const CliRun cli = RunCli(CliArguments(choices, target));
        QVERIFY(cli.status != 0);
        QVERIFY2(!cli.err.contains("数据") && !cli.err.contains("网关"), "the command line stays English");
    }

    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    // One critical box, titled with the application's title, whose text is the row's message
    // passed through WithFullStop.
    QCOMPARE(BuildAndWait(dialog), OkBox(quendrel::platform::WithFullStop(message),
                                         quendrel::platform::ApplicationTitle(), QMessageBox::Critical));
    QCOMPARE(ReadAll(target), QByteArray("kept\r\n"));
    // No block list appears either, so a refusal writes no file at all.
    QVERIFY(!QFile::exists(target + QStringLiteral(".blocks")));
    // The dialog stays open with build enabled, ready for another try.
    QVERIFY(In<QPushButton>(dialog, "build")->isEnabled());
    QVERIFY(dialog->isVisible());
}

void RouteListDialogTest::shrinkRefusalOffersAWayForward_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("notice"); // the notice's line for IPv4 once written; empty: nothing written
    // allowOnce writes the delta anyway, with the other ten /24s removed and none added. buildFull
    // writes the full script, one /24 of 256 addresses. keepRefusal writes nothing, so no second
    // box follows.
    QTest::newRow("allowed this once: the delta") << QStringLiteral("allowOnce")
                                                  << QStringLiteral("IPv4: 增加 0 个地址块, 删除 10 个地址块");
    QTest::newRow("the full script instead") << QStringLiteral("buildFull")
                                             << QStringLiteral("IPv4: 1 个地址块, 256 个地址");
    QTest::newRow("cancelled: nothing written") << QStringLiteral("keepRefusal") << QString();
}

void RouteListDialogTest::shrinkRefusalOffersAWayForward() {
    QFETCH(QString, button);
    QFETCH(QString, notice);
    // The router holds eleven /24s; the new data keeps one: ten of eleven
    // blocks would go, past the guard's 10 %.
    QByteArray held;
    // third takes 0, 2, …, 20: eleven non-adjacent /24s, 11 × 256 = 2816 addresses.
    for (int third = 0; third <= 20; third += 2) held += QStringLiteral("10.0.%1.0/24\n").arg(third).toLatin1();
    RouteListChoices loaded;
    loaded.sources = {Lay(QStringLiteral("held.txt"), held)};
    loaded.form = QStringLiteral("address-list");
    loaded.list = QStringLiteral("cn");
    // The command line's full script gives held.rsc.blocks, the since of the shrunk run.
    const CliRun first = RunCli(CliArguments(loaded, File(QStringLiteral("held.rsc"))));
    QVERIFY2(first.status == 0, first.err.constData());

    RouteListChoices shrunk = loaded;
    shrunk.sources = {Lay(QStringLiteral("shrunk.txt"), "10.0.0.0/24\n")};
    shrunk.since = File(QStringLiteral("held.rsc.blocks"));
    shrunk.output = File(QStringLiteral("shrunk.rsc"));
    // Removed so the existence checks below reflect this build alone.
    QFile::remove(shrunk.output);
    QVERIFY(quendrel::platform::WriteRouteListChoices(shrunk));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);

    // Answers each box with the row's button, by object name, and keeps each box's text. The
    // refusal comes first, then the notice, when a script is written.
    MessageBoxAnswers answers(button);
    QTest::mouseClick(In<QPushButton>(dialog, "build"), Qt::LeftButton);
    // Two texts are expected when something is written, one when the refusal is kept.
    QTRY_VERIFY_WITH_TIMEOUT(answers.Texts().size() == (notice.isEmpty() ? 1 : 2), 60000);
    // The share is exact, cut to one decimal: 2560 of 2816 addresses is
    // 90.9 %, not 91.0 %.
    QVERIFY2(answers.Texts()[0].startsWith(QStringLiteral("增量脚本会撤下路由器现有的 IPv4 列表 2816 个地址中的 2560 个 "
                                                          "(90.9 %), 超过允许的 10 %")),
             qPrintable(answers.Texts()[0]));
    if (notice.isEmpty()) {
        // The wait gives a later box time to show. The count must still be one, and no script may
        // exist.
        QTest::qWait(400);
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY(!QFile::exists(shrunk.output));
    } else {
        QVERIFY2(answers.Texts()[1].split(u'\n').contains(notice), qPrintable(answers.Texts()[1]));
        // Both ways through write the block list beside the output, like any finished build.
        QVERIFY(QFile::exists(shrunk.output + QStringLiteral(".blocks")));
    }
    // The way through was for this run alone.
    QCOMPARE(quendrel::platform::ReadRouteListChoices(), shrunk);
    // Whatever the answer, build is enabled again once the run has ended.
    QTRY_VERIFY(In<QPushButton>(dialog, "build")->isEnabled());
}

void RouteListDialogTest::rowsTellWhatEachFileHolds() {
    using quendrel::compressed::Bzip2;
    using quendrel::compressed::Gzip;
    // An MRT header of BGP4MP (16) update messages, 2025-12-12 08:00 UTC.
    QByteArray updates("\x69\x3b\xcb\x80\x00\x10\x00\x04\x00\x00\x00\x00", 12);
    // A header and one record, gzipped. The row gives the registry and the serial from the header
    // line.
    const std::string statistics = "2|apnic|20261211|1|19830613|20261210|+1000\n"
                                   "apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\n";
    RouteListChoices choices;
    // The same update bytes are flagged whether plain or in bzip2, since update messages are not a
    // table, whatever the compression.
    choices.sources = {Lay(QStringLiteral("stats.gz"), QByteArray::fromStdString(Gzip(statistics))),
                       Lay(QStringLiteral("updates.bz2"), QByteArray::fromStdString(Bzip2(updates.toStdString()))),
                       Lay(QStringLiteral("updates.mrt"), updates),
                       Lay(QStringLiteral("prefixes.txt"), "10.0.0.0/8\n")};
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    auto *rows = In<QListWidget>(dialog, "sources");
    QCOMPARE(rows->count(), 4);
    const struct {
        const char *text;
        bool flagged;
    } expected[] = {
        {"stats.gz  —  gzip 压缩的 RIR 统计 apnic, 序列号 20261211", false},
        {"updates.bz2  —  bzip2 压缩的 BGP 更新报文 (MRT), 2025-12-12 08:00 UTC: 不是路由表, 不能使用", true},
        {"updates.mrt  —  BGP 更新报文 (MRT), 2025-12-12 08:00 UTC: 不是路由表, 不能使用", true},
        {"prefixes.txt  —  前缀列表", false},
    };
    // Rows keep the order of the sources. A flagged row carries an icon and an unflagged one
    // carries none.
    for (int row = 0; row < rows->count(); ++row) {
        QCOMPARE(rows->item(row)->text(), QString::fromUtf8(expected[row].text));
        QCOMPARE(!rows->item(row)->icon().isNull(), expected[row].flagged);
    }
}

// The pickers are Qt's own, in Chinese whatever the locale the test runs
// in: its labels, a folder's kind, and dates as Chinese writes them.
void RouteListDialogTest::pickersAreChineseWhateverTheLocale() {
    // pick/sub gives the picker a folder whose kind and date can be read.
    QVERIFY(QDir(files_.path()).mkpath(QStringLiteral("pick/sub")));
    RouteListChoices choices;
    // The output lies in pick, so the picker opens there and lists sub.
    choices.output = File(QStringLiteral("pick/out.rsc"));
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QString kind;
    QString date;
    QString chineseDate;
    QString lookIn;
    bool qtOwn = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (picker == nullptr) return;
        QAbstractProxyModel *proxy = picker->proxyModel();
        auto *files = proxy != nullptr ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        // Without a QFileSystemModel behind its proxy, the picker is rejected at once so the click
        // returns. qtOwn then stays false and the check below fails.
        if (files == nullptr) {
            picker->reject();
            return;
        }
        const QModelIndex sub = files->index(File(QStringLiteral("pick/sub")));
        // In QFileSystemModel, column 2 holds the kind and column 3 the date modified. Both are
        // read through the proxy, as the view shows them.
        kind = proxy->data(proxy->mapFromSource(sub.siblingAtColumn(2))).toString();
        if (kind.isEmpty()) return; // the folder is still being read
        date = proxy->data(proxy->mapFromSource(sub.siblingAtColumn(3))).toString();
        // The expected date is the folder's own modification time in the Chinese short format. The
        // check thus holds whatever locale the test runs in.
        chineseDate = QLocale(QLocale::Chinese, QLocale::China).toString(files->lastModified(sub), QLocale::ShortFormat);
        qtOwn = picker->testOption(QFileDialog::DontUseNativeDialog);
        if (auto *label = picker->findChild<QLabel *>(QStringLiteral("lookInLabel"))) lookIn = label->text();
        picker->reject();
    });
    timer.start();
    // The click returns only after the timer's callback has read the picker and rejected it.
    QTest::mouseClick(In<QPushButton>(dialog, "chooseSince"), Qt::LeftButton);
    timer.stop();
    QVERIFY(qtOwn);
    QCOMPARE(kind, QStringLiteral("文件夹"));
    QCOMPARE(date, chineseDate);
    // The label must equal Qt's own string as translated, and must differ from the English source.
    // So a translation of Qt's strings is in force.
    QCOMPARE(lookIn, QFileDialog::tr("Look in:"));
    QVERIFY2(lookIn != QStringLiteral("Look in:"), qPrintable(lookIn));
}

void RouteListDialogTest::sameFileIsNotAddedTwiceAndPickersOpenBesideTheOutput() {
    QDir(files_.path()).mkpath(QStringLiteral("out"));
    const QString source = Lay(QStringLiteral("twice.txt"), "10.0.0.0/8\n");
    RouteListChoices choices;
    choices.sources = {source};
    choices.form = QStringLiteral("address-list");
    choices.list = QStringLiteral("cn");
    choices.output = File(QStringLiteral("out/list.rsc"));
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);

    // The same file by another spelling, to either list.
    for (const char *add : {"addSource", "addExclude"}) {
        // /./ spells twice.txt another way, and the dialog must still see it as the same file.
        // Each FileDialogAnswer lives for one pass of the loop only.
        FileDialogAnswer pick(files_.path() + QStringLiteral("/./twice.txt"));
        MessageBoxProbe notice;
        QTest::mouseClick(In<QPushButton>(dialog, add), Qt::LeftButton);
        QTRY_VERIFY(notice.Seen().shown);
        QVERIFY2(notice.Seen().text.contains(QStringLiteral("没有再次添加")), qPrintable(notice.Seen().text));
    }
    QCOMPARE(In<QListWidget>(dialog, "sources")->count(), 1);
    // A file already among the sources is not taken as an exclusion either.
    QCOMPARE(In<QListWidget>(dialog, "excludes")->count(), 0);

    // An empty answer cancels the since picker. Only the folder it opened in is checked: the
    // output's folder, out.
    FileDialogAnswer since{QString()};
    QTest::mouseClick(In<QPushButton>(dialog, "chooseSince"), Qt::LeftButton);
    QCOMPARE(since.Folder(), File(QStringLiteral("out")));
    QVERIFY(In<QLineEdit>(dialog, "since")->text().isEmpty());
}

void RouteListDialogTest::listsWithoutATagGetTheirOwn() {
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    In<QRadioButton>(dialog, "formRoute")->setChecked(true);
    // An empty comment lets the placeholder show the tag that would be used.
    In<QLineEdit>(dialog, "comment")->clear();
    In<QLineEdit>(dialog, "routingTable")->setText(QStringLiteral("via-ct"));
    In<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("192.0.2.1"));
    // Read back after each change, so the placeholder must follow the routing table and gateway as
    // they are typed.
    const QString telecom = In<QLineEdit>(dialog, "comment")->placeholderText();
    In<QLineEdit>(dialog, "routingTable")->setText(QStringLiteral("via-cu"));
    In<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("192.0.2.2"));
    const QString unicom = In<QLineEdit>(dialog, "comment")->placeholderText();
    // Two lists down two tables never share a tag, so neither script
    // removes the other's routes; the field shows the tag in use.
    QVERIFY2(telecom.contains(QStringLiteral("via-ct")) && unicom.contains(QStringLiteral("via-cu")),
             qPrintable(telecom + QStringLiteral(" / ") + unicom));
    QVERIFY(telecom != unicom);
}

void RouteListDialogTest::fieldsOfTheOtherFormAreDisabled() {
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    const char *routeOnly[] = {"gateway", "routingTable", "gatewayLabel", "routingTableLabel"};
    const char *listOnly[] = {"list", "listLabel"};
    // Both forms are tried, checking each control's state once the radio button has switched.
    for (const bool route : {false, true}) {
        In<QRadioButton>(dialog, route ? "formRoute" : "formAddressList")->setChecked(true);
        for (const char *name : routeOnly) QCOMPARE(In<QWidget>(dialog, name)->isEnabled(), route);
        for (const char *name : listOnly) QCOMPARE(In<QWidget>(dialog, name)->isEnabled(), !route);
        // Nor does the default output name the stored route script's file.
        QVERIFY(!In<QLineEdit>(dialog, "output")->placeholderText().contains(QStringLiteral("cnc.rsc")));
    }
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
    QVERIFY2(In<QListWidget>(dialog, "sources")->item(0)->text().contains(QStringLiteral("前缀列表")),
             "a row shows its file's kind");

    In<QLineEdit>(dialog, "since")->setText(File(QStringLiteral("old.txt")));
    In<QLineEdit>(dialog, "countries")->setText(QStringLiteral("CN HK"));
    In<QLineEdit>(dialog, "originAs")->setText(QStringLiteral("4134 4809"));
    // Status is saved as the names of the checked boxes. allocated, left checked, comes first,
    // then reserved.
    In<QCheckBox>(dialog, "statusAssigned")->setChecked(false);
    In<QCheckBox>(dialog, "statusReserved")->setChecked(true);
    auto *family = In<QComboBox>(dialog, "family");
    family->setCurrentIndex(family->findData(QStringLiteral("all")));
    In<QRadioButton>(dialog, "formAddressList")->setChecked(true);
    // The route fields are filled while the form is address list, and they are saved all the same.
    // The Chinese table and list names must come back unchanged.
    In<QLineEdit>(dialog, "gateway")->setText(QStringLiteral("10.1.1.1"));
    In<QLineEdit>(dialog, "routingTable")->setText(QStringLiteral("电信"));
    In<QLineEdit>(dialog, "list")->setText(QStringLiteral("中国"));
    In<QLineEdit>(dialog, "comment")->setText(QStringLiteral("cn list"));
    In<QLineEdit>(dialog, "output")->setText(File(QStringLiteral("out.rsc")));
    // The line count is disabled until split is checked.
    QVERIFY(!In<QSpinBox>(dialog, "splitLines")->isEnabled());
    In<QCheckBox>(dialog, "split")->setChecked(true);
    QVERIFY(In<QSpinBox>(dialog, "splitLines")->isEnabled());
    In<QSpinBox>(dialog, "splitLines")->setValue(250);
    // Escape closes the dialog and the choices are saved, as the read after Reopen shows.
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
    expected.splitLines = 250;
    // Reopen starts the window anew, so what follows comes from the settings alone.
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

// Parts of at most N lines, named after the output file, the same as the
// command line's --split; the notice gives the imports in their order.
void RouteListDialogTest::splitScriptGivesTheCommandLinesParts() {
    QByteArray data;
    // third takes 0, 2, …, 198: a hundred non-adjacent /24s, far more lines than one part of four
    // lines can hold.
    for (int third = 0; third < 200; third += 2) data += QStringLiteral("10.0.%1.0/24\n").arg(third).toLatin1();
    RouteListChoices choices;
    choices.sources = {Lay(QStringLiteral("split.txt"), data)};
    choices.form = QStringLiteral("route");
    choices.gateway = QStringLiteral("10.0.0.1");
    choices.output = File(QStringLiteral("split.rsc"));
    choices.splitLines = 4;
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QVERIFY(In<QCheckBox>(dialog, "split")->isChecked());
    const SeenMessageBox seen = BuildAndWait(dialog);
    const QString expected = File(QStringLiteral("split-cli.rsc"));
    // Given the output split-cli.rsc, the command line names its parts split-cli.part1.rsc and
    // onwards, the same pattern as the dialog's.
    const CliRun cli = RunCli(CliArguments(choices, expected));
    QVERIFY2(cli.status == 0, cli.err.constData());
    QByteArray parts, cliParts;
    int count = 0;
    // Parts are counted up from 1 until the first number with no file. Each part has at most four
    // line ends, and each must appear in an import line of the notice.
    for (int part = 1; QFile::exists(File(QStringLiteral("split.part%1.rsc").arg(part))); ++part) {
        const QByteArray text = ReadAll(File(QStringLiteral("split.part%1.rsc").arg(part)));
        QVERIFY(text.count('\n') <= 4);
        parts += text;
        QVERIFY2(seen.text.contains(QStringLiteral("/import file-name=split.part%1.rsc").arg(part)), qPrintable(seen.text));
        count = part;
    }
    for (int part = 1; QFile::exists(File(QStringLiteral("split-cli.part%1.rsc").arg(part))); ++part) {
        cliParts += ReadAll(File(QStringLiteral("split-cli.part%1.rsc").arg(part)));
    }
    QVERIFY(count > 1);
    QVERIFY(seen.text.contains(QStringLiteral("分成 %1 个文件").arg(count)));
    QVERIFY(!QFile::exists(File(QStringLiteral("split.part%1.rsc").arg(count + 1))));
    // Joined in order, the parts must equal the command line's parts joined, comment lines aside.
    QCOMPARE(WithoutComments(parts), WithoutComments(cliParts));
    // The block list is one file for the whole output, named after split.rsc and not after a part.
    QCOMPARE(ReadAll(File(QStringLiteral("split.rsc.blocks"))), ReadAll(expected + QStringLiteral(".blocks")));
}

void RouteListDialogTest::damagedChoicesGiveTheirDefaults() {
    // The settings file sits under the fixture's own settings folder, not the user's.
    const QString file = window_.SettingsFolder() + QStringLiteral("/Talmira/Quendrel.ini");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // Every key but list holds a value outside what that key takes, down to a three-letter country
    // code and a gateway with a comma.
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
    // Bad values fall back one at a time: the read equals default choices with list set to
    // telecom, rather than a refusal of the whole section.
    QCOMPARE(quendrel::platform::ReadRouteListChoices(), expected);
}

void RouteListDialogTest::emptyListsAreSavedAsEmpty() {
    RouteListChoices choices;
    choices.sources = {File(QStringLiteral("a.txt"))};
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    const QByteArray saved = ReadAll(window_.SettingsFolder() + QStringLiteral("/Talmira/Quendrel.ini"));
    // QSettings writes an invalid QVariant as @Invalid(). An empty list must instead be stored as
    // an empty value and read back as empty.
    QVERIFY2(saved.contains("\nexcludes=\n") && !saved.contains("@Invalid"), saved.constData());
    QCOMPARE(quendrel::platform::ReadRouteListChoices(), choices);
}

// The table of lists builds the script `prefixes --lists` makes of the same
// file, its block list beside it.
void RouteListDialogTest::severalListsGiveTheCommandLinesScript() {
    // telecom takes AS 4134 and 4809 as routes. rest takes all three ASes, except what telecom
    // took, as the address list cn.
    const QByteArray lists = "[telecom]\norigin-as = 4134, 4809\nform = route\ngateway = 192.0.2.1\n\n"
                             "[rest]\norigin-as = 4134, 4809, 4837\nexcept = telecom\nform = address-list\n"
                             "address-list = cn\n";
    RouteListChoices choices;
    choices.sources = {Lay(QStringLiteral("lists-pfx2as.txt"),
                           "1.0.0.0\t24\t4134\n1.0.1.0\t24\t4809\n1.0.2.0\t23\t4837\n1.0.2.0\t24\t4134\n")};
    choices.lists = QString::fromUtf8(lists);
    choices.output = File(QStringLiteral("lists.rsc"));
    QFile::remove(choices.output);
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    // Filled from the saved lists text. Column 1 shows the origin ASes separated by blanks, and
    // column 3 shows the address-list row's list name.
    auto *table = In<QTableWidget>(dialog, "lists");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("4134 4809"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("cn"));
    QVERIFY(In<QLineEdit>(dialog, "output")->placeholderText().endsWith(QStringLiteral("lists.rsc")));

    const SeenMessageBox seen = BuildAndWait(dialog);
    // Each list's own figures: telecom 1.0.0.0/23 and 1.0.2.0/24, the rest 1.0.3.0/24.
    QCOMPARE(seen.text.split(u'\n'),
             QStringList({QStringLiteral("生成成功!已生成于 ") + choices.output,
                          QStringLiteral("地址块列表: ") + choices.output + QStringLiteral(".blocks"),
                          QStringLiteral("列表 “telecom” IPv4: 2 个地址块, 768 个地址"),
                          QStringLiteral("列表 “rest” IPv4: 1 个地址块, 256 个地址")}));
    const QString expected = File(QStringLiteral("lists-cli.rsc"));
    // The command line reads the same text from lists.ini through --lists.
    const CliRun cli = RunCli({QStringLiteral("prefixes"), QStringLiteral("--from"), choices.sources.first(),
                               QStringLiteral("--lists"), Lay(QStringLiteral("lists.ini"), lists),
                               QStringLiteral("--save-blocks"), expected + QStringLiteral(".blocks"),
                               QStringLiteral("-o"), expected});
    QVERIFY2(cli.status == 0, cli.err.constData());
    const QByteArray written = ReadAll(choices.output);
    // The rest list's entries carry quendrel:rest as their comment, tagged by the list's own name.
    QVERIFY(written.contains("comment=\"quendrel:rest\""));
    QCOMPARE(WithoutComments(written), WithoutComments(ReadAll(expected)));
    QCOMPARE(ReadAll(choices.output + QStringLiteral(".blocks")), ReadAll(expected + QStringLiteral(".blocks")));

    // With yesterday's block list, a delta of each list, as the command
    // line writes it; the notice gives each list's changes.
    const QString loaded = File(QStringLiteral("lists-loaded.blocks"));
    QFile::remove(loaded);
    // Moved aside because the next build saves lists.rsc.blocks again. A since equal to the run's
    // own block list is refused, as one refusal row shows.
    QVERIFY(QFile::rename(choices.output + QStringLiteral(".blocks"), loaded));
    Lay(QStringLiteral("lists-pfx2as.txt"), "1.0.0.0\t24\t4134\n1.0.1.0\t24\t4809\n1.0.2.0\t23\t4837\n"
                                            "1.0.2.0\t24\t4134\n1.0.4.0\t24\t4837\n");
    // Set in the field directly, so the open dialog builds with it without a reopen.
    In<QLineEdit>(dialog, "since")->setText(loaded);
    // The first two lines name the files, and only each list's figures are compared.
    QCOMPARE(BuildAndWait(dialog).text.split(u'\n').mid(2),
             QStringList({QStringLiteral("列表 “telecom” IPv4: 增加 0 个地址块, 删除 0 个地址块"),
                          QStringLiteral("列表 “rest” IPv4: 增加 1 个地址块, 删除 0 个地址块")}));
    const CliRun delta = RunCli({QStringLiteral("prefixes"), QStringLiteral("--from"), choices.sources.first(),
                                 QStringLiteral("--lists"), File(QStringLiteral("lists.ini")),
                                 QStringLiteral("--since"), loaded, QStringLiteral("--save-blocks"),
                                 expected + QStringLiteral(".blocks"), QStringLiteral("-o"), expected});
    QVERIFY2(delta.status == 0, delta.err.constData());
    // The script's header marks a delta covering both lists.
    QVERIFY(ReadAll(choices.output).contains("delta script, 2 lists"));
    QCOMPARE(WithoutComments(ReadAll(choices.output)), WithoutComments(ReadAll(expected)));
    QCOMPARE(ReadAll(choices.output + QStringLiteral(".blocks")), ReadAll(expected + QStringLiteral(".blocks")));
}

// A list file opened in the table and saved again keeps every key, those
// without a column too; an operator is added by its Chinese name; the rows
// are kept between runs.
void RouteListDialogTest::listsTableOpensAndSavesWhatItHasNoColumnFor() {
    // customers, overlap, family, as-name and origin-country have no column of their own, yet must
    // survive the round trip.
    const QByteArray original = "[电信]\noperator = 中国电信\norigin-as = 4134\nas-name = CHINANET\n"
                                "origin-country = CN\nform = route\ngateway = pppoe-ct\nrouting-table = isp\n"
                                "family = all\ncustomers = yes\n\n"
                                "[rest]\ncountry = CN\nform = address-list\naddress-list = cn\nexcept = 电信\n"
                                "overlap = yes\n";
    const QString opened = Lay(QStringLiteral("open.ini"), original);
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    auto *table = In<QTableWidget>(dialog, "lists");
    // Through the files the buttons' pickers hand over: answering a picker
    // is what the other tests do.
    auto *lists = In<quendrel::RouteListsTable>(dialog, "listsGroup");
    lists->OpenFile(opened);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("电信"));
    // Column 1 joins the AS number, the operator, the AS-name pattern and the origin country into
    // one cell, the last two behind the labels AS名称 and 源国家.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("4134 中国电信 AS名称:CHINANET 源国家:CN"));
    // Column 4 holds the routing table.
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("isp"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("CN"));

    // An operator by its key shows by its name, as offered; a list chosen
    // by the country of its ASes or a name with a blank shows that choice,
    // and what the cell says is what is saved.
    lists->OpenFile(Lay(QStringLiteral("keys.ini"), "[telecom]\noperator = telecom\nform = route\ngateway = a\n\n"
                                                    "[cn]\norigin-country = CN\nform = route\ngateway = b\n\n"
                                                    "[cmcc]\nas-name = CHINA MOBILE\nform = route\ngateway = c\n"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("中国电信"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("源国家:CN"));
    // A name with a blank is quoted in the cell, so it reads back as one pattern.
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("AS名称:\"CHINA MOBILE\""));
    // Typed with a full-width colon and a lower-case code, the cell still reads as origin country
    // HK plus AS 4837.
    table->item(1, 1)->setText(QStringLiteral("源国家：hk 4837"));
    // Lists() parses the cells as they now stand, without saving first.
    const auto keys = lists->Lists().lists;
    QCOMPARE(keys[0].origins.operators, std::vector<std::string>{"中国电信"});
    QCOMPARE(keys[1].origins.originCountries, std::vector<std::string>{"HK"});
    QCOMPARE(keys[1].origins.originAs, std::vector<std::uint32_t>{4837});
    QCOMPARE(keys[2].origins.asNamePatterns, std::vector<std::string>{"CHINA MOBILE"});
    // Reopened so the table holds the two original rows again before a row is added.
    lists->OpenFile(opened);

    auto *operatorChoice = In<QComboBox>(dialog, "operator");
    // Every operator offered is one a list file takes.
    for (int i = 0; i < operatorChoice->count(); ++i) {
        QVERIFY2(quendrel::prefixes::FindOperatorPreset(operatorChoice->itemText(i).toStdString()) != nullptr,
                 qPrintable(operatorChoice->itemText(i)));
    }
    operatorChoice->setCurrentIndex(operatorChoice->findText(QStringLiteral("中国联通")));
    QTest::mouseClick(In<QPushButton>(dialog, "addOperatorList"), Qt::LeftButton);
    // The operator's list is appended as a third row, after the two opened ones.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("unicom"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("中国联通"));
    // Column 3 is the gateway or list name. A route needs one, so it is filled before saving.
    table->item(2, 3)->setText(QStringLiteral("pppoe-cu"));

    const QString saved = File(QStringLiteral("saved.ini"));
    QFile::remove(saved);
    lists->SaveFile(saved);
    // The expected file is the library's own writing of the original plus the new section. So the
    // saved file matches it only if every key, those without a column included, comes through
    // unchanged.
    const std::string withUnicom = original.toStdString() + "\n[unicom]\noperator = 中国联通\nform = route\ngateway = pppoe-cu\n";
    const std::string expected = quendrel::prefixes::ListFileText(quendrel::prefixes::ReadListText(withUnicom, "x").lists);
    QCOMPARE(ReadAll(saved), QByteArray::fromStdString(expected));

    QTest::keyClick(dialog, Qt::Key_Escape);
    // After a reopen the table still has three rows, so the rows are kept in the settings, not
    // only in the saved file.
    QVERIFY(window_.Reopen());
    dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(In<QTableWidget>(dialog, "lists")->rowCount(), 3);
}

// A block list that cannot be written leaves the script as it was: the
// next delta must start from what the router was loaded with.
void RouteListDialogTest::scriptAndBlockListAreWrittenTogether() {
    RouteListChoices choices;
    choices.sources = {Lay(QStringLiteral("pair-pfx2as.txt"), "1.0.0.0\t24\t4134\n")};
    choices.originAs = QStringLiteral("4134");
    choices.gateway = QStringLiteral("192.0.2.1");
    // The output already holds an old script that must survive.
    choices.output = Lay(QStringLiteral("pair.rsc"), "old script\n");
    const QString blocks = choices.output + QStringLiteral(".blocks");
    // A folder where the block list goes: no file can take its place.
    QVERIFY(QDir().mkpath(blocks + QStringLiteral("/inside")));
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    const SeenMessageBox seen = BuildAndWait(dialog);
    // The failure's first line names the block list that could not be written.
    QVERIFY2(seen.text.startsWith(QStringLiteral("生成失败!无法写入 ") + blocks + u'\n'), qPrintable(seen.text));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(ReadAll(choices.output), QByteArray("old script\n"));
    // The folder is left as it was, so the failed write removes nothing either.
    QVERIFY(QFileInfo(blocks).isDir());
}

void RouteListDialogTest::listsTableRefusalsNameTheRow() {
    RouteListChoices choices;
    choices.sources = {Lay(QStringLiteral("rows-pfx2as.txt"), "1.0.0.0\t24\t4134\n")};
    choices.lists = QStringLiteral("[telecom]\norigin-as = 4134\nform = route\ngateway = 192.0.2.1\n");
    choices.output = File(QStringLiteral("refused.rsc"));
    QFile::remove(choices.output);
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    const auto critical = [](const QString &text) {
        return OkBox(quendrel::platform::WithFullStop(text), quendrel::platform::ApplicationTitle(), QMessageBox::Critical);
    };
    // Adds a second row, named list2, whose gateway cell is empty. The refusal names that row by
    // its number and name.
    QTest::mouseClick(In<QPushButton>(dialog, "addList"), Qt::LeftButton);
    QCOMPARE(BuildAndWait(dialog),
             critical(QStringLiteral("列表第 2 行 “list2”: 路由列表需要网关 (“网关 / 列表名”一栏)")));
    // No script is written for a refused row, not even for the valid first list.
    QVERIFY(!QFile::exists(choices.output));
    QVERIFY(In<QPushButton>(dialog, "build")->isEnabled());
}

// An operator chosen with no AS-names list among the data: the data to add
// is named, in the window's words.
void RouteListDialogTest::listsTableNamesTheDataAnOperatorNeeds() {
    RouteListChoices choices;
    choices.sources = {Lay(QStringLiteral("operator-pfx2as.txt"), "1.0.0.0\t24\t4134\n")};
    // The operator is known, but the only data is a pfx2as table, with no AS-names list among the
    // sources.
    choices.lists = QStringLiteral("[电信]\noperator = 中国电信\nform = route\ngateway = 192.0.2.1\n");
    choices.output = File(QStringLiteral("operator.rsc"));
    QFile::remove(choices.output);
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(BuildAndWait(dialog),
             OkBox(quendrel::platform::WithFullStop(QStringLiteral(
                       "按运营商或 AS 名称选取源 AS 需要 AS 名称列表: 请在数据文件中添加 (网上数据 → AS 名称, 或 RIPE NCC 的 "
                       "asn.txt)")),
                   quendrel::platform::ApplicationTitle(), QMessageBox::Critical));
    QVERIFY(!QFile::exists(choices.output));
}

void RouteListDialogTest::fetchedSourcesShowTheirDateInTheCache() {
    ClearCache();
    // 2025-12-12 08:00 UTC.
    LayCached("stats:apnic", quendrel::fetch_test::RirStatistics(), 1765526400);
    // An MRT header of BGP4MP (16) update messages, 2025-12-12 08:00 UTC.
    LayCached("ris:rrc00", std::string("\x69\x3b\xcb\x80\x00\x10\x00\x04\x00\x00\x00\x00", 12), 1765526400);
    RouteListChoices choices;
    // stats:apnic and ris:rrc00 have copies in the cache. ris:rrc03 and route-views3 do not, so
    // they show as not downloaded, and unflagged.
    choices.sources = {QStringLiteral("stats:apnic"), QStringLiteral("ris:rrc03"),
                       QStringLiteral("routeviews:route-views3"), QStringLiteral("ris:rrc00"),
                       Lay(QStringLiteral("beside.txt"), "10.0.0.0/8\n")};
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    auto *rows = In<QListWidget>(dialog, "sources");
    QCOMPARE(rows->count(), 5);
    const struct {
        const char *text;
        bool flagged;
    } expected[] = {
        {"APNIC 统计  —  已下载于 2025-12-12 08:00 UTC: RIR 统计 apnic, 序列号 20261212", false},
        {"RIPE RIS rrc03 路由表  —  未下载", false},
        {"RouteViews route-views3 路由表  —  未下载", false},
        {"RIPE RIS rrc00 路由表  —  已下载于 2025-12-12 08:00 UTC: BGP 更新报文 (MRT), 2025-12-12 08:00 UTC: 不是路由表, "
         "不能使用",
         true},
        {"beside.txt  —  前缀列表", false},
    };
    for (int row = 0; row < rows->count(); ++row) {
        QCOMPARE(rows->item(row)->text(), QString::fromUtf8(expected[row].text));
        QCOMPARE(!rows->item(row)->icon().isNull(), expected[row].flagged);
        // Each row keeps the source exactly as written, name or path, in its UserRole data.
        QCOMPARE(rows->item(row)->data(Qt::UserRole).toString(), choices.sources[row]);
    }
}

void RouteListDialogTest::namedSourcesAreOfferedByWhatTheyAreAndKept() {
    ClearCache();
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    auto *offer = In<QPushButton>(dialog, "addNamedSource");
    QVERIFY(offer->menu());
    // Every source the core knows by name is offered, in Chinese words.
    const auto items = offer->menu()->findChildren<QAction *>();
    QStringList offered;
    for (QAction *item : items) {
        if (item->objectName().isEmpty()) continue; // a kind's submenu
        offered << item->objectName();
        QVERIFY2(quendrel::fetch::IsSourceName(item->objectName().toStdString()), qPrintable(item->objectName()));
        const QString label = item->text();
        // Each label has a code point above U+2E80, where the CJK blocks begin, so every label
        // holds Chinese text.
        QVERIFY2(std::any_of(label.begin(), label.end(), [](QChar c) { return c.unicode() > 0x2e80; }),
                 qPrintable(label));
    }
    // No source is offered twice or left out: the count equals the core's list of offered sources.
    QCOMPARE(offered.size(), static_cast<qsizetype>(quendrel::fetch::OfferedSources().size()));
    for (const char *name : {"stats:apnic", "ris:rrc00", "routeviews:route-views2", "asn-names", "pfx2as:ipv4"}) {
        QVERIFY2(offered.contains(QLatin1String(name)), name);
    }
    QCOMPARE(offer->menu()->findChild<QAction *>(QStringLiteral("stats:apnic"))->text(), QStringLiteral("APNIC 统计"));

    auto *rows = In<QListWidget>(dialog, "sources");
    const int before = rows->count();
    offer->menu()->findChild<QAction *>(QStringLiteral("ris:rrc00"))->trigger();
    QCOMPARE(rows->count(), before + 1);
    QCOMPARE(rows->item(before)->text(), QStringLiteral("RIPE RIS rrc00 路由表  —  未下载"));
    {
        MessageBoxProbe notice;
        // Triggering the same name again is refused with a notice naming the source, and the row
        // count stays the same.
        offer->menu()->findChild<QAction *>(QStringLiteral("ris:rrc00"))->trigger();
        QTRY_VERIFY(notice.Seen().shown);
        QVERIFY2(notice.Seen().text.contains(QStringLiteral("RIPE RIS rrc00 路由表")) &&
                     notice.Seen().text.contains(QStringLiteral("没有再次添加")),
                 qPrintable(notice.Seen().text));
    }
    QCOMPARE(rows->count(), before + 1);
    // offline is checked before closing, so it must be kept with the sources.
    In<QCheckBox>(dialog, "offline")->setChecked(true);
    QTest::keyClick(dialog, Qt::Key_Escape);

    // Kept in the settings like a file, by its name.
    QVERIFY(window_.Reopen());
    const RouteListChoices saved = quendrel::platform::ReadRouteListChoices();
    QCOMPARE(saved.sources.last(), QStringLiteral("ris:rrc00"));
    QVERIFY(saved.offline);
    dialog = OpenDialog();
    QVERIFY(dialog);
    rows = In<QListWidget>(dialog, "sources");
    QCOMPARE(rows->item(rows->count() - 1)->text(), QStringLiteral("RIPE RIS rrc00 路由表  —  未下载"));
    QVERIFY(In<QCheckBox>(dialog, "offline")->isChecked());
}

void RouteListDialogTest::downloadShowsItsProgressAndCancelKeepsTheCache() {
    using quendrel::fetch_test::FaultServer;
    ClearCache();
    // Yesterday's statistics in the cache; today's served by a server of the
    // test's own, first slowly (to be cancelled), then whole.
    const std::string yesterday = quendrel::fetch_test::RirStatistics();
    std::string today = yesterday;
    // The fixture's serial 20261212 becomes 20261213, so a row that shows the new copy can be told
    // apart from the cached one.
    today.replace(today.find("20261212"), 8, "20261213");
    // Atomic because the server's handlers read it on their own thread while the test sets it.
    std::atomic<bool> slow{true};
    const std::string path = "/ftp.apnic.net/stats/apnic/delegated-apnic-latest";
    FaultServer server({
        {path,
         [&](int socket, const std::atomic<bool> &stopping) {
             if (!slow) {
                 FaultServer::Send(socket, FaultServer::Answer(today));
                 return;
             }
             // A megabyte announced, a few bytes sent, then a trickle until
             // the client goes.
             if (!FaultServer::Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000000\r\n\r\n" +
                                                std::string(4000, '#'))) {
                 return;
             }
             while (!stopping && FaultServer::Send(socket, "#")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }},
        {path + ".md5",
         [&](int socket, const std::atomic<bool> &) {
             // The checksum file answers with today's digest in a digest-blank-blank-name line, so
             // only a whole download of today matches it.
             FaultServer::Send(socket, FaultServer::Answer(quendrel::fetch_test::Md5Of(today) + "  x\n"));
         }},
    });
    qputenv("QUENDREL_SOURCE_BASE", QByteArray::fromStdString(server.Base()));
    // The guard unsets the base on any return, a failed check included, so later cases never reach
    // this server.
    const auto restore = qScopeGuard([] { qunsetenv("QUENDREL_SOURCE_BASE"); });
    LayCached("stats:apnic", yesterday, 1765526400);
    // A snapshot of the cache before any build, to compare with after the cancel.
    const QMap<QString, QByteArray> cached = CacheContents();

    RouteListChoices choices;
    choices.sources = {QStringLiteral("stats:apnic")};
    choices.form = QStringLiteral("address-list");
    choices.list = QStringLiteral("cn");
    choices.output = File(QStringLiteral("fetched.rsc"));
    QFile::remove(choices.output);
    QVERIFY(quendrel::platform::WriteRouteListChoices(choices));
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);

    auto *progress = In<QProgressBar>(dialog, "progress");
    QTest::mouseClick(In<QPushButton>(dialog, "build"), Qt::LeftButton);
    QTRY_COMPARE(In<QLabel>(dialog, "progressNote")->text(), QStringLiteral("下载 APNIC 统计"));
    // The announced length is the bar's end.
    QTRY_VERIFY_WITH_TIMEOUT(progress->maximum() > 0 && progress->value() > 0, 30000);
    {
        // Gone before the next build, whose notice is not for it.
        MessageBoxProbe quiet(300);
        // Cancelled while the trickle is still running, well before the announced megabyte has
        // come.
        QTest::mouseClick(In<QPushButton>(dialog, "cancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(In<QPushButton>(dialog, "build")->isEnabled(), 30000);
        QTest::qWait(400);
        QVERIFY(!quiet.Seen().shown);
    }
    // The cache is byte for byte as laid: a partial download replaces nothing and leaves no file
    // behind.
    QCOMPARE(CacheContents(), cached);
    QVERIFY(!QFile::exists(choices.output));
    QVERIFY(In<QLabel>(dialog, "progressNote")->text().isEmpty());

    // From now on the server answers with today's statistics whole and at once.
    slow = false;
    const SeenMessageBox seen = BuildAndWait(dialog);
    QVERIFY2(seen.text.startsWith(QStringLiteral("生成成功")), qPrintable(seen.text + u'/' + seen.caption));
    QVERIFY(QFile::exists(choices.output));
    // The row shows the new copy: today's serial, fetched just now.
    const QString row = In<QListWidget>(dialog, "sources")->item(0)->text();
    // The row's date must be today's date in UTC, and its serial the new one.
    QVERIFY2(row.startsWith(QStringLiteral("APNIC 统计  —  已下载于 ") +
                            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"))) &&
                 row.endsWith(QStringLiteral("序列号 20261213")),
             qPrintable(row));

    // A download that fails is told in Chinese, with the URL and the cached
    // copy to build from offline; the cache keeps that copy.
    const QMap<QString, QByteArray> fetched = CacheContents();
    // /gone puts the path under one the server has no handler for, and the notice expects HTTP 404
    // from it.
    qputenv("QUENDREL_SOURCE_BASE", QByteArray::fromStdString(server.Base() + "/gone"));
    const SeenMessageBox failed = BuildAndWait(dialog);
    const QString url = QString::fromStdString(server.Base() + "/gone" + path);
    QVERIFY2(failed.text.startsWith(QStringLiteral("无法下载 “APNIC 统计” (stats:apnic): ") + url +
                                    QStringLiteral(": 服务器回答 HTTP 404, 而不是文件。缓存中的文件保持原样; 它是 ")) &&
                 failed.text.contains(QStringLiteral("勾选“离线”即可用它生成")),
             qPrintable(failed.text));
    QCOMPARE(failed.icon, QMessageBox::Critical);
    // The cache still holds what the successful download left.
    QCOMPARE(CacheContents(), fetched);

    // One never downloaded: the notice says the cache has no copy of it.
    quendrel::prefixes::RouteListRequest never;
    never.from = {"stats:afrinic"};
    never.selection.countries = {"ZA"};
    const auto outcome = quendrel::RunRouteListJob(never, {File(QStringLiteral("never.rsc")).toStdString(), {}});
    const QString text = QString::fromStdString(outcome.message);
    // With no copy, the notice ends by saying the cache has none, and it does not claim that a
    // copy was kept.
    QVERIFY2(text.startsWith(QStringLiteral("无法下载 “AFRINIC 统计” (stats:afrinic): ")) &&
                 text.endsWith(QStringLiteral("。缓存中还没有它的文件")) && !text.contains(QStringLiteral("保持原样")),
             qPrintable(text));
    QCOMPARE(CacheContents(), fetched);
}

// Makes the QApplication the dialogs need and runs every private slot in the order they are
// declared.
QTEST_MAIN(RouteListDialogTest)
#include "RouteListDialogTest.moc"
