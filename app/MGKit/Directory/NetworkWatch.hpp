#pragma once
// Tells when the machine's network path may have changed: on Linux every address, link and route
// notification of the kernel (a move between two Wi-Fi networks changes the gateway even when the
// medium stays the same). The path itself is described by networkPathKey(), compared for equality
// only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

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

// One running interface as the system lists it.
struct NetworkInterfaceState {
    QString name;
    QStringList addresses;
};

// The network path's key: the reachability the caller knows, the names of the running
// interfaces in their order, and the gateways. Addresses are no part of it: a renewed lease or
// a new temporary IPv6 address on the same network is no other path.
QString networkPathKey(const QString& reachability, const std::vector<NetworkInterfaceState>& interfaces,
                       const QStringList& gateways);
// The same of the machine's network now.
QString networkPathKey(const QString& reachability);

} // namespace mgkit
