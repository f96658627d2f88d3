/*
 * Finds out whether a newer release exists by downloading a small JSON manifest and comparing its
 * version with the running one. checkForUpdates drives the work: it tests the address, awaits
 * fetch, parses the bytes, compares, and turns the result or the failure into the status text. The
 * timer calls the same method, and schedule starts or stops that timer whenever a setting changes.
 * The checking_ flag keeps two checks from overlapping.
 */
#include "MGDesktop/App/UpdateController.hpp"

#include <memory>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

#include <qcoro/qcoronetworkreply.h>

#include "MGDesktop/App/AppSettings.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgdesktop {

namespace {

// The constructor reads and the setters write through these two helpers, so changing a name drops
// what users have already stored.
QString urlKey() { return mgkit::DeviceProfile::key(QStringLiteral("updatesManifestURL")); }
QString autoKey() { return mgkit::DeviceProfile::key(QStringLiteral("updatesAutomaticallyCheck")); }

} // namespace

ReleaseManifest ReleaseManifest::parse(const QByteArray& json) {
    QJsonParseError error;
    auto doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw mgkit::Error(QStringLiteral("the release manifest is not a JSON object"));
    auto o = doc.object();
    auto version = o.value("version");
    // The version must be a JSON string: a number such as 1.4 is refused, and so is text of spaces
    // only. Missing notes just come out empty.
    if (!version.isString() || version.toString().trimmed().isEmpty())
        throw mgkit::Error(QStringLiteral("the release manifest names no version"));
    return {version.toString().trimmed(), o.value("notes").toString()};
}

int compareVersions(const QString& a, const QString& b) {
    auto pa = a.split('.'), pb = b.split('.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // A missing part counts as 0, so 1.4 equals 1.4.0. For 1.10 against 1.9 the first parts
        // tie, then 10 > 9 gives 1.
        const QString x = i < pa.size() ? pa[i] : QStringLiteral("0");
        const QString y = i < pb.size() ? pb[i] : QStringLiteral("0");
        bool okX = false, okY = false;
        auto nx = x.toULongLong(&okX), ny = y.toULongLong(&okY);
        if (okX && okY) {
            if (nx != ny) return nx < ny ? -1 : 1;
        } else if (okX != okY) {
            // Just one side is a number here, and it sorts first: 1.9 comes before 1.x.
            return okX ? -1 : 1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

bool isAllowedManifestUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

QString UpdateController::noAddressText() { return QStringLiteral("Set the address of the release manifest to check for updates."); }
QString UpdateController::upToDateText() { return QStringLiteral("mossy.gecko is up to date."); }
QString UpdateController::availableText(const QString& version) {
    return QStringLiteral("mossy.gecko %1 is available. Install it with your package manager.").arg(version);
}
QString UpdateController::failedText(const QString& why) { return QStringLiteral("Could not check for updates: ") + why; }

UpdateController::UpdateController(QString version, QString settingsFile, QObject* parent)
    : QObject(parent), version_(std::move(version)), settingsFile_(std::move(settingsFile)),
      network_(new QNetworkAccessManager(this)) {
    auto settings = openAppSettings(settingsFile_);
    manifestUrl_ = settings->value(urlKey()).toString();
    automaticallyChecks_ = settings->value(autoKey(), false).toBool();
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(checkEvery));
    // The returned task is dropped: a QCoro coroutine starts at once and runs on without its task
    // object.
    connect(&timer_, &QTimer::timeout, this, [this] { checkForUpdates(); });
    schedule();
}

void UpdateController::setAutomaticallyChecks(bool on) {
    if (on == automaticallyChecks_) return;
    automaticallyChecks_ = on;
    openAppSettings(settingsFile_)->setValue(autoKey(), on);
    schedule();
    emit settingsChanged();
}

void UpdateController::setManifestUrl(const QString& url) {
    const QString text = url.trimmed();
    // Compared after trimming, so added spaces cause no write and no signal. The text is stored
    // unjudged; checkForUpdates tests it.
    if (text == manifestUrl_) return;
    manifestUrl_ = text;
    openAppSettings(settingsFile_)->setValue(urlKey(), text);
    schedule();
    emit settingsChanged();
}

void UpdateController::schedule() {
    // Background checks run only when turned on and an address is set.
    if (automaticallyChecks_ && !manifestUrl_.isEmpty()) {
        // A running timer is left alone, as start() would begin the 24 hours anew on a changed
        // address.
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void UpdateController::setStatus(QString status, QString available) {
    if (status == status_ && available == availableVersion_) return;
    status_ = std::move(status);
    availableVersion_ = std::move(available);
    emit statusChanged();
}

QCoro::Task<QByteArray> UpdateController::fetch(QUrl url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    // Every hop of a redirect must be an allowed address too.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QPointer<QNetworkReply> reply = network_->get(request);
    // Under this policy a redirect waits until redirectAllowed is emitted; aborting instead ends
    // the request with an error.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        if (isAllowedManifestUrl(to)) emit reply->redirectAllowed();
        else reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > manifestLimit) reply->abort();
    });
    co_await qCoro(reply.data()).waitForFinished();
    // The reply is a child of network_, so it dies with the controller, and the QPointer is then
    // null.
    if (!reply) throw mgkit::Error(QStringLiteral("the request was cancelled"));
    // Deletion waits for the event loop, so the reads below still work.
    reply->deleteLater();
    // Tested before the error, so a body over 1,048,576 bytes that is still buffered is reported
    // as too large, not as an aborted transfer.
    if (reply->bytesAvailable() > manifestLimit) throw mgkit::Error(QStringLiteral("the release manifest is too large"));
    if (reply->error() != QNetworkReply::NoError) throw mgkit::Error(reply->errorString());
    co_return reply->readAll();
}

QCoro::Task<void> UpdateController::checkForUpdates() {
    if (checking_) co_return;
    if (manifestUrl_.isEmpty()) {
        setStatus(noAddressText(), {});
        co_return;
    }
    const QUrl url(manifestUrl_);
    if (!isAllowedManifestUrl(url)) {
        setStatus(failedText(QStringLiteral("the address must start with https://")), {});
        co_return;
    }
    QPointer<UpdateController> self(this);
    // Set before the first wait, so a timer tick during a user's check returns at the top.
    checking_ = true;
    emit statusChanged();
    QString status, available;
    try {
        auto manifest = ReleaseManifest::parse(co_await fetch(url));
        if (compareVersions(manifest.version, version_) > 0) {
            status = availableText(manifest.version);
            available = manifest.version;
        } else {
            status = upToDateText();
        }
    } catch (const std::exception& e) {
        status = failedText(QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    checking_ = false;
    // Emitted apart from setStatus, which stays silent when a check ends with the same text as the
    // last one.
    emit statusChanged();
    setStatus(status, available);
}

} // namespace mgdesktop
