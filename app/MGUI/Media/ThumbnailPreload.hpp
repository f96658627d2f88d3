#pragma once
// The picture the media viewer may page to next, made ready ahead: its bytes through the host
// model (held there, so the page's own load reads no more from the host) and its thumbnail at
// the page's size in the shared thumbnail cache, which the page shows at once while its full
// picture loads. Only images are prepared (the record tells); a video loads on its own page.
// The transcript's images show the same thumbnail at their drawn size: for them a failed fetch
// is a failure with a retry, and bytes that are no image are told apart.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

class QQmlEngine;

namespace mgui {

class ThumbnailPreload : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString attachmentId READ attachmentId WRITE setAttachmentId NOTIFY inputsChanged)
    Q_PROPERTY(bool isVideo READ isVideo WRITE setIsVideo NOTIFY inputsChanged)
    // Asks the record whether it is an image first; off where the caller knows it is one.
    Q_PROPERTY(bool checksType READ checksType WRITE setChecksType NOTIFY inputsChanged)
    // Bytes held here (a staged picture): decoded from them, the host not asked; the attachment
    // id is then only the thumbnail's key.
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY inputsChanged)
    // The longer side of the thumbnail, in pixels.
    Q_PROPERTY(int maxPixelSize READ maxPixelSize WRITE setMaxPixelSize NOTIFY inputsChanged)
    // Corners of the thumbnail rounded to this radius, in its own pixels (0: square). Cut into
    // the picture handed out, not the cached one: a clip of an item is square without a shader.
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY readyChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The thumbnail for an Image (not asynchronous: the cache lives on the GUI thread); empty
    // until it is ready.
    Q_PROPERTY(QUrl thumbnail READ thumbnail NOTIFY readyChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY readyChanged)
    // The bytes could not be fetched (the error went to the log); `retry()` fetches again.
    Q_PROPERTY(bool failed READ failed NOTIFY readyChanged)
    // The bytes came but hold no picture that decodes.
    Q_PROPERTY(bool undecodable READ undecodable NOTIFY readyChanged)

public:
    static constexpr const char* providerName = "mediathumbnail";

    explicit ThumbnailPreload(QObject* parent = nullptr) : QObject(parent) {}

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    const QString& attachmentId() const noexcept { return attachmentId_; }
    void setAttachmentId(const QString& id);
    bool isVideo() const noexcept { return isVideo_; }
    void setIsVideo(bool on);
    bool checksType() const noexcept { return checksType_; }
    void setChecksType(bool on);
    bool isLoading() const noexcept { return loading_; }
    bool failed() const noexcept { return failed_; }
    bool undecodable() const noexcept { return undecodable_; }
    Q_INVOKABLE void retry();
    // The size a picture of `image` points is drawn at in `box`: shrunk to fit, never enlarged,
    // each side at least 48 points.
    Q_INVOKABLE static QSizeF fitted(QSizeF image, QSizeF box);
    // The longer side of `shown` in pixels at the display's scale.
    Q_INVOKABLE static int pixelsFor(QSizeF shown, qreal scale);
    const QByteArray& bytes() const noexcept { return bytes_; }
    void setBytes(const QByteArray& bytes);
    int maxPixelSize() const noexcept { return maxPixelSize_; }
    void setMaxPixelSize(int size);
    int cornerRadius() const noexcept { return cornerRadius_; }
    void setCornerRadius(int radius);
    bool ready() const;
    QUrl thumbnail() const;

    void classBegin() override {}
    void componentComplete() override;

    static void installProvider(QQmlEngine& engine);

signals:
    void inputsChanged();
    void readyChanged();

private:
    void start();
    QCoro::Task<void> run(int generation);

    QPointer<mgkit::HostModel> host_;
    QString attachmentId_;
    QByteArray bytes_;
    bool isVideo_ = false;
    bool checksType_ = true;
    bool loading_ = false;
    bool failed_ = false;
    bool undecodable_ = false;
    int maxPixelSize_ = 0;
    int cornerRadius_ = 0;
    bool complete_ = false;
    int generation_ = 0;
};

} // namespace mgui
