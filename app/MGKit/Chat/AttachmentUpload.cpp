#include "MGKit/Chat/AttachmentUpload.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

AttachmentUpload::AttachmentUpload(QString filePath, QString name, QString mimeType, std::uint64_t size,
                                   std::optional<QByteArray> previewData, QString ownedFolder, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), name_(std::move(name)), mimeType_(std::move(mimeType)),
      size_(size), previewData_(std::move(previewData)), ownedFolder_(std::move(ownedFolder)) {}

// ---- making uploads ----

QString AttachmentUpload::temporaryDirectory() {
    // The user's own cache, not the shared temporary folder, where others could see or plant files.
    static const QString folder = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache/mossy.gecko");
        return QDir(base).filePath(QStringLiteral("mg-uploads"));
    }();
    return folder;
}

std::optional<QString> AttachmentUpload::plainName(const QString& name) {
    QString out = name;
    out.remove(QLatin1Char('/'));
    out.remove(QChar(u'\0'));
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) return std::nullopt;
    return out;
}

QString AttachmentUpload::newTemporaryDirectory() {
    const QString root = temporaryDirectory();
    if (!QDir().mkpath(root) || !QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw Error(QStringLiteral("Could not make a folder for the upload."));
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!QDir().mkpath(folder)) throw Error(QStringLiteral("Could not make a folder for the upload."));
    return folder;
}

QString AttachmentUpload::temporaryCopy(const QString& source, const std::optional<QString>& name) {
    auto plain = plainName(name ? *name : QFileInfo(source).fileName());
    if (!plain) throw Error(QStringLiteral("The file name is not usable."));
    const QString folder = newTemporaryDirectory();
    const QString target = QDir(folder).filePath(*plain);
    if (!QFile::copy(source, target)) {
        QDir(folder).removeRecursively();
        throw Error(QStringLiteral("Could not copy %1.").arg(QFileInfo(source).fileName()));
    }
    return target;
}

QString AttachmentUpload::temporaryFile(const QByteArray& data, const QString& name) {
    auto plain = plainName(name);
    if (!plain) throw Error(QStringLiteral("The file name is not usable."));
    const QString folder = newTemporaryDirectory();
    QFile file(QDir(folder).filePath(*plain));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        QDir(folder).removeRecursively();
        throw Error(QStringLiteral("Could not write %1: %2").arg(*plain, why));
    }
    return file.fileName();
}

std::shared_ptr<AttachmentUpload> AttachmentUpload::make(const QString& path, bool owned) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw Error(QStringLiteral("Could not read %1.").arg(info.fileName()));
    const QString name = info.fileName();
    // The type goes by the extension alone; a name without one is plain data.
    const auto type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const bool known = !info.suffix().isEmpty() && type.isValid() && !type.isDefault();
    const QString mime = known ? type.name() : QStringLiteral("application/octet-stream");
    const auto size = static_cast<std::uint64_t>(info.size());
    std::optional<QByteArray> preview;
    if (mime.startsWith(QLatin1String("image/")) && size <= previewLimit) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1: %2").arg(name, f.errorString()));
        preview = f.readAll();
    }
    return std::make_shared<AttachmentUpload>(path, name, mime, size, std::move(preview),
                                              owned ? info.absolutePath() : QString());
}

std::shared_ptr<AttachmentUpload> AttachmentUpload::fromFile(const QString& path) { return make(path, false); }

std::shared_ptr<AttachmentUpload> AttachmentUpload::fromTemporaryFile(const QString& path) {
    // Only a file in a folder of its own under the uploads folder is ever removed with it.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const bool own = QDir::cleanPath(folder.absolutePath()) == QDir::cleanPath(temporaryDirectory()) &&
                     !QUuid::fromString(folder.fileName()).isNull();
    return make(path, own);
}

std::shared_ptr<AttachmentUpload> AttachmentUpload::fromData(const QByteArray& data, const QString& name) {
    return fromTemporaryFile(temporaryFile(data, name));
}

std::shared_ptr<AttachmentUpload> AttachmentUpload::uploaded(const Attachment& attachment) {
    auto u = std::make_shared<AttachmentUpload>(QString(), QString::fromStdString(attachment.name),
                                                QString::fromStdString(attachment.mimeType), attachment.size);
    u->stored_ = attachment.size;
    u->state_ = State::finished;
    u->attachment_ = attachment;
    return u;
}

std::optional<PromptContent> AttachmentUpload::promptContent() const {
    if (state_ != State::finished || !attachment_) return std::nullopt;
    if (isImage()) return PromptContent{mg_proto::domain::prompt::Image{attachment_->id}};
    return PromptContent{mg_proto::domain::prompt::File{attachment_->id}};
}

// ---- progress ----

void AttachmentUpload::setStored(std::uint64_t stored) {
    if (stored_ == stored) return;
    stored_ = stored;
    emit storedChanged();
}

void AttachmentUpload::setFinished() {
    if (state_ == State::finished) return;
    state_ = State::finished;
    emit stateChanged();
}

void AttachmentUpload::setFailed(QString message) {
    if (state_ == State::failed && failure_ == message) return;
    state_ = State::failed;
    failure_ = std::move(message);
    emit stateChanged();
}

void AttachmentUpload::setVideoSize(std::optional<mg_proto::domain::MediaSize> size) {
    if (videoSize_ == size) return;
    videoSize_ = size;
    emit videoSizeChanged();
}

void AttachmentUpload::setAttachment(Attachment attachment) {
    if (attachment_ == attachment) return;
    attachment_ = std::move(attachment);
    emit attachmentChanged();
}

void AttachmentUpload::began() {
    running_ = true;
    cancelled_ = false;
}

void AttachmentUpload::end() {
    running_ = false;
    if (!ownedFolder_.isEmpty()) {
        // Only a UUID-named folder directly inside the uploads folder is ours to remove.
        const QFileInfo folder(ownedFolder_);
        if (QDir::cleanPath(folder.absolutePath()) == QDir::cleanPath(temporaryDirectory()) &&
            !QUuid::fromString(folder.fileName()).isNull())
            QDir(ownedFolder_).removeRecursively();
        ownedFolder_.clear();
    }
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& w : waiters) w.offer(true);
}

QCoro::Task<Attachment> AttachmentUpload::finished() {
    QPointer<AttachmentUpload> self(this);
    if (running_) {
        OneShot<bool> done;
        waiters_.push_back(done);
        co_await done;
    }
    if (!self) throw UploadCancelled();
    if (state_ == State::failed) throw HostConnectionError::remote(failure_.toStdString());
    if (state_ == State::finished && attachment_) {
        Attachment copy = *attachment_; // co_return of the member itself would move it out
        co_return copy;
    }
    throw UploadCancelled();
}

} // namespace mgkit
