/*
 * Builds the set of permission probes the app uses, either real ones or ones answering from a
 * parsed table; launch() picks between them. The blocking probes, a file open and D-Bus calls, run
 * on the thread pool and are awaited, so the calling thread isn't held up. Failures come back as
 * states or an empty optional, not as errors.
 */
#include "MGDesktop/Permissions/PermissionChecks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace mgdesktop {

std::optional<PermissionState> probePath(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return PermissionState::granted;
    }
    // Only a refusal counts as missing; a path that doesn't exist (ENOENT) says nothing about
    // permission and gives none.
    if (errno == EPERM || errno == EACCES) return PermissionState::missing;
    return std::nullopt;
}

// Candidates that give none are passed over, so a nonexistent path early in the list doesn't hide
// a later one that opens or is refused.
PermissionState probeFirstAnswering(const std::vector<std::string>& candidates) {
    for (const auto& c : candidates)
        if (probePath(c)) {
            // Probed once more: that answer is the state; one that vanished meanwhile is unknown.
            return probePath(c).value_or(PermissionState::unknown);
        }
    return PermissionState::unknown;
}

PermissionState notificationServiceState() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return PermissionState::unknown;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    auto registered = bus.interface()->isServiceRegistered(service);
    if (registered.isValid() && registered.value()) return PermissionState::granted;
    // The bus can start a service on demand, so one that isn't running is looked up here too
    // before it is called missing.
    auto activatable = bus.interface()->activatableServiceNames();
    // Unknown needs both queries to fail; one valid reply without the service is enough for
    // missing.
    if (!registered.isValid() && !activatable.isValid()) return PermissionState::unknown;
    if (activatable.isValid() && activatable.value().contains(service)) return PermissionState::granted;
    return PermissionState::missing;
}

namespace {

// Blocking work on the thread pool, awaited on the GUI thread.
template <class F>
QCoro::Task<PermissionState> offThread(F work) {
    co_return co_await QtConcurrent::run(work);
}

} // namespace

PermissionChecks PermissionChecks::system() {
    PermissionChecks c;
    c.fullDiskAccess = []() -> QCoro::Task<PermissionState> {
        co_return co_await offThread([] { return probeFirstAnswering({QDir::homePath().toStdString()}); });
    };
    c.automation = [](bool) -> QCoro::Task<PermissionState> { co_return PermissionState::notNeeded; };
    c.notifications = []() -> QCoro::Task<PermissionState> { co_return co_await offThread(notificationServiceState); };
    c.requestNotifications = []() -> QCoro::Task<void> { co_return; };
    return c;
}

std::map<Permission, PermissionState> PermissionChecks::parseFake(const QString& value) {
    std::map<Permission, PermissionState> table;
    for (const QString& piece : value.split(',', Qt::SkipEmptyParts)) {
        // Empty parts are dropped, so "fda=" has one part and is skipped below, and
        // "fda=missing=x" is read as fda=missing.
        auto parts = piece.split('=', Qt::SkipEmptyParts);
        if (parts.size() < 2) continue;
        auto p = permissionFrom(parts[0].toStdString());
        auto s = permissionStateFrom(parts[1].toStdString());
        if (p && s) table.emplace(*p, *s); // a repeat keeps the first
    }
    return table;
}

PermissionChecks PermissionChecks::fake(const QString& value) {
    // The probes hold the table through a shared pointer, so copies of the PermissionChecks read
    // one unchanging table.
    auto table = std::make_shared<const std::map<Permission, PermissionState>>(parseFake(value));
    auto state = [table](Permission p) {
        auto it = table->find(p);
        return it == table->end() ? PermissionState::granted : it->second;
    };
    PermissionChecks c;
    c.fullDiskAccess = [state]() -> QCoro::Task<PermissionState> { co_return state(Permission::fullDiskAccess); };
    c.automation = [state](bool) -> QCoro::Task<PermissionState> { co_return state(Permission::automation); };
    c.notifications = [state]() -> QCoro::Task<PermissionState> { co_return state(Permission::notifications); };
    c.requestNotifications = []() -> QCoro::Task<void> { co_return; };
    return c;
}

PermissionChecks PermissionChecks::launch(const QProcessEnvironment& env) {
    const QString name = QStringLiteral("MG_PERMISSIONS_FAKE");
    return env.contains(name) ? fake(env.value(name)) : system();
}

} // namespace mgdesktop
