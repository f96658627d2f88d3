#pragma once
// What the media viewer pages through when an image or video of a chat is clicked, and the
// viewer's controls: title, position, page buttons and close identifier.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include "MGKit/Chat/ChatMedia.hpp"

namespace mgkit {

struct MediaGallery {
    QUuid id;
    std::vector<ChatMediaItem> items;
    int index = 0;

    // The whole chat's media opened at the clicked one. Without the chat's list, or when the
    // list does not hold the clicked attachment, the gallery is that one item alone.
    static MediaGallery opening(const std::string& attachmentId, bool isVideo,
                                const std::optional<std::vector<ChatMediaItem>>& chatMedia);
};

namespace MediaSizes {
// The size in points: pixels, or pixels × 72 ÷ dpi when the image states a resolution. A dpi of 0
// or one that is not finite states none.
QSizeF pointSize(QSizeF pixels, std::optional<QSizeF> dpi);
// A video shrunk into 360 × 280 points, never enlarged.
QSizeF fittedVideo(QSizeF size);
} // namespace MediaSizes

class MediaViewerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(QString file READ file NOTIFY changed)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(QString closeIdentifier READ closeIdentifier NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
    Q_PROPERTY(QString currentLocalFile READ currentLocalFile NOTIFY changed)

public:
    explicit MediaViewerModel(MediaGallery gallery, QObject* parent = nullptr);

    int index() const noexcept { return index_; }
    void setIndex(int index);
    int count() const { return static_cast<int>(gallery_.items.size()); }
    QString title() const;
    QString position() const;
    QString file() const;
    bool isVideo() const;
    bool hasPrevious() const { return index_ >= 1; }
    bool hasNext() const { return index_ < count() - 1; }
    QString closeIdentifier() const;
    QString currentId() const;
    QString currentLocalFile() const { return localFileAt(index_); }
    // Whether the page at `i` loads: the current one and its neighbours.
    Q_INVOKABLE bool isNear(int i) const { return i - index_ < 2 && index_ - i < 2; }
    // The attachment of the page at `i`, empty outside the gallery.
    Q_INVOKABLE QString idAt(int i) const;
    // The file on this machine of the page at `i`, where it has one.
    Q_INVOKABLE QString localFileAt(int i) const;

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // A page reports the local file of its item (an empty path forgets it).
    Q_INVOKABLE void prepared(int index, const QString& file);

signals:
    void changed();

private:
    MediaGallery gallery_;
    int index_ = 0;
    std::map<int, QString> files_;
};

} // namespace mgkit
