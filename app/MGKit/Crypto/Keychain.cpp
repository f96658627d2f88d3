#include "MGKit/Crypto/Keychain.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace mgkit {

namespace {

QString& fallbackOverride() {
    static QString folder;
    return folder;
}

bool& systemStoreSetting() {
    // Without a session bus no Secret Service can answer; asking would only wait.
    static bool enabled = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    return enabled;
}

QString itemPath(const QString& service, const QString& account) {
    return Keychain::fallbackFolder() + '/' + service + '.' + account;
}

enum class System { Done, Missing, Unavailable };

// Runs one QtKeychain job to its end; Unavailable when no store answers.
System runJob(QKeychain::Job& job) {
    if (!systemStoreSetting()) return System::Unavailable;
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    guard.start(5000);
    job.start();
    loop.exec();
    if (timedOut) return System::Unavailable;
    switch (job.error()) {
    case QKeychain::NoError: return System::Done;
    case QKeychain::EntryNotFound: return System::Missing;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return System::Unavailable;
    case QKeychain::OtherError:
        // libsecret reports a missing daemon this way.
        return System::Unavailable;
    default: throw KeychainError(job.errorString());
    }
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw KeychainError(f.errorString());
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    const auto folder = Keychain::fallbackFolder();
    if (!QDir().mkpath(folder)) throw KeychainError(QStringLiteral("cannot make ") + folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".new"));
    int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw KeychainError(QString::fromLocal8Bit(std::strerror(errno)));
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    while (done < data.size()) {
        auto n = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            auto text = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.constData());
            throw KeychainError(text);
        }
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        auto text = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tmp.constData());
        throw KeychainError(text);
    }
}

} // namespace

QString Keychain::fallbackFolder() {
    if (!fallbackOverride().isEmpty()) return fallbackOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keychain");
}

void Keychain::setFallbackFolder(const QString& folder) { fallbackOverride() = folder; }

void Keychain::setSystemStoreEnabled(bool enabled) { systemStoreSetting() = enabled; }

std::optional<QByteArray> Keychain::read(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    if (runJob(job) == System::Done) return job.binaryData();
    return readFile(itemPath(service, account));
}

void Keychain::write(const QByteArray& data, const QString& service, const QString& account) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(data);
    if (runJob(job) == System::Done) {
        QFile::remove(itemPath(service, account)); // one copy only
        return;
    }
    writeFile(itemPath(service, account), data);
}

void Keychain::remove(const QString& service, const QString& account) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    runJob(job);
    QFile f(itemPath(service, account));
    if (f.exists() && !f.remove()) throw KeychainError(f.errorString());
}

} // namespace mgkit
