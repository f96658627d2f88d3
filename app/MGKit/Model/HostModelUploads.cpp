// Attachment uploads: wait for a connected host, create the attachment once, stream its bytes,
// and after a lost connection resume from the count the host already holds. A failure on an open
// connection ends the upload as failed; a closed one only makes it wait for the next.
#include <QCoreApplication>

#include "MGKit/Chat/AttachmentUpload.hpp"
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

void HostModel::startUpload(std::shared_ptr<AttachmentUpload> upload, std::optional<std::string> sessionId) {
    // A file already on the host has no local copy to read.
    if (upload->state() == AttachmentUpload::State::finished) return;
    upload->began();
    runUpload(std::move(upload), std::move(sessionId));
}

void HostModel::cancelUpload(const std::shared_ptr<AttachmentUpload>& upload) {
    upload->cancel();
    const auto& a = upload->attachment();
    if (a && connection_) connection_->cancelUpload(a->id);
    if (!a || upload->state() == AttachmentUpload::State::finished || !connection_) return;
    auto remove = [](HostConnection::Pointer c, std::string id) -> QCoro::Task<void> {
        try {
            co_await c->perform(HostRequest::attachmentDelete(std::move(id)));
        } catch (const std::exception& e) {
            qCDebug(lcHostModel, "attachmentDelete failed: %s", e.what());
        }
    };
    remove(connection_, a->id);
}

QCoro::Task<void> HostModel::runUpload(std::shared_ptr<AttachmentUpload> upload, std::optional<std::string> sessionId) {
    QPointer<HostModel> self(this);
    // The connection that was lost under the upload: until the loop has noticed, it can still be
    // the held one and look connected, and retrying on it would spin without ever yielding.
    HostConnection::Pointer lost;
    for (;;) {
        if (!self || upload->isCancelled()) break;
        // Wait for the host without limit, checking once a second.
        while (self && (!connection_ || connection_ == lost || !connection_->isOpen() || !isConnected())) {
            OneShot<bool> tick;
            auto timer = timings_.clock->after(timings_.uploadWait, [tick] { tick.offer(true); });
            co_await tick;
            if (upload->isCancelled()) break;
        }
        if (!self || upload->isCancelled()) break;
        auto c = connection_;
        try {
            if (const auto& a = upload->attachment()) {
                auto held = co_await c->send(HostRequest::attachmentReceived(a->id));
                upload->setStored(decodeRecord<std::uint64_t>(held.toProto()));
            } else {
                if (upload->mimeType().startsWith(QLatin1String("video/")) && !upload->videoSize()) {
                    auto measured = co_await videoSizeOf(upload->filePath());
                    upload->setVideoSize(measured);
                }
                auto r = HostRequest::attachmentCreate(sessionId, AttachmentUploadInfo{upload->name().toStdString(),
                                                                                       upload->mimeType().toStdString(),
                                                                                       upload->size(), upload->videoSize()});
                auto created = co_await c->send(std::move(r));
                auto record = decodeRecord<std::optional<Attachment>>(created.toProto());
                if (!record) throw Error(QStringLiteral("The host did not create the attachment."));
                upload->setAttachment(*record);
            }
            if (upload->isCancelled()) break;
            const auto id = upload->attachment()->id;
            QPointer<AttachmentUpload> target(upload.get());
            // The connection lives on this thread and reports each acknowledgement here.
            std::function<void(std::uint64_t)> progress = [target](std::uint64_t n) {
                if (target) target->setStored(n);
            };
            co_await c->upload(id, upload->filePath(), upload->stored(), upload->size(), progress);
            if (!self) break;
            if (upload->previewData())
                attachmentCache_.put(id, *upload->previewData());
            else
                attachmentCache_.erase(id);
            attachmentInfoCache_.insert_or_assign(id, *upload->attachment());
            upload->setStored(upload->size());
            upload->setFinished();
            break;
        } catch (const std::exception& e) {
            if (!c->isOpen()) {
                if (upload->isCancelled()) break;
                lost = c;
                continue; // the next connection resumes it
            }
            upload->setFailed(QString::fromUtf8(e.what()));
            break;
        }
    }
    upload->end();
}

} // namespace mgkit
