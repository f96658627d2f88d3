/*
 * Keeps small secrets under a service and account name, either in owner-only files or in the
 * desktop's Secret Service through QtKeychain. Both stores follow the same rules: a missing item
 * reads as none, removing one that is not there succeeds, and other failures throw. File writes
 * all go through writeOwnerOnly. Each Secret Service call builds a job, awaits it in finishJob and
 * lets jobFound turn the result into a value or an exception.
 */
#include "MGKit/Crypto/KeyStore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QPointer>

#include <qt6keychain/keychain.h>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Crypto/Keychain.hpp"

namespace mgkit {

namespace {

// Writes a temporary file beside the target and renames it over the target, so a reader sees the
// old content or the new, never a part. It has to be in the same folder, since rename does not
// cross file systems.
void writeOwnerOnly(const QString& folder, const QString& path, const QByteArray& data) {
    if (!QDir().mkpath(folder)) throw KeychainError(QStringLiteral("cannot make ") + folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".new"));
    // The mode given here counts only when the file is created. A ".new" file left from an earlier
    // run keeps its old mode, so fchmod sets it again before any secret byte is written.
    int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw KeychainError(QString::fromLocal8Bit(std::strerror(errno)));
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    // One write may take only part of the data: of 100 bytes, 60 may go first and the next pass
    // sends the remaining 40. An interrupted call is simply repeated.
    while (done < data.size()) {
        auto n = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken first, because close and unlink can overwrite errno.
            auto text = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.constData());
            throw KeychainError(text);
        }
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    // The fsync comes before the rename, so that the new name is not put in place ahead of its
    // data.
    if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        auto text = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tmp.constData());
        throw KeychainError(text);
    }
}

// What one QtKeychain job ended with, taken inside its finished signal: the job deletes itself
// afterwards and is never touched once the caller resumes.
struct JobEnd {
    QKeychain::Error error = QKeychain::NoError;
    QString text;
    QByteArray data;
};

QCoro::Task<JobEnd> finishJob(QKeychain::Job* job) {
    OneShot<JobEnd> ended;
    job->setAutoDelete(true);
    // Connected before start, so the signal cannot be missed. The error, text and data are copied
    // out here, while the job still exists.
    QObject::connect(job, &QKeychain::Job::finished, job, [ended](QKeychain::Job* j) {
        JobEnd end{j->error(), j->errorString(), {}};
        // Only a read job carries data; for write and delete jobs the field stays empty.
        if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) end.data = r->binaryData();
        ended.offer(std::move(end));
    });
    job->start();
    co_return co_await ended;
}

// Missing: false. No store here: KeyStoreUnavailable.
bool jobFound(const JobEnd& end) {
    switch (end.error) {
    case QKeychain::NoError: return true;
    case QKeychain::EntryNotFound: return false;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // libsecret reports a missing daemon this way
        throw KeyStoreUnavailable();
    // Denied access, for example, lands here: the store exists but refused, which callers can tell
    // apart from KeyStoreUnavailable.
    default: throw KeychainError(end.text);
    }
}

} // namespace

// ---- files ----

QString FileKeyStore::folder() const { return folder_.isEmpty() ? Keychain::fallbackFolder() : folder_; }

QCoro::Task<std::optional<QByteArray>> FileKeyStore::read(QString service, QString account) {
    QFile f(folder() + '/' + service + '.' + account);
    // No file gives none, while an empty file gives an empty array.
    if (!f.exists()) co_return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw KeychainError(f.errorString());
    co_return f.readAll();
}

QCoro::Task<void> FileKeyStore::write(QByteArray data, QString service, QString account) {
    const auto at = folder();
    writeOwnerOnly(at, at + '/' + service + '.' + account, data);
    co_return;
}

QCoro::Task<void> FileKeyStore::remove(QString service, QString account) {
    QFile f(folder() + '/' + service + '.' + account);
    if (f.exists() && !f.remove()) throw KeychainError(f.errorString());
    co_return;
}

// ---- the Secret Service ----

QCoro::Task<std::optional<QByteArray>> SecretServiceStore::read(QString service, QString account) {
    // Not deleted here: finishJob turns on auto-delete, so the job frees itself after it has
    // finished.
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    auto end = co_await finishJob(job);
    if (!jobFound(end)) co_return std::nullopt;
    co_return end.data;
}

QCoro::Task<void> SecretServiceStore::write(QByteArray data, QString service, QString account) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    auto end = co_await finishJob(job);
    // Called for its exceptions; the returned value does not matter.
    jobFound(end);
}

QCoro::Task<void> SecretServiceStore::remove(QString service, QString account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    auto end = co_await finishJob(job);
    // A missing entry returns false, which is ignored, so deleting twice is no error.
    jobFound(end);
}

} // namespace mgkit
