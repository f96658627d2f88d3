#pragma once
// One attachment of a chat as a local file for the media views: downloaded once into the app's
// private media folder, a failure logged and shown as a retry, a retry loading again. "Show in
// folder" opens the folder that holds the copy (the file itself is never run). Where the bytes
// wait for the person (a file attachment), only the record (name, type) loads at first, and the
// file on `fetch()` or the first "show in folder". In the transcript a row's reach decides what
// loads at all: nothing far off, only an image's header a few screens away (its size, from a
// few kilobytes), the file once the row is near the screen.

#include <cstdint>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"

namespace mgui {

class MediaSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString attachmentId READ attachmentId WRITE setAttachmentId NOTIFY inputsChanged)
    // A file of this machine (a staged upload's), used in place while it is there; otherwise
    // the attachment is loaded from the host.
    Q_PROPERTY(QString localFile READ localFile WRITE setLocalFile NOTIFY inputsChanged)
    Q_PROPERTY(bool fetchesFile READ fetchesFile WRITE setFetchesFile NOTIFY inputsChanged)
    // 0: nothing loads, 1: an image's header only, 2: everything (the default, outside the
    // transcript).
    Q_PROPERTY(int reach READ reach WRITE setReach NOTIFY inputsChanged)
    // The attachment is an image: its size is read from the first bytes before the file.
    Q_PROPERTY(bool readsHeader READ readsHeader WRITE setReadsHeader NOTIFY inputsChanged)
    Q_PROPERTY(QString mimeType READ mimeType NOTIFY stateChanged)
    // An image's size in points from its file's header, before any decoding; empty until known
    // and for what is no image.
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY stateChanged)
    // The header was read, or found to tell nothing, and the row has had its moment to take its
    // height: what shows the picture may fetch its bytes now.
    Q_PROPERTY(bool sizeSettled READ sizeSettled NOTIFY stateChanged)
    Q_PROPERTY(QUrl file READ file NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString path READ path NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString failedText READ failedText CONSTANT)
    Q_PROPERTY(QString failedSymbol READ failedSymbol CONSTANT)

public:
    explicit MediaSource(QObject* parent = nullptr) : QObject(parent) {}

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    const QString& attachmentId() const noexcept { return attachmentId_; }
    void setAttachmentId(const QString& id);
    const QString& localFile() const noexcept { return localFile_; }
    void setLocalFile(const QString& path);
    bool fetchesFile() const noexcept { return fetchesFile_; }
    void setFetchesFile(bool on);
    int reach() const noexcept { return reach_; }
    void setReach(int reach);
    bool readsHeader() const noexcept { return readsHeader_; }
    void setReadsHeader(bool on);
    // The first read asks for this much; a header that lies further (a JPEG behind a large
    // metadata block) gets one more read of `longHead`.
    static constexpr std::uint64_t shortHead = 4096;
    static constexpr std::uint64_t longHead = 256 * 1024;
    static constexpr int settleMs = 150;
    const QString& mimeType() const noexcept { return mimeType_; }
    QSizeF imageSize() const noexcept { return imageSize_; }
    bool sizeSettled() const noexcept { return !settling_ && (!readsHeader_ || !imageSize_.isEmpty() || headerDone_); }
    QUrl file() const { return file_.isEmpty() ? QUrl() : QUrl::fromLocalFile(file_); }
    QString name() const;
    const QString& path() const noexcept { return file_; }
    bool isLoading() const noexcept { return loading_; }
    bool failed() const noexcept { return loading_state_.failed; }
    static QString failedText() { return QString::fromUtf8(mgkit::MediaLoading::failedText); }
    static QString failedSymbol() { return QString::fromLatin1(mgkit::MediaLoading::failedSymbol); }

    Q_INVOKABLE void retry();
    // Loads the file now, where it waited for the person.
    Q_INVOKABLE void fetch();
    // Opens the folder holding the local copy; before it is there, loads it and opens the folder
    // once loaded (false then).
    Q_INVOKABLE bool showInFolder();

    // From QML nothing loads before all the inputs are set (a reach or header rule set after
    // the host would come too late).
    void classBegin() override { complete_ = false; }
    void componentComplete() override;

signals:
    void inputsChanged();
    void stateChanged();

private:
    void load();
    // Starts what the inputs now allow and has not started.
    void advance();
    QCoro::Task<void> run(int generation);
    QCoro::Task<void> readHeader(int generation);
    QCoro::Task<void> readRecord(int generation);

    QPointer<mgkit::HostModel> host_;
    QString attachmentId_;
    QString localFile_;
    QString file_;
    QString recordName_;
    QString mimeType_;
    QSizeF imageSize_;
    bool fetchesFile_ = true;
    int reach_ = 2;
    bool readsHeader_ = false;
    bool headerAsked_ = false;
    bool complete_ = true;
    bool headerDone_ = false;
    // Just after the size came: the row takes its height and learns its new reach before the
    // file is fetched.
    bool settling_ = false;
    bool showsWhenLoaded_ = false;
    bool loading_ = false;
    mgkit::MediaLoading loading_state_;
    int generation_ = 0;
};

} // namespace mgui
