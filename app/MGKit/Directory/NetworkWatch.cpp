/*
 * Listens on a netlink route socket, turns the kernel's messages into changed() signals, and
 * builds the text key that tells one network path from another. The constructor opens and binds
 * the socket, a notifier calls drain() when it becomes readable, and drain() queues one report for
 * however many messages came. The key is built from the interface list and the /proc route tables
 * without the socket, so networkPathKey() works even where watching could not start.
 */
#include "MGKit/Directory/NetworkWatch.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QSocketNotifier>

namespace mgkit {

NetworkWatch::NetworkWatch(QObject* parent) : QObject(parent) {
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd_ < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // Back to -1, since isWatching() and the destructor both go by this value.
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

NetworkWatch::~NetworkWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void NetworkWatch::drain() {
    // What the notifications say is not needed: the path is read again as a whole.
    char buffer[8192];
    // Emptied completely, because the notifier fires again as long as unread messages remain. With
    // nothing left, recv returns -1 instead of blocking.
    while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    if (pending_) return;
    pending_ = true;
    // A change comes as a burst (link, addresses, routes): one report after the burst.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a message drained while a slot runs queues
            // another report instead of being swallowed.
            pending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

namespace {

// "0102A8C0" (the kernel's byte order on little-endian machines) as 192.168.2.1.
QString ipv4FromHex(const QString& hex) {
    bool ok = false;
    const quint32 raw = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8) return {};
    // Swaps the four bytes: 0x0102A8C0 becomes 0xC0A80201, which QHostAddress reads as
    // 192.168.2.1.
    const quint32 host = ((raw & 0xff) << 24) | ((raw & 0xff00) << 8) | ((raw >> 8) & 0xff00) | (raw >> 24);
    return QHostAddress(host).toString();
}

// The digits are already in network order, so each pair becomes one byte without swapping.
QString ipv6FromHex(const QString& hex) {
    if (hex.size() != 32) return {};
    Q_IPV6ADDR a;
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        a[i] = quint8(hex.mid(i * 2, 2).toUInt(&ok, 16));
        if (!ok) return {};
    }
    return QHostAddress(a).toString();
}

QString readAll(const char* path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll());
}

} // namespace

QStringList gatewaysFrom(const QString& ipv4Routes, const QString& ipv6Routes) {
    QStringList out;
    const auto v4 = ipv4Routes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < v4.size(); ++i) { // the first line names the columns
        const auto f = v4[i].simplified().split(QLatin1Char(' '));
        if (f.size() < 3) continue;
        const auto gateway = ipv4FromHex(f[2]);
        // A gateway of all zeros marks a directly attached network, which has no router to report.
        if (!gateway.isEmpty() && gateway != QLatin1String("0.0.0.0")) out << f[0] + QLatin1Char(' ') + gateway;
    }
    for (const auto& line : ipv6Routes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto f = line.simplified().split(QLatin1Char(' '));
        // This table has no heading line, so reading starts at the first one. The next hop is the
        // fifth column and the device the tenth.
        if (f.size() < 10) continue;
        const auto gateway = ipv6FromHex(f[4]);
        if (!gateway.isEmpty() && gateway != QLatin1String("::")) out << f[9] + QLatin1Char(' ') + gateway;
    }
    return out;
}

QString networkPathKey(const QString& reachability, const std::vector<NetworkInterfaceState>& interfaces,
                       const QStringList& gateways) {
    QStringList parts{reachability};
    for (const auto& i : interfaces) parts << i.name;
    parts << QStringLiteral("via") << gateways;
    return parts.join(QLatin1Char(' '));
}

QString networkPathKey(const QString& reachability) {
    std::vector<NetworkInterfaceState> running;
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        NetworkInterfaceState state{i.name(), {}};
        for (const auto& a : i.addressEntries()) state.addresses << a.ip().toString();
        running.push_back(std::move(state));
    }
    return networkPathKey(reachability, running, gatewaysFrom(readAll("/proc/net/route"), readAll("/proc/net/ipv6_route")));
}

} // namespace mgkit

#include "moc_NetworkWatch.cpp"
