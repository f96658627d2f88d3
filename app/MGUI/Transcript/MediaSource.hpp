#pragma once
// One attachment of a chat as a local file for the media views: downloaded once into the app's
// private media folder, a failure logged and shown as a retry, a retry loading again. "Show in
// folder" opens the folder that holds the copy (the file itself is never run).

#include <QObject>
#include <QPointer>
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
    QUrl file() const { return file_.isEmpty() ? QUrl() : QUrl::fromLocalFile(file_); }
    QString name() const;
    const QString& path() const noexcept { return file_; }
    bool isLoading() const noexcept { return loading_; }
    bool failed() const noexcept { return loading_state_.failed; }
    static QString failedText() { return QString::fromUtf8(mgkit::MediaLoading::failedText); }
    static QString failedSymbol() { return QString::fromLatin1(mgkit::MediaLoading::failedSymbol); }

    Q_INVOKABLE void retry();
    // Opens the folder holding the local copy; false before it is there.
    Q_INVOKABLE bool showInFolder() const;

signals:
    void inputsChanged();
    void stateChanged();

private:
    void load();
    QCoro::Task<void> run(int generation);

    QPointer<mgkit::HostModel> host_;
    QString attachmentId_;
    QString file_;
    bool loading_ = false;
    mgkit::MediaLoading loading_state_;
    int generation_ = 0;
};

} // namespace mgui
