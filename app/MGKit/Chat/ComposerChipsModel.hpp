#pragma once
// The row of chips above a composer's text: a fork waiting to be sent, panel events waiting to be
// delivered, the quoted replies, the staged uploads with their progress and the items still being
// prepared, in that order. Each row carries the texts and symbols its chip shows; rows change in
// place as uploads progress.

#include <vector>

#include <QPointer>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {

class ChatController;
class HostModel;
class MediaViewerModel;
struct MediaGallery;

namespace ComposerChipText {
// "Zero bytes", "512 bytes", "42 KB", "1.5 MB" (decimal units).
QString byteCount(std::uint64_t bytes);
// "42%": the whole percentage of a fraction.
QString percent(double fraction);
inline const QString uploadFailed = QStringLiteral("Upload failed");
inline const QString preparing = QStringLiteral("Preparing\u2026");
inline const QString remove = QStringLiteral("Remove");
inline const QString removeSymbol = QStringLiteral("xmark.circle.fill");
// The help of a panel answer that waits for the next message.
inline const QString panelEventWaiting = QStringLiteral("Waiting for your next message");
// "film", "photo" or "doc" for a MIME type.
QString symbol(const QString& mimeType);
// "Video", "Photo" or "File".
QString kind(const QString& mimeType);
// The progress bar's filled length: progress × width, at least 4 points.
double barLength(double progress, double width);
} // namespace ComposerChipText

class ComposerChipsModel : public RecordListModel {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY chipsChanged)
    // The host the staged uploads go to, for the media viewer.
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY chipsChanged)
public:
    explicit ComposerChipsModel(QObject* parent = nullptr);

    // The composer's chips; with a chat also its fork and panel events.
    void bind(ComposerModel* composer, ChatController* chat);
    Q_INVOKABLE void setComposer(mgkit::ComposerModel* composer) { bind(composer, nullptr); }
    void refresh();
    bool isEmpty() const { return count() == 0; }
    HostModel* host() const;

    // The chip's remove button, by row: clears the fork, discards the event, removes the reply or
    // the upload.
    Q_INVOKABLE void remove(int row);
    // A reply chip opens the reply for editing.
    Q_INVOKABLE void open(int row);
    // The staged images and videos, in the composer's order, opened at the upload of that row;
    // none for a row that is no image or video upload.
    MediaGallery gallery(int row) const;
    // The media viewer on that gallery (owned by this model, replacing the last one).
    Q_INVOKABLE mgkit::MediaViewerModel* openMedia(int row);

signals:
    void chipsChanged();

private:
    void watchUploads();

    QPointer<ComposerModel> composer_;
    QPointer<ChatController> chat_;
    std::vector<QMetaObject::Connection> watches_, uploadWatches_;
    std::vector<QString> kinds_;
    QPointer<MediaViewerModel> viewer_;
};

} // namespace mgkit
