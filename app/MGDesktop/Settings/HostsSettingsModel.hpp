#pragma once
// The hosts pane of the settings window: one row per known host (this machine's first) with its
// state, the host whose settings show (the one picked, else the selected workspace's, else the
// first), forgetting a remote host, and pairing from a pasted link through the host list's
// confirmation.

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class AppModel;

class HostsSettingsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString shownHostId READ shownHostId NOTIFY shownChanged)
    Q_PROPERTY(QString shownHostName READ shownHostName NOTIFY shownChanged)
    Q_PROPERTY(mgkit::HostModel* shownHost READ shownHost NOTIFY shownChanged)
    Q_PROPERTY(bool canRemoveShown READ canRemoveShown NOTIFY shownChanged)
    Q_PROPERTY(bool hasLocalHost READ hasLocalHost NOTIFY shownChanged)
    Q_PROPERTY(mgkit::HostModel* localHost READ localHost NOTIFY shownChanged)
    Q_PROPERTY(QString pairPhoneTitle READ pairPhoneTitle CONSTANT)
    Q_PROPERTY(QString showPairingCodeTitle READ showPairingCodeTitle CONSTANT)
    Q_PROPERTY(QString pairingLink READ pairingLink WRITE setPairingLink NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingError READ pairingError NOTIFY pairingChanged)

public:
    // updateLabel: "Update available: " and the version while the host has one to install, else empty.
    enum Role { HostIdRole = Qt::UserRole + 1, HostNameRole, StatusRole, DotColorRole, IsShownRole, IsLocalRole, UpdateLabelRole };

    explicit HostsSettingsModel(QObject* parent = nullptr);

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The shown host among the listed ones.
    mgkit::HostModel* shownHost() const;
    QString shownHostId() const;
    QString shownHostName() const;
    bool canRemoveShown() const;
    bool hasLocalHost() const;
    // This computer's own host, which a phone pairs with from here; none without one.
    mgkit::HostModel* localHost() const;
    static QString pairPhoneTitle() { return QStringLiteral("Pair a phone with this computer"); }
    static QString showPairingCodeTitle() { return QStringLiteral("Show Pairing Code"); }

    Q_INVOKABLE void choose(const QString& hostId);
    Q_INVOKABLE void removeShown();
    QString pairingLink() const { return pairingLink_; }
    void setPairingLink(const QString& link);
    QString pairingError() const { return pairingError_; }
    // Turns the link into a proposal the user confirms; the field empties once it reads.
    Q_INVOKABLE void pair();

    // The status line of a row; this machine's own host says so first.
    static QString statusText(const mgkit::HostModel& host);

signals:
    void appChanged();
    void shownChanged();
    void pairingChanged();

private:
    // Follows the host list in place: rows of hosts gone are removed, new ones inserted.
    void syncRows();
    void watch(mgkit::HostModel* host);
    // After anything that may pick another host to show.
    void shownMayHaveChanged();

    QPointer<AppModel> app_;
    std::optional<std::string> chosenHostId_;
    QString pairingLink_, pairingError_;
    std::vector<QPointer<mgkit::HostModel>> rows_;
    QPointer<mgkit::HostModel> lastShown_;
};

} // namespace mgdesktop
