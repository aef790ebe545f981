// 发送到路由器 in the route-list dialog, against the push tests' REST
// stand-in over HTTPS: the fingerprint question on first contact, the
// password kept in the desktop's keyring (never in the settings file), the
// router left with exactly the list, the result and the refusals in Chinese,
// and 取消 between requests.

#include "FormFixture.h"
#include "MessageBoxAnswers.h"
#include "RestStandIn.h"
#include "RouteListDialogDriver.h"
#include "RouterModel.h"

#include "platform/ApplicationSetup.h"
#include "platform/RouterPasswords.h"
#include "platform/UserSettings.h"
#include "push/KnownRouters.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace {

using quendrel::push_test::RestStandIn;
using quendrel::routeros_model::Router;

const QString kUser = QStringLiteral("quendrel");
const QString kPassword = QStringLiteral("s3cret-密码");
const std::string kTag = "quendrel:main:203.0.113.1";


// The blocks of the list's routes on the router, and every other route.
std::multiset<std::string> Tagged(const Router &router) {
    std::multiset<std::string> blocks;
    for (const auto &item : router.Items("ip route")) {
        if (item.Get("comment") == kTag) blocks.insert(item.Get("dst-address"));
    }
    return blocks;
}

std::multiset<std::string> Others(const Router &router) {
    std::multiset<std::string> others;
    for (const auto &item : router.Items("ip route")) {
        if (item.Get("comment") != kTag) others.insert(item.Get("dst-address") + " " + item.Get("comment"));
    }
    return others;
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class RouterPushDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        quendrel::platform::PrepareApplication(*qApp);
        QVERIFY(files_.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(files_.filePath(QStringLiteral("cache"))));
        // The pinned fingerprints live in the user's configuration: the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(files_.filePath(QStringLiteral("config"))));
        WriteList();
    }
    void init() {
        QFile::remove(QString::fromStdString(quendrel::push::KnownRoutersPath()));
        const QString work = files_.filePath(QStringLiteral("stand-in"));
        QDir(work).removeRecursively();
        QVERIFY(QDir().mkpath(work));
        router_ = std::make_unique<Router>();
        router_->Add("ip route", {{"dst-address", "10.0.0.0/8"}, {"gateway", "192.0.2.1"}, {"comment", "by hand"}});
        router_->Add("ip route", {{"dst-address", "203.0.113.0/24"}, {"gateway", "203.0.113.1"}, {"comment", kTag}});
        standIn_ = std::make_unique<RestStandIn>(work.toStdString(), *router_,
                                                 kUser.toStdString(), kPassword.toStdString());
        QVERIFY(window_.Open());
    }
    void cleanup() {
        window_.Close();
        standIn_.reset();
    }

    void firstPushAsksKeepsThePasswordInTheKeyringAndLeavesExactlyTheList();
    void refusalIsWordedAndKeepsNothing_data();
    void refusalIsWordedAndKeepsNothing();
    void cancelStopsBetweenRequestsWithEveryAddressKept();
    void severalListsArePushedInOne();
    void withoutAKeyringThePushGoesOutAndSaysThePasswordWasNotKept();

private:
    void WriteList() {
        QFile list(files_.filePath(QStringLiteral("list.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("192.0.2.0/24\n198.51.100.0/24\n");
    }
    // The stand-in's "HOST:PORT", as a user types the router's address.
    QString RouterField() const {
        const QString url = QString::fromStdString(standIn_->Url());
        return url.mid(url.indexOf(u'@') + 1);
    }
    QString Account() const { return kUser + u'@' + RouterField(); }
    // Opens the dialog over choices that name the stand-in.
    QDialog *OpenDialog(const QString &lists = {}) {
        quendrel::platform::RouteListChoices choices;
        choices.sources = {files_.filePath(QStringLiteral("list.txt"))};
        if (!lists.isEmpty()) {
            choices.sources = {QStringLiteral(QUENDREL_FIXTURES "/delegated-test-20261211.txt")};
            choices.lists = lists;
        }
        choices.gateway = QStringLiteral("203.0.113.1");
        choices.router = RouterField();
        choices.routerUser = kUser;
        if (!quendrel::platform::WriteRouteListChoices(choices)) qFatal("the choices could not be saved");
        return OpenRouteListDialog(window_);
    }
    // Presses 发送到路由器 and waits for the push to end. Its result box
    // comes with the button enabled again, so it is the last one seen.
    bool PushAndWait(QDialog *dialog, const MessageBoxAnswers &answers) {
        const auto seen = answers.Texts().size();
        QTest::mouseClick(In<QPushButton>(dialog, "push"), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] { return answers.Texts().size() > seen && In<QPushButton>(dialog, "push")->isEnabled(); }, 120000);
    }
    QString SettingsText() const {
        return QString::fromUtf8(ReadAll(window_.SettingsFolder() + QStringLiteral("/Talmira/Quendrel.ini")));
    }

    QTemporaryDir files_;
    FormFixture window_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RestStandIn> standIn_;
};

void RouterPushDialogTest::firstPushAsksKeepsThePasswordInTheKeyringAndLeavesExactlyTheList() {
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(In<QLineEdit>(dialog, "router")->text(), RouterField());
    In<QLineEdit>(dialog, "routerPassword")->setText(kPassword);
    {
        MessageBoxAnswers answers(QStringLiteral("trustRouter"));
        QVERIFY(PushAndWait(dialog, answers));
        QCOMPARE(answers.Texts().size(), 2);
        QVERIFY2(answers.Texts()[0].contains(QString::fromStdString(standIn_->Fingerprint())),
                 qPrintable(answers.Texts()[0]));
        QVERIFY2(answers.Texts()[1].contains(QStringLiteral("读回核对无误: 增加 2 条, 修改 0 条, 删除 1 条")),
                 qPrintable(answers.Texts()[1]));
    }
    QCOMPARE(Tagged(*router_), (std::multiset<std::string>{"192.0.2.0/24", "198.51.100.0/24"}));
    QCOMPARE(Others(*router_), (std::multiset<std::string>{"10.0.0.0/8 by hand"}));

    // The password went to the keyring, not to the settings file, which
    // keeps the router and the user.
    QVERIFY(In<QLineEdit>(dialog, "routerPassword")->text().isEmpty());
    const auto stored = quendrel::platform::ReadRouterPassword(Account());
    QVERIFY2(stored.problem.isEmpty(), qPrintable(stored.problem));
    QCOMPARE(stored.password.value_or(QString()), kPassword);
    const QString settings = SettingsText();
    QVERIFY(settings.contains(QStringLiteral("routerUser=") + kUser));
    QVERIFY(settings.contains(QStringLiteral("router=") + RouterField()));
    QVERIFY(!settings.contains(QStringLiteral("s3cret")));
    QVERIFY(QString::fromUtf8(ReadAll(QString::fromStdString(quendrel::push::KnownRoutersPath())))
                .contains(QString::fromStdString(standIn_->Fingerprint())));

    // The next push: the password from the keyring, the fingerprint kept,
    // nothing to write.
    standIn_->ResetCounts();
    {
        MessageBoxAnswers answers(QStringLiteral("distrustRouter"));
        QVERIFY(PushAndWait(dialog, answers));
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY2(answers.Texts()[0].contains(QStringLiteral("已经持有这份列表, 没有任何改动")),
                 qPrintable(answers.Texts()[0]));
    }
    QCOMPARE(standIn_->Writes(), std::size_t{0});
    QCOMPARE(Tagged(*router_), (std::multiset<std::string>{"192.0.2.0/24", "198.51.100.0/24"}));
}

void RouterPushDialogTest::refusalIsWordedAndKeepsNothing_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("withoutRest");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong password") << kUser << QStringLiteral("wrong") << QStringLiteral("trustRouter") << false
                                    << QStringLiteral("拒绝了用户 “quendrel” 的用户名或密码 (HTTP 401)");
    QTest::newRow("fingerprint declined") << kUser << kPassword << QStringLiteral("distrustRouter") << false
                                          << QStringLiteral("没有信任路由器");
    QTest::newRow("no REST service") << kUser << kPassword << QStringLiteral("trustRouter") << true
                                     << QStringLiteral("没有 REST 服务 (HTTP 404)");
    // A user the keyring holds nothing for, and no password typed.
    QTest::newRow("no password") << QStringLiteral("nokeyring") << QString() << QStringLiteral("trustRouter")
                                 << false << QStringLiteral("用户 “nokeyring” 的密码: 请在“密码”一栏输入");
}

void RouterPushDialogTest::refusalIsWordedAndKeepsNothing() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, answer);
    QFETCH(bool, withoutRest);
    QFETCH(QString, expected);
    standIn_->WithoutRest(withoutRest);
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    In<QLineEdit>(dialog, "routerUser")->setText(user);
    In<QLineEdit>(dialog, "routerPassword")->setText(password);
    const auto before = router_->Items("ip route").size();
    MessageBoxAnswers answers(answer);
    QVERIFY(PushAndWait(dialog, answers));
    const QString result = answers.Texts().last();
    QVERIFY2(result.contains(expected), qPrintable(result));
    QCOMPARE(standIn_->Writes(), std::size_t{0});
    QCOMPARE(router_->Items("ip route").size(), before);
    // A password the router did not take is not kept.
    QVERIFY(!quendrel::platform::ReadRouterPassword(user + u'@' + RouterField()).password.has_value());
}

void RouterPushDialogTest::cancelStopsBetweenRequestsWithEveryAddressKept() {
    // The stand-in holds its first write until 取消 has been pressed.
    std::atomic<bool> firstWrite{false};
    std::atomic<bool> cancelled{false};
    standIn_->ObserveWrites([&](const Router &) {
        firstWrite = true;
        for (int wait = 0; wait < 3000 && !cancelled; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    In<QLineEdit>(dialog, "routerPassword")->setText(kPassword);
    MessageBoxAnswers answers(QStringLiteral("trustRouter"));
    QTest::mouseClick(In<QPushButton>(dialog, "push"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return firstWrite.load(); }, 120000));
    QVERIFY(!In<QPushButton>(dialog, "push")->isEnabled());
    QTest::mouseClick(In<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    cancelled = true;
    QVERIFY(QTest::qWaitFor([&] { return answers.Texts().size() >= 2 && In<QPushButton>(dialog, "push")->isEnabled(); },
                            120000));
    QVERIFY2(answers.Texts()[1].contains(QStringLiteral("。已完成 1 次写入")), qPrintable(answers.Texts()[1]));
    // Adds come first: the stale route is still there, one block is added.
    QCOMPARE(standIn_->Writes(), std::size_t{1});
    const auto held = Tagged(*router_);
    QVERIFY(held.contains("203.0.113.0/24"));
    QCOMPARE(held.size(), std::size_t{2});
    standIn_->ObserveWrites({});
}

// The table of lists goes to the router in one push, each list under its
// own tag; pushed again, nothing is written.
void RouterPushDialogTest::severalListsArePushedInOne() {
    QDialog *dialog = OpenDialog(QStringLiteral("[cn]\ncountry = CN\nform = route\ngateway = 198.51.100.1\n\n"
                                                "[au]\ncountry = AU\nform = address-list\naddress-list = au\n"));
    QVERIFY(dialog);
    In<QLineEdit>(dialog, "routerPassword")->setText(kPassword);
    MessageBoxAnswers answers(QStringLiteral("trustRouter"));
    QVERIFY(PushAndWait(dialog, answers));
    QVERIFY2(answers.Texts().last().contains(QStringLiteral("读回核对无误")), qPrintable(answers.Texts().last()));
    std::size_t cn = 0;
    for (const auto &item : router_->Items("ip route")) {
        if (item.Get("comment") != "quendrel:cn") continue;
        QCOMPARE(item.Get("gateway"), std::string("198.51.100.1"));
        ++cn;
    }
    std::size_t au = 0;
    for (const auto &item : router_->Items("ip firewall address-list")) au += item.Get("comment") == "quendrel:au";
    QVERIFY(cn > 0);
    QCOMPARE(au, std::size_t{1}); // 1.0.0.0/24
    // The single list's own routes are not these lists': left as they were.
    QCOMPARE(Tagged(*router_), (std::multiset<std::string>{"203.0.113.0/24"}));

    standIn_->ResetCounts();
    QVERIFY(PushAndWait(dialog, answers));
    QVERIFY2(answers.Texts().last().contains(QStringLiteral("没有任何改动")), qPrintable(answers.Texts().last()));
    QCOMPARE(standIn_->Writes(), std::size_t{0});
}

// A desktop without a keyring, as run-with-keyring.sh --no-keyring and
// --no-session-bus make it: the push still goes out with the typed
// password, which the notice says was not kept and which stays in its field
// rather than being lost; with the field empty, the refusal says too why no
// kept password was taken.
void RouterPushDialogTest::withoutAKeyringThePushGoesOutAndSaysThePasswordWasNotKept() {
    if (!qEnvironmentVariableIsSet("QUENDREL_TEST_NO_KEYRING")) {
        QSKIP("needs a desktop without a keyring: gui.test_router_push.no_keyring and .no_session_bus run it");
    }
    // Said in the window's words, not as the D-Bus error underneath.
    const QString noKeyring = QStringLiteral("桌面上没有可用的密钥环 (如 GNOME 密钥环或 KWallet)");
    QCOMPARE(quendrel::platform::ReadRouterPassword(Account()).problem, noKeyring);
    struct Push {
        const char *what;
        QString typed;
        QString answer; // to the fingerprint question, asked on the first contact only
        qsizetype boxes;
        std::size_t writes;
        QStringList said; // in the last box
    };
    const Push pushes[] = {
        {"the password typed", kPassword, QStringLiteral("trustRouter"), 2, 3,
         {QStringLiteral("读回核对无误: 增加 2 条, 修改 0 条, 删除 1 条"), QStringLiteral("\n密码没有保存到密钥环: ") + noKeyring}},
        {"the field left empty", QString(), QStringLiteral("distrustRouter"), 1, 0,
         {QStringLiteral("用户 “quendrel” 的密码: 请在“密码”一栏输入"),
          QStringLiteral("\n无法读取密钥环中保存的密码: ") + noKeyring}},
    };
    QDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    for (const Push &push : pushes) {
        In<QLineEdit>(dialog, "routerPassword")->setText(push.typed);
        standIn_->ResetCounts();
        MessageBoxAnswers answers(push.answer);
        QVERIFY2(PushAndWait(dialog, answers), push.what);
        QCOMPARE(answers.Texts().size(), push.boxes);
        const QString &result = answers.Texts().last();
        for (const QString &words : push.said) QVERIFY2(result.contains(words), qPrintable(result));
        QCOMPARE(standIn_->Writes(), push.writes);
        // Not kept, and not lost either: what was typed stays for the next push.
        QCOMPARE(In<QLineEdit>(dialog, "routerPassword")->text(), push.typed);
        QVERIFY(!SettingsText().contains(QStringLiteral("s3cret")));
    }
    QCOMPARE(Tagged(*router_), (std::multiset<std::string>{"192.0.2.0/24", "198.51.100.0/24"}));
    QCOMPARE(Others(*router_), (std::multiset<std::string>{"10.0.0.0/8 by hand"}));
}

QTEST_MAIN(RouterPushDialogTest)
#include "RouterPushDialogTest.moc"
