#pragma once
// The devices paired with one host, listed while it is connected: loaded each time the list
// shows (a failed load keeps the list), this device first and marked, every other one revocable
// without confirmation. A failed revocation stays in `error` until one succeeds.

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Client/Devices.hpp"
#include "MGKit/Records/RecordListModel.hpp"
#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

namespace PairedDevicesSetting {
inline const QString title = QStringLiteral("Paired devices");
inline const QStringList keywords{"device", "devices", "phone", "revoke", "unpair", "link", "linked", "trust"};
inline const QString footer =
    QStringLiteral("Clients paired with each host, and its other hosts, which a client paired with both links so they "
                   "trust each other. Removing one unpairs it.");
inline const QString thisDevice = QStringLiteral("This device");
} // namespace PairedDevicesSetting

class PairedDevicesModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    // The device's fields, and title, displayName, isThisDevice and detail: "This device" or
    // "Last seen " and how long ago. Rows change in place as the host's list does.
    Q_PROPERTY(mgkit::RecordListModel* rows READ rows CONSTANT)
    // "devices-" and the host's name.
    Q_PROPERTY(QString identifier READ identifier NOTIFY valueChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    explicit PairedDevicesModel(QObject* parent = nullptr);
    QString title() const { return PairedDevicesSetting::title; }
    mgkit::RecordListModel* rows() const noexcept { return rows_; }
    // The rows, as maps.
    QVariantList devices() const;
    QString identifier() const;
    QString footer() const { return PairedDevicesSetting::footer; }
    // Asks the host for its list again; nothing while disconnected.
    Q_INVOKABLE void load();
    // The device of that key in the list.
    Q_INVOKABLE void revoke(const QString& publicKey);
    // "Last seen " and the time since `lastSeenAtMs`, in words.
    static QString lastSeenText(std::int64_t lastSeenAtMs, std::int64_t nowMs);
    // The clock of the "Last seen" texts (milliseconds since 1970).
    void setNow(std::function<std::int64_t()> now) { now_ = std::move(now); }

protected:
    // Rows and identifier belong to the host shown: another host re-reads them.
    void reset() override { refresh(); }
    void follow(mgkit::HostModel* h) override;

private:
    void refresh();
    mgkit::RecordList<mgkit::Device>* rows_;
    std::function<std::int64_t()> now_;
    bool wasConnected_ = false;
};

} // namespace mgui
