#include "MGKit/Chat/AttachmentUpload.hpp"

#include <QDir>
#include <QPointer>

#include "MGKit/Client/HostConnectionError.hpp"

namespace mgkit {

AttachmentUpload::AttachmentUpload(QString filePath, QString name, QString mimeType, std::uint64_t size,
                                   std::optional<QByteArray> previewData, QString ownedFolder, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), name_(std::move(name)), mimeType_(std::move(mimeType)),
      size_(size), previewData_(std::move(previewData)), ownedFolder_(std::move(ownedFolder)) {}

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
