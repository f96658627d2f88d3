#pragma once
// Tells when the machine's network path may have changed: on Linux every address, link and route
// notification of the kernel (a move between two Wi-Fi networks changes the gateway even when the
// medium stays the same). The path itself is described by networkPathKey(), compared for equality
// only.

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace mgkit {

class NetworkWatch : public QObject {
    Q_OBJECT
public:
    explicit NetworkWatch(QObject* parent = nullptr);
    ~NetworkWatch() override;
    // False where the kernel's notifications cannot be had: the owner falls back on what it has.
    bool isWatching() const noexcept { return fd_ >= 0; }

signals:
    // Once per burst of notifications, from the event loop.
    void changed();

private:
    void drain();
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool pending_ = false;
};

// The gateways of the kernel's routing tables as text ("eth0 192.0.2.1"), from the contents of
// /proc/net/route and /proc/net/ipv6_route; lines that do not read are skipped.
QStringList gatewaysFrom(const QString& ipv4Routes, const QString& ipv6Routes);

// The network path: the reachability the caller knows, the running interfaces in order with
// their addresses, and the gateways.
QString networkPathKey(const QString& reachability);

} // namespace mgkit
