#pragma once
// The picture the media viewer may page to next, made ready ahead: its bytes through the host
// model (held there, so the page's own load reads no more from the host) and its thumbnail at
// the page's size in the shared thumbnail cache, which the page shows at once while its full
// picture loads. Only images are prepared (the record tells); a video loads on its own page.

#include <QByteArray>
#include <QObject>
#include <QPointer>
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
    // Bytes held here (a staged picture): decoded from them, the host not asked; the attachment
    // id is then only the thumbnail's key.
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY inputsChanged)
    // The longer side of the thumbnail, in pixels.
    Q_PROPERTY(int maxPixelSize READ maxPixelSize WRITE setMaxPixelSize NOTIFY inputsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The thumbnail for an Image (not asynchronous: the cache lives on the GUI thread); empty
    // until it is ready.
    Q_PROPERTY(QUrl thumbnail READ thumbnail NOTIFY readyChanged)

public:
    static constexpr const char* providerName = "mediathumbnail";

    explicit ThumbnailPreload(QObject* parent = nullptr) : QObject(parent) {}

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    const QString& attachmentId() const noexcept { return attachmentId_; }
    void setAttachmentId(const QString& id);
    bool isVideo() const noexcept { return isVideo_; }
    void setIsVideo(bool on);
    const QByteArray& bytes() const noexcept { return bytes_; }
    void setBytes(const QByteArray& bytes);
    int maxPixelSize() const noexcept { return maxPixelSize_; }
    void setMaxPixelSize(int size);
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
    int maxPixelSize_ = 0;
    bool complete_ = false;
    int generation_ = 0;
};

} // namespace mgui
