#pragma once
// One composer attachment on its way to the host. The host model's upload task writes the
// progress and the outcome; the composer reads them and awaits finished() before it sends the
// prompt that names the attachment.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Records/Prompts.hpp"

namespace mgkit {

class AttachmentUpload : public QObject {
    Q_OBJECT
public:
    enum class State : std::uint8_t { uploading, finished, failed };

    // `ownedFolder`, when given, is removed when the upload ends (a copy made for this upload).
    AttachmentUpload(QString filePath, QString name, QString mimeType, std::uint64_t size,
                     std::optional<QByteArray> previewData = std::nullopt, QString ownedFolder = {},
                     QObject* parent = nullptr);

    // A file the user picked or dropped, used in place. The factories throw mgkit::Error when
    // the file cannot be read or a temporary copy cannot be made.
    static std::shared_ptr<AttachmentUpload> fromFile(const QString& path);
    // A file that temporaryCopy() or temporaryFile() placed in a folder of its own; end() removes it.
    static std::shared_ptr<AttachmentUpload> fromTemporaryFile(const QString& path);
    // Bytes in memory (a pasted image), written to a temporary file of their own.
    static std::shared_ptr<AttachmentUpload> fromData(const QByteArray& data, const QString& name);
    // A file already on the host: finished, with no local file.
    static std::shared_ptr<AttachmentUpload> uploaded(const Attachment& attachment);

    // mg-uploads in the user's cache folder (0700); each owned file lies alone in a folder named by a new UUID.
    static QString temporaryDirectory();
    static QString temporaryCopy(const QString& source, const std::optional<QString>& name = std::nullopt);
    static QString temporaryFile(const QByteArray& data, const QString& name);
    // A file name reduced to one plain component: "/" and NUL dropped; "", "." and ".." refused.
    static std::optional<QString> plainName(const QString& name);
    // Images up to this size are held in memory for the preview.
    static constexpr std::uint64_t previewLimit = 4 * 1024 * 1024;

    const QUuid& id() const noexcept { return id_; }
    // Empty for an attachment already on the host.
    const QString& filePath() const noexcept { return filePath_; }
    const QString& name() const noexcept { return name_; }
    const QString& mimeType() const noexcept { return mimeType_; }
    std::uint64_t size() const noexcept { return size_; }
    const std::optional<QByteArray>& previewData() const noexcept { return previewData_; }

    bool isImage() const { return mimeType_.startsWith(QLatin1String("image/")); }
    bool isVideo() const { return mimeType_.startsWith(QLatin1String("video/")); }
    bool ownsFile() const noexcept { return !ownedFolder_.isEmpty(); }
    // The part of a prompt that names the finished attachment; none before.
    std::optional<PromptContent> promptContent() const;

    std::uint64_t stored() const noexcept { return stored_; }
    void setStored(std::uint64_t stored);
    double progress() const noexcept { return size_ == 0 ? 1.0 : double(stored_) / double(size_); }
    State state() const noexcept { return state_; }
    const QString& failure() const noexcept { return failure_; }
    void setFinished();
    void setFailed(QString message);
    const std::optional<mg_proto::domain::MediaSize>& videoSize() const noexcept { return videoSize_; }
    void setVideoSize(std::optional<mg_proto::domain::MediaSize> size);
    const std::optional<Attachment>& attachment() const noexcept { return attachment_; }
    void setAttachment(Attachment attachment);

    bool isRunning() const noexcept { return running_; }
    bool isCancelled() const noexcept { return cancelled_; }
    // Called by the host model: a new task starts, or the current one is told to stop.
    void began();
    void cancel() { cancelled_ = true; }
    // Called once when the task stops for any reason.
    void end();

    // The attachment once finished; throws UploadCancelled while still uploading after the task
    // ended, HostConnectionError::remote with the message when it failed.
    QCoro::Task<Attachment> finished();

signals:
    void storedChanged();
    void stateChanged();
    void videoSizeChanged();
    void attachmentChanged();

private:
    static std::shared_ptr<AttachmentUpload> make(const QString& path, bool owned);
    static QString newTemporaryDirectory();

    QUuid id_ = QUuid::createUuid();
    QString filePath_, name_, mimeType_;
    std::uint64_t size_ = 0;
    std::optional<QByteArray> previewData_;
    QString ownedFolder_;
    std::uint64_t stored_ = 0;
    State state_ = State::uploading;
    QString failure_;
    std::optional<mg_proto::domain::MediaSize> videoSize_;
    std::optional<Attachment> attachment_;
    bool running_ = false;
    bool cancelled_ = false;
    std::vector<OneShot<bool>> waiters_;
};

} // namespace mgkit
