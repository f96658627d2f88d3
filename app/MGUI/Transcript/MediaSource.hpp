#pragma once
// One attachment of a chat as a local file for the media views: downloaded once into the app's
// private media folder, a failure logged and shown as a retry, a retry loading again. "Show in
// folder" opens the folder that holds the copy (the file itself is never run). Where the bytes
// wait for the person (a file attachment), only the record (name, type) loads at first, and the
// file on `fetch()` or the first "show in folder".

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"

namespace mgui {

class MediaSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString attachmentId READ attachmentId WRITE setAttachmentId NOTIFY inputsChanged)
    // A file of this machine (a staged upload's), used in place while it is there; otherwise
    // the attachment is loaded from the host.
    Q_PROPERTY(QString localFile READ localFile WRITE setLocalFile NOTIFY inputsChanged)
    Q_PROPERTY(bool fetchesFile READ fetchesFile WRITE setFetchesFile NOTIFY inputsChanged)
    Q_PROPERTY(QString mimeType READ mimeType NOTIFY stateChanged)
    // An image's size in points from its file's header, before any decoding; empty until known
    // and for what is no image.
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY stateChanged)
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
    const QString& mimeType() const noexcept { return mimeType_; }
    QSizeF imageSize() const noexcept { return imageSize_; }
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

signals:
    void inputsChanged();
    void stateChanged();

private:
    void load();
    QCoro::Task<void> run(int generation);
    QCoro::Task<void> readRecord(int generation);

    QPointer<mgkit::HostModel> host_;
    QString attachmentId_;
    QString localFile_;
    QString file_;
    QString recordName_;
    QString mimeType_;
    QSizeF imageSize_;
    bool fetchesFile_ = true;
    bool showsWhenLoaded_ = false;
    bool loading_ = false;
    mgkit::MediaLoading loading_state_;
    int generation_ = 0;
};

} // namespace mgui
