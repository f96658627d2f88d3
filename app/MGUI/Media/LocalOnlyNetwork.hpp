#pragma once
// The QML engine's network: it refuses every request but the app's own resources (qrc:) and
// files inside the app's own media and cache folders. Views never need the network (media reach
// the app through the host protocol as files it saved itself), so an address inside an outside
// text or image source reaches nothing, whatever slips through a view.

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QStandardPaths>
#include <QStringList>

#include "MGKit/Chat/AttachmentUpload.hpp"
#include "MGKit/Transcript/MediaFile.hpp"

namespace mgui {

class LocalOnlyNetwork : public QNetworkAccessManager {
public:
    LocalOnlyNetwork(QStringList folders, QObject* parent) : QNetworkAccessManager(parent), folders_(std::move(folders)) {
        setAutoDeleteReplies(true);
    }

    bool allows(const QUrl& url) const {
        if (url.scheme() == QLatin1String("qrc")) return true;
        if (!url.isLocalFile()) return false;
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (file.isEmpty()) return false;
        for (const auto& folder : folders_) {
            const QString base = QFileInfo(folder).canonicalFilePath();
            if (!base.isEmpty() && file.startsWith(base + QLatin1Char('/'))) return true;
        }
        return false;
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        if (op == GetOperation && allows(request.url())) return QNetworkAccessManager::createRequest(op, request, data);
        // An address of no scheme: the reply fails at once and opens no connection.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl(QStringLiteral("refused:"))), nullptr);
    }

private:
    QStringList folders_;
};

class LocalOnlyNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit LocalOnlyNetworkFactory(QStringList folders = appFolders()) : folders_(std::move(folders)) {}
    QNetworkAccessManager* create(QObject* parent) override { return new LocalOnlyNetwork(folders_, parent); }

    // The app's media folder, its uploads' folder and its cache.
    static QStringList appFolders() {
        QStringList out;
        if (auto media = mgkit::MediaFile::directory()) out << *media;
        out << mgkit::AttachmentUpload::temporaryDirectory();
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!cache.isEmpty()) out << cache;
        return out;
    }

private:
    QStringList folders_;
};

} // namespace mgui
