#include "platform/RouterPasswords.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QStringList>

namespace quendrel::platform {

namespace {

// The keyring's name for the program's entries.
const QString kKeyringService = QStringLiteral("Quendrel router");

// Runs `job` to its end; its answers come through the event loop.
void Finish(QKeychain::Job &job) {
    job.setAutoDelete(false);
    // Never the plain-text fallback to the settings file that QtKeychain
    // offers when no keyring answers.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

const QString kNoKeyring = QStringLiteral("桌面上没有可用的密钥环 (如 GNOME 密钥环或 KWallet)");

// Whether the session bus has a keyring on it, running or started on
// demand: the Secret Service, or KWallet. Asked once a job has failed:
// through libsecret a desktop without a keyring fails as any D-Bus error
// does, in English ("The name org.freedesktop.secrets was not provided by
// any .service files", "Cannot autolaunch D-Bus without X11 $DISPLAY").
bool KeyringOnTheBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusConnectionInterface *daemon = bus.interface();
    if (daemon == nullptr) return false;
    const QStringList startable = daemon->activatableServiceNames().value();
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5", "org.kde.kwalletd"}) {
        const QString service = QString::fromLatin1(name);
        if (daemon->isServiceRegistered(service).value() || startable.contains(service)) return true;
    }
    return false;
}

QString Problem(const QKeychain::Job &job) {
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return kNoKeyring;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QStringLiteral("密钥环拒绝了访问 (可能没有解锁)");
    default:
        if (!KeyringOnTheBus()) return kNoKeyring;
        return QStringLiteral("密钥环出错: ") + job.errorString();
    }
}

} // namespace

StoredPassword ReadRouterPassword(const QString &account) {
    QKeychain::ReadPasswordJob job(kKeyringService);
    job.setKey(account);
    Finish(job);
    if (job.error() == QKeychain::NoError) return {job.textData(), {}};
    if (job.error() == QKeychain::EntryNotFound) return {};
    return {std::nullopt, Problem(job)};
}

QString KeepRouterPassword(const QString &account, const QString &password) {
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setKey(account);
    job.setTextData(password);
    Finish(job);
    return job.error() == QKeychain::NoError ? QString() : Problem(job);
}

} // namespace quendrel::platform
