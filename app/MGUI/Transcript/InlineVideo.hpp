#pragma once
// One video inline in the transcript: its local file and poster (through the process-wide
// poster cache, so a video seen before shows its poster at once), and the playback it wants
// from where it sits: playing on screen, paused a screen away, released further off, paused
// under an open viewer, and nothing by itself with reduced motion unless a click asked. Its size
// comes from the attachment's record where that states one (no byte of the file read), else from
// the poster.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRectF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"

namespace mgui {

class InlineVideo : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString attachmentId READ attachmentId WRITE setAttachmentId NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
    Q_PROPERTY(bool viewerOpen READ viewerOpen WRITE setViewerOpen NOTIFY inputsChanged)
    // How near the screen its transcript row is: at 1 only the record (its size), from 2 the file.
    Q_PROPERTY(int reach READ reach WRITE setReach NOTIFY inputsChanged)
    Q_PROPERTY(QUrl file READ file NOTIFY stateChanged)
    Q_PROPERTY(QUrl poster READ poster NOTIFY stateChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY stateChanged)
    Q_PROPERTY(bool hasPoster READ hasPoster NOTIFY stateChanged)
    Q_PROPERTY(QSizeF posterSize READ posterSize NOTIFY stateChanged)
    // The picture size the attachment's record states; empty when it states none.
    Q_PROPERTY(QSizeF videoSize READ videoSize NOTIFY stateChanged)
    Q_PROPERTY(QSizeF fittedSize READ fittedSize NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool playsInPlace READ playsInPlace NOTIFY stateChanged)
    Q_PROPERTY(QString wanted READ wantedName NOTIFY stateChanged)
    Q_PROPERTY(QString failedText READ failedText CONSTANT)
    Q_PROPERTY(QString failedSymbol READ failedSymbol CONSTANT)

public:
    explicit InlineVideo(QObject* parent = nullptr) : QObject(parent) {}

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    const QString& attachmentId() const noexcept { return attachmentId_; }
    void setAttachmentId(const QString& id);
    bool reduceMotion() const noexcept { return reduceMotion_; }
    void setReduceMotion(bool on);
    bool viewerOpen() const noexcept { return viewerOpen_; }
    void setViewerOpen(bool open);
    int reach() const noexcept { return reach_; }
    void setReach(int reach);

    QUrl file() const { return file_.isEmpty() ? QUrl() : QUrl::fromLocalFile(file_); }
    QUrl poster() const;
    bool hasFile() const noexcept { return !file_.isEmpty(); }
    bool hasPoster() const noexcept { return hasPoster_; }
    QSizeF posterSize() const noexcept { return posterSize_; }
    QSizeF videoSize() const noexcept { return videoSize_; }
    // The record's size, else the poster's, shrunk into 360 × 280 points, never enlarged.
    QSizeF fittedSize() const;
    bool isLoading() const noexcept { return loading_; }
    bool failed() const noexcept { return loadingState_.failed; }
    bool playsInPlace() const;
    static QString failedText() { return QString::fromUtf8(mgkit::MediaLoading::failedText); }
    static QString failedSymbol() { return QString::fromLatin1(mgkit::MediaLoading::failedSymbol); }
    mgkit::InlineVideoState wanted() const;
    QString wantedName() const;

    // The view's rectangle and the scrolling area's visible part, both in the view's coordinates.
    Q_INVOKABLE void placed(QRectF view, QRectF scrollBounds);
    // A click: true when it opens the viewer; the first click on a video that does not play by
    // itself starts it inline instead.
    Q_INVOKABLE bool click();
    Q_INVOKABLE void retry();

    // From QML nothing loads before all the inputs are set (the reach comes after the host).
    void classBegin() override { complete_ = false; }
    void componentComplete() override;

    // The image provider's name for posters ("image://videoposter/<attachment id>").
    static constexpr const char* providerName = "videoposter";

signals:
    void inputsChanged();
    void stateChanged();

private:
    void takeCached();
    void load();
    QCoro::Task<void> run(int generation);
    // The record, for its size: held by the host model, else asked for once.
    void readRecord();
    QCoro::Task<void> fetchRecord();

    QPointer<mgkit::HostModel> host_;
    QString attachmentId_;
    QString file_;
    QSizeF posterSize_;
    QSizeF videoSize_;
    bool recordAsked_ = false;
    bool hasPoster_ = false;
    bool loading_ = false;
    bool reduceMotion_ = false;
    bool viewerOpen_ = false;
    int reach_ = 2;
    bool complete_ = true;
    bool playsOnRequest_ = false;
    mgkit::InlineVideoVisibility visibility_ = mgkit::InlineVideoVisibility::visible;
    mgkit::MediaLoading loadingState_;
    int generation_ = 0;
};

} // namespace mgui
