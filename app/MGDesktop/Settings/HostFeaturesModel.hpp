#pragma once
// The right column of the hosts pane for one host: its name, address and status, and the
// one-time pairing code a phone or other device pairs with. Each showing of the code asks the
// host for a new invitation; hiding it forgets it.

#include <cstdint>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class HostFeaturesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString title READ title NOTIFY hostChanged)
    Q_PROPERTY(QString address READ address NOTIFY hostChanged)
    Q_PROPERTY(QString status READ status NOTIFY hostChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY hostChanged)
    Q_PROPERTY(QString pairFooter READ pairFooter NOTIFY hostChanged)
    Q_PROPERTY(QString relayAccount READ relayAccount NOTIFY hostChanged)
    Q_PROPERTY(bool showsCode READ showsCode NOTIFY codeChanged)
    Q_PROPERTY(QString showCodeTitle READ showCodeTitle NOTIFY codeChanged)
    Q_PROPERTY(QString inviteUrl READ inviteUrl NOTIFY codeChanged)
    Q_PROPERTY(QString inviteExpiry READ inviteExpiry NOTIFY codeChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY codeChanged)
    Q_PROPERTY(bool isLoadingCode READ isLoadingCode NOTIFY codeChanged)

public:
    explicit HostFeaturesModel(QObject* parent = nullptr) : QObject(parent) {}

    mgkit::HostModel* host() const { return host_; }
    // Another host starts with the code hidden.
    void setHost(mgkit::HostModel* host);

    QString title() const { return host_ ? host_->hostNameText() : QString(); }
    // "This computer" for the local host, else every direct address and the relay, joined by ", ".
    QString address() const;
    QString status() const;
    bool isConnected() const { return host_ && host_->isConnected(); }
    QString pairFooter() const;
    // "@handle" of the host's relay account, or "No account".
    QString relayAccount() const;

    bool showsCode() const noexcept { return showsCode_; }
    QString showCodeTitle() const { return showsCode_ ? QStringLiteral("Hide Pairing Code") : QStringLiteral("Show Pairing Code"); }
    Q_INVOKABLE void toggleCode();
    QString inviteUrl() const { return inviteUrl_; }
    QString inviteExpiry() const;
    QString codeError() const { return codeError_; }
    bool isLoadingCode() const { return showsCode_ && inviteUrl_.isEmpty() && codeError_.isEmpty(); }
    // "Pairs one device, until " and the time of day (the local time zone).
    static QString expiryText(std::int64_t expiresAtMs);

signals:
    void hostChanged();
    void codeChanged();

private:
    void hideCode();

    QPointer<mgkit::HostModel> host_;
    bool showsCode_ = false;
    unsigned showing_ = 0; // an answer for an earlier showing is dropped
    QString inviteUrl_, codeError_;
    std::int64_t expiresAt_ = 0;
};

} // namespace mgdesktop
