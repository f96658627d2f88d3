#pragma once
// App updates: an own small checker of a release manifest (a JSON document naming the newest
// version) at an address the user sets. Checking is off until the user turns it on and gives
// the address; installing is left to the package manager. Both settings are kept in the app's
// settings under the profile's prefix.
//
// The manifest: {"version": "1.4.0", "notes": "…"}; only "version" is required. It is read from
// an https:// address (plain http only on a loopback address), at most 1 MiB, within 30 s.

#include <chrono>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace mgdesktop {

struct ReleaseManifest {
    QString version;
    QString notes;
    // Reads the document; throws mgkit::Error with the reason.
    static ReleaseManifest parse(const QByteArray& json);
};

// Dotted versions compared part by part as numbers ("1.10" after "1.9"); a part that is not a
// number compares as text after every number. Negative, zero or positive.
int compareVersions(const QString& a, const QString& b);

// Whether the address may serve the manifest: https, or http on a loopback address.
bool isAllowedManifestUrl(const QUrl& url);

class UpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model owns it.")
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY settingsChanged)
    Q_PROPERTY(QString manifestUrl READ manifestUrl WRITE setManifestUrl NOTIFY settingsChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY statusChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY statusChanged)

public:
    static constexpr std::chrono::hours checkEvery{24};
    static constexpr qint64 manifestLimit = 1 << 20;

    // `settingsFile` empty: the app's settings. `version` empty shows "—".
    explicit UpdateController(QString version, QString settingsFile = {}, QObject* parent = nullptr);

    QString version() const { return version_.isEmpty() ? QStringLiteral("\u2014") : version_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    void setAutomaticallyChecks(bool on);
    QString manifestUrl() const { return manifestUrl_; }
    void setManifestUrl(const QString& url);
    bool isChecking() const noexcept { return checking_; }
    QString status() const { return status_; }
    QString availableVersion() const { return availableVersion_; }

    // A check the user asked for; its outcome is the status line.
    QCoro::Task<void> checkForUpdates();
    Q_INVOKABLE void checkForUpdatesLater() { checkForUpdates(); }

    static QString noAddressText();
    static QString upToDateText();
    static QString availableText(const QString& version);
    static QString failedText(const QString& why);
    static inline const QString footer = QStringLiteral(
        "Updates come from mossy.gecko. The app only tells you of a new release; install it with your package manager.");

signals:
    void settingsChanged();
    void statusChanged();

private:
    void setStatus(QString status, QString available);
    void schedule();
    QCoro::Task<QByteArray> fetch(QUrl url);

    QString version_, settingsFile_, manifestUrl_, status_, availableVersion_;
    bool automaticallyChecks_ = false;
    bool checking_ = false;
    QTimer timer_;
    QNetworkAccessManager* network_;
};

} // namespace mgdesktop
