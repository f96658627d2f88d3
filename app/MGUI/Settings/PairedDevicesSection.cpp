/*
 * Mirrors a host's paired devices into rows and words how long ago each was last seen. follow()
 * ties the rows to the host: a change of its devices or state runs refresh(), and a fresh
 * connection runs load() before that. load() touches no rows itself; refresh() reads them from the
 * host's list, and revoke() looks its device up there too.
 */
#include "MGUI/Settings/PairedDevicesSection.hpp"

#include <algorithm>

#include <QDateTime>

#include "MGKit/Records/Coding.hpp"

namespace mgui {

using mgkit::qs;

PairedDevicesModel::PairedDevicesModel(QObject* parent) : HostSectionModel(parent) {
    using Device = mgkit::Device;
    // Asks for the current host on each call, so the same rows serve whichever host is set;
    // without one, no device counts as this one.
    auto isMine = [this](const Device& d) { return host() && d.publicKey == host()->devicePublicKey(); };
    rows_ = new mgkit::RecordList<Device>(
        [](const Device& d) { return qs(d.publicKey); },
        {{"title", [](const Device& d) { return QVariant(qs(mgkit::title(d))); }},
         {"displayName", [](const Device& d) { return QVariant(qs(mgkit::displayName(d))); }},
         {"isThisDevice", [isMine](const Device& d) { return QVariant(isMine(d)); }},
         {"detail",
          [this, isMine](const Device& d) {
              const std::int64_t now = now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
              return QVariant(isMine(d) ? PairedDevicesSetting::thisDevice : lastSeenText(d.lastSeenAt, now));
          }}},
        this);
}

QVariantList PairedDevicesModel::devices() const {
    QVariantList out;
    for (int i = 0; i < rows_->count(); ++i) out << rows_->get(i);
    return out;
}

void PairedDevicesModel::refresh() {
    // Listed only while the host is connected.
    rows_->sync(host() && host()->isConnected() ? host()->sortedDevices() : std::vector<mgkit::Device>{});
}

QString PairedDevicesModel::identifier() const {
    return QStringLiteral("devices-") + (host() ? host()->hostNameText() : QString());
}

QString PairedDevicesModel::lastSeenText(std::int64_t lastSeenAtMs, std::int64_t nowMs) {
    const std::int64_t ago = nowMs - lastSeenAtMs;
    // Only minutes and hours can arrive here as 1: the longer units have their own words for that
    // range.
    auto count = [](std::int64_t n, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
    };
    constexpr std::int64_t minute = 60'000, hour = 60 * minute, day = 24 * hour;
    // The tests run from short to long and the divisions round down: 90 minutes read "1 hour ago",
    // 13 days "last week", and 14 days give 14 / 7, "2 weeks ago". A day is a span of 24 hours,
    // not a calendar date.
    QString when;
    if (ago < minute) when = QStringLiteral("now"); // also a clock a little ahead of ours
    else if (ago < hour) when = count(ago / minute, "minute");
    else if (ago < day) when = count(ago / hour, "hour");
    else if (ago < 2 * day) when = QStringLiteral("yesterday");
    else if (ago < 7 * day) when = count(ago / day, "day");
    else if (ago < 30 * day) when = ago < 14 * day ? QStringLiteral("last week") : count(ago / (7 * day), "week");
    else if (ago < 365 * day) when = ago < 60 * day ? QStringLiteral("last month") : count(ago / (30 * day), "month");
    else when = ago < 2 * 365 * day ? QStringLiteral("last year") : count(ago / (365 * day), "year");
    return QStringLiteral("Last seen ") + when;
}

void PairedDevicesModel::load() {
    if (!host() || !host()->isConnected()) return;
    // The host goes in as a parameter, not a capture: the coroutine's frame keeps parameters
    // across the wait, while captures would go with the lambda when load() returns.
    auto task = [](QPointer<mgkit::HostModel> host) -> QCoro::Task<void> {
        try {
            co_await host->loadDevices();
        } catch (const std::exception&) {
            // The list stays as it was.
        }
    };
    task(host());
}

void PairedDevicesModel::revoke(const QString& publicKey) {
    if (!host() || !host()->devices()) return;
    const auto& list = *host()->devices();
    auto it = std::find_if(list.begin(), list.end(), [&](const mgkit::Device& d) { return qs(d.publicKey) == publicKey; });
    if (it == list.end()) return;
    // Copied, since `it` points into the host's list, which may change while the request runs.
    run([device = *it](mgkit::HostModel* h) { return h->revokeDevice(device); }, Clears::OnSuccess);
}

void PairedDevicesModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::devicesChanged, this, &PairedDevicesModel::refresh);
    // The identifier carries the host's name.
    connect(h, &mgkit::HostModel::infoChanged, this, &PairedDevicesModel::valueChanged);
    // The list shows while the host is connected, and each showing asks for it again.
    connect(h, &mgkit::HostModel::stateChanged, this, [this, h] {
        const bool connected = h->isConnected();
        if (connected && !wasConnected_) load();
        wasConnected_ = connected;
        refresh();
    });
    // Recorded before the first load: otherwise the next state change of an already connected host
    // would pass for a new connection and load again.
    wasConnected_ = h->isConnected();
    refresh();
    load();
}

} // namespace mgui
