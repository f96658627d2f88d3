// The start sequence and the restart of the local daemon.
#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/AppSettings.hpp"
#include "MGDesktop/App/DemoTyping.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "MGKit/Client/Async.hpp"
#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Protocol/HostRequest.hpp"
#include "MGKit/Samples/HostileSample.hpp"
#include "MGKit/Samples/SampleData.hpp"

namespace mgdesktop {

namespace {

bool hasActiveAgents(const mgkit::HostModel& host) {
    for (const auto& [id, s] : host.sessions()) {
        using A = mgkit::AgentActivity;
        if (s.activity == A::Working || s.activity == A::NeedsInput || s.activity == A::Monitoring) return true;
    }
    return false;
}

QString describe(std::exception_ptr e) { return QString::fromStdString(mgkit::describe(e)); }

// Asks the daemon to shut down over a connection of its own, as this device.
QCoro::Task<void> shutDown(mgkit::HostRecord record, mg_crypto::KeyPair identity, std::string clientName) {
    mgkit::ConnectOptions options(record.endpoints.front(), identity, clientName, record.pairingToken, record.hostKey);
    auto connection = co_await mgkit::HostConnection::connect(std::move(options));
    std::exception_ptr failure;
    try {
        co_await connection->perform(mgkit::HostRequest::daemonShutdown);
    } catch (const mgkit::HostConnectionError&) {
        // The daemon may close the socket before its reply is out: it is going, as asked.
    } catch (...) {
        failure = std::current_exception();
    }
    connection->close();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

void AppModel::startLater() { start(); }

void AppModel::restartLocalDaemonLater() {
    auto run = [](QPointer<AppModel> self) -> QCoro::Task<void> {
        try {
            if (self) co_await self->restartLocalDaemon();
        } catch (...) {
        }
    };
    run(this);
}

QCoro::Task<void> AppModel::sleep(std::chrono::milliseconds d) { co_await pauseFor(d); }

void AppModel::startWithSamples() {
    if (started_) return;
    started_ = true;
    startedAt_ = env_.now();
    auto& directory = hosts_->directory();
    directory.setIdentity(mg_crypto::KeyPair::generate());
    directory.addSample(mgkit::HostileSample::shown(mgkit::SampleData::host()));
    directory.addSample(mgkit::HostileSample::shown(mgkit::SampleData::remoteHost()));
}

QCoro::Task<void> AppModel::start() {
    if (started_) co_return;
    started_ = true;
    startedAt_ = env_.now();
    QPointer<AppModel> self(this);
    DemoTyping::installIfRequested(env_.env);
    startNotifications();
    // The permission check runs alongside; the popup opens when it finds something missing.
    PermissionsController(*permissions_).askAtLaunch();
    try {
        co_await hosts_->start();
    } catch (...) {
        if (self) self->setStartupError(describe(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    if (env_.identity == std::nullopt && hosts_->identity()) env_.identity = hosts_->identity();
    daemon_.setConfirm(confirmByHandshake(*hosts_->identity(), hosts_->clientName()));

    LocalPairing pairing;
    try {
        pairing = co_await ensureLocalDaemon();
    } catch (...) {
        if (self) self->setStartupError(describe(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    superviseLocalDaemon(hosts_->add(pairing.record(), true));

    try {
        co_await restartLocalDaemonIfOutdated();
    } catch (...) {
        if (self) self->setStartupError(describe(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    const QString project = env_.env.value(QStringLiteral("MG_OPEN_PROJECT"));
    if (!project.isEmpty()) {
        try {
            co_await openProjectAt(project);
        } catch (...) {
            if (self) self->setStartupError(describe(std::current_exception()));
        }
    }
}

QString localConnectError(const mgkit::ConnectionState& state, QString& lastReason) {
    if (state.kind == mgkit::ConnectionState::Case::disconnected) lastReason = connectionStatusText(state);
    // An attempt still under way has given no reason yet: the host model's own bounds end it.
    if (lastReason.isEmpty()) return {};
    return QStringLiteral("Could not connect to the local daemon: ") + lastReason;
}

QCoro::Task<void> AppModel::waitUntilConnected(mgkit::HostModel* host) {
    QPointer<AppModel> self(this);
    QPointer<mgkit::HostModel> h(host);
    QString lastReason;
    for (;;) {
        if (!self || !h) throw mgkit::Error(QStringLiteral("The host is gone."));
        if (h->isConnected() && h->info()) break;
        const auto why = localConnectError(h->state(), lastReason);
        if (h->record().isLocal && startedAt_ && env_.now() - *startedAt_ >= timings_.connectWithin && !why.isEmpty() &&
            (startupError_.isEmpty() || startupError_ == connectError_)) {
            connectError_ = why; // follows the newest reason while the host is away
            setStartupError(connectError_);
        }
        co_await sleep(timings_.waitPoll);
    }
    localHostConnected();
}

QCoro::Task<LocalPairing> AppModel::ensureLocalDaemon() {
    // The controller's end also ends its wait, with this model gone.
    QPointer<AppModel> self(this);
    try {
        co_return co_await daemon_.ensureRunning();
    } catch (...) {
        if (self) self->connectError_ = describe(std::current_exception());
        throw;
    }
}

void AppModel::localHostConnected() {
    // The message of the connect limit or of a start that failed goes once the host is there.
    if (!connectError_.isEmpty() && startupError_ == connectError_) setStartupError({});
    connectError_.clear();
}

QCoro::Task<void> AppModel::restartLocalDaemonIfOutdated() {
    auto* local = hosts_->host("local");
    if (!local || env_.appVersion.isEmpty()) co_return;
    QPointer<AppModel> self(this);
    QPointer<mgkit::HostModel> host(local);
    co_await waitUntilConnected(local);
    if (!self || !host) co_return;
    if (QString::fromStdString(host->info()->version) == env_.appVersion) co_return;
    if (!hasActiveAgents(*host))
        co_await restartLocalDaemon();
    else
        setDaemonRestartPending(true);
}

QCoro::Task<void> AppModel::restartLocalDaemon() {
    auto* local = hosts_->host("local");
    if (!local) co_return;
    QPointer<AppModel> self(this);
    QPointer<mgkit::HostModel> host(local);
    setDaemonRestartPending(false);
    restarting_ = true;
    auto restarted = qScopeGuard([self] {
        if (self) self->restarting_ = false;
    });
    const auto oldPid = daemon_.lastPairing() ? daemon_.lastPairing()->pid : 0;
    co_await shutDown(local->record(), *hosts_->identity(), hosts_->clientName());
    co_await sleep(timings_.restartPause);
    if (!self) co_return;
    // A dying daemon still answers for a moment; starting before it is gone would reuse it.
    if (oldPid > 0) {
        bool gone = co_await daemon_.waitUntilGone(oldPid);
        if (!gone) throw mgkit::Error(QStringLiteral("The old mgd did not stop in time."));
    }
    if (!self) co_return;
    auto pairing = co_await ensureLocalDaemon();
    if (!self || !host) co_return;
    reachLocalDaemon(*host, pairing);
    co_await waitUntilConnected(host);
}

bool AppModel::reachLocalDaemon(mgkit::HostModel& host, const LocalPairing& pairing) {
    // A daemon on another port (or with another token) is reached where it now listens.
    auto record = pairing.record();
    if (record.endpoints == host.record().endpoints && record.pairingToken == host.record().pairingToken) return false;
    host.update(std::move(record));
    return true;
}

void AppModel::superviseLocalDaemon(mgkit::HostModel* host) {
    if (!host) return;
    connect(host, &mgkit::HostModel::stateChanged, this, [this, host] {
        if (host->state().kind == mgkit::ConnectionState::Case::disconnected) reviveLocalDaemon(host);
        else if (host->isConnected()) localHostConnected();
    });
}

QCoro::Task<void> AppModel::reviveLocalDaemon(mgkit::HostModel* local) {
    // Only a daemon whose process is gone is started again; one that lives is left to the host
    // model's own retries, and a restart under way starts its own.
    const pid_t pid = daemon_.lastPairing() ? daemon_.lastPairing()->pid : 0;
    if (reviving_ || restarting_ || pid <= 0 || DaemonController::processExists(pid)) co_return;
    QPointer<AppModel> self(this);
    QPointer<mgkit::HostModel> host(local);
    reviving_ = true;
    std::exception_ptr failure;
    try {
        auto pairing = co_await ensureLocalDaemon();
        // A daemon of the same port and token is reached at once, without the retry's wait.
        if (self && host && !reachLocalDaemon(*host, pairing)) host->reconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reviving_ = false;
    if (failure) setStartupError(describe(failure));
}

QCoro::Task<void> AppModel::openProjectAt(QString path) {
    auto* local = hosts_->host("local");
    if (!local) co_return;
    QPointer<AppModel> self(this);
    QPointer<mgkit::HostModel> host(local);
    co_await waitUntilConnected(local);
    if (!host) co_return;
    auto project = co_await host->addProject(path.toStdString());
    if (!self || !host) co_return;
    selectMainWorkspace(*this, *host, project.id);
}

} // namespace mgdesktop
