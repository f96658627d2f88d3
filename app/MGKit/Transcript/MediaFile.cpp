/*
 * Finds the private folder for media files, works out the one path an attachment may have in it,
 * and saves attachments there through the host model. A save runs in a fixed order: folder,
 * attachment record, expected path, the save itself, and then a check that the file is where it
 * was expected and really lies inside the folder. The helpers report a refusal with an empty
 * optional or false, which save() turns into an Error with a text.
 */
#include "MGKit/Transcript/MediaFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgkit::MediaFile {

namespace {

// A folder of ours: made with mode 0700, a real folder (not a link) owned by this user.
bool privateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    // A folder that already exists is fine here; the checks below decide whether it may be used.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    // lstat looks at a link itself where stat would follow it, so a link to a folder fails the
    // S_ISDIR test.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // Tightens a folder of ours that group or others can reach: 0755 & 0077 leaves 0055, so it is
    // set to 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0) return false;
    return true;
}

// The last component of a name, or none when that is empty, "." or "..", or it holds a NUL.
std::optional<QString> plain(QString name) {
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name. "a\b.png" becomes
    // "b.png", and "dir/" leaves an empty name, which is refused.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QChar(0)))
        return std::nullopt;
    return last;
}

} // namespace

std::optional<QString> directory() {
    // Worked out once per process; a failure is kept as well and not tried again.
    static const std::optional<QString> dir = []() -> std::optional<QString> {
        QStringList bases;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty()) bases << QDir(cache).filePath(QStringLiteral("mossy.gecko"));
        // The second choice, after the cache folder, and left out when the runtime folder lies
        // under the temporary path.
        if (!runtime.isEmpty() && !runtime.startsWith(QDir::tempPath())) bases << QDir(runtime).filePath(QStringLiteral("mossy.gecko"));
        for (const auto& base : bases) {
            // Makes only the parents; the base itself is left to privateFolder, which creates it
            // with its mode and checks it.
            if (!QDir().mkpath(QFileInfo(base).path())) continue;
            if (!privateFolder(base)) continue;
            const QString media = QDir(base).filePath(QStringLiteral("mg-media"));
            if (privateFolder(media)) return media;
        }
        return std::nullopt;
    }();
    return dir;
}

QString nameWithExtension(const QString& name, const QString& mimeType) {
    // A name that has a suffix keeps it, even if the MIME type suggests another. "photo" with
    // "image/png" becomes "photo.png"; an unknown type leaves the name alone.
    if (!QFileInfo(name).suffix().isEmpty() || mimeType.isEmpty()) return name;
    const auto type = QMimeDatabase().mimeTypeForName(mimeType);
    const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

std::optional<QString> path(const QString& folder, const QString& attachmentId, const QString& name, const QString& mimeType) {
    const auto uuid = QUuid::fromString(attachmentId);
    // Comparing with the rewritten id lets only the plain form without braces through. Upper case
    // is accepted, but the subfolder is always named in lower case.
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != attachmentId.toLower()) return std::nullopt;
    const auto base = plain(name);
    if (!base) return std::nullopt;
    const QString file = nameWithExtension(*base, mimeType);
    return QDir(QDir(folder).filePath(uuid.toString(QUuid::WithoutBraces))).filePath(file);
}

bool isInside(const QString& folder, const QString& file) {
    // O_NOFOLLOW makes the open fail if the file itself is a link, and fstat then describes the
    // very file that was opened.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return false;
    // The folders on the way may not be links out of the media folder either.
    const QString real = QFileInfo(QFileInfo(file).path()).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a neighbour such as "media-old" from passing as "media". It also means
    // that the file has to lie in a subfolder, as path() places it. An empty root would leave just
    // "/", which every absolute path starts with.
    return !root.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

QCoro::Task<QString> save(QString attachmentId, HostModel* host) {
    QPointer<HostModel> model(host);
    if (!model) throw Error(QStringLiteral("The host is gone."));
    const auto folder = directory();
    if (!folder) throw Error(QStringLiteral("The media folder could not be made."));
    const auto record = co_await model->attachment(attachmentId.toStdString());
    // The model may have been destroyed while the coroutine was suspended, so it is checked again
    // before its next use.
    if (!model) throw Error(QStringLiteral("The host is gone."));
    const auto file = path(*folder, attachmentId, QString::fromStdString(record.name), QString::fromStdString(record.mimeType));
    if (!file) throw Error(QStringLiteral("The attachment's name or id is not valid."));
    const QString saved = co_await model->saveAttachment(attachmentId.toStdString(), QFileInfo(*file).fileName(), *folder);
    // The path the model reports must be exactly the one worked out beforehand; only then is the
    // file on disk looked at.
    if (saved != *file || !isInside(*folder, saved)) throw Error(QStringLiteral("The attachment could not be saved."));
    co_return saved;
}

} // namespace mgkit::MediaFile
