#pragma once
// Finds, reuses or launches this user's local mgd. A daemon named by the pairing file is reused
// when its process lives, its port accepts a connection and its hello carries the file's host key;
// otherwise the controller launches one as a detached process in a session of its own, its output
// appended to mgd.log in the data folder, and polls the pairing file until the new daemon has
// written its own pid and listens.
//
// The blocking probes and the launch run on the thread pool; the coroutines resume on the GUI
// thread.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QProcessEnvironment>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/LocalPairing.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop {

class DaemonError : public mgkit::Error {
public:
    enum class Case { startTimedOut, executableMissing, spawnFailed };
    DaemonError(Case c, const QString& text) : mgkit::Error(text), kind(c) {}
    static DaemonError startTimedOut(const QString& logPath) {
        return {Case::startTimedOut, QStringLiteral("mgd did not start in time. See %1.").arg(logPath)};
    }
    static DaemonError executableMissing() {
        return {Case::executableMissing, QStringLiteral("Could not find the mgd executable.")};
    }
    Case kind;
};

struct DaemonTimings {
    std::chrono::milliseconds poll{150};
    std::chrono::milliseconds startWithin{15000};
    std::chrono::milliseconds exitWithin{10000}; // an old daemon's exit before a restart
};

class DaemonController {
public:
    // `bundled` is the daemon installed beside the app; `development` the one of the build tree.
    explicit DaemonController(QProcessEnvironment env, QString bundled = {}, QString development = {});
    // A copy has a guard of its own: the waits of the original never reach it.
    DaemonController(const DaemonController& other);
    DaemonController& operator=(const DaemonController& other);
    // Ends the waits that run; they fail with "The start of mgd was cancelled." or report the
    // old daemon as not gone, without touching the controller again.
    ~DaemonController();

    const QString& dataDirectory() const noexcept { return data_; }
    QString pairingPath() const { return data_ + QStringLiteral("/local-pairing.json"); }
    QString logPath() const { return data_ + QStringLiteral("/mgd.log"); }
    void setTimings(DaemonTimings t) { timings_ = t; }
    const DaemonTimings& timings() const noexcept { return timings_; }

    // Whether a daemon named by a pairing file really is that host (a handshake that must present
    // the file's key). Without one, a live pid and an open port are enough.
    using Confirm = std::function<QCoro::Task<bool>(LocalPairing)>;
    void setConfirm(Confirm c) { confirm_ = std::move(c); }

    // The pairing of a daemon that runs and accepts connections: DaemonError, or the file
    // system's or the spawn's error as mgkit::Error.
    QCoro::Task<LocalPairing> ensureRunning();
    // Waits, off the GUI thread, until that process is gone or the exit limit passes; true when gone.
    QCoro::Task<bool> waitUntilGone(pid_t pid);

    // The pairing that the file gives when its daemon lives and listens; none otherwise.
    std::optional<LocalPairing> liveFile() const;
    std::optional<QString> executable() const;
    // Starts the daemon; returns its pid.
    pid_t launch() const;
    // Polls for the launched daemon's own pairing; throws startTimedOut after the limit.
    LocalPairing awaitLaunched(pid_t pid, const std::atomic<bool>& cancelled) const;

    // Alive and not a zombie of ours (a child that exited is reaped here).
    static bool processExists(pid_t pid);
    static bool portAcceptsConnections(int port);
    // The daemon's environment: ours without the device key, the profile and the loader's
    // variables, with MG_DATA set to the data folder.
    QProcessEnvironment childEnvironment() const;

    // The last pairing ensureRunning() returned.
    const std::optional<LocalPairing>& lastPairing() const noexcept { return last_; }

    // Ends any wait that runs (at destruction of the owner).
    void cancel() { guard_->cancelled.store(true); }
    // From now on this controller launches no daemon (a start asks in vain); returns the pids
    // of those it launched.
    std::vector<pid_t> stopLaunching();

private:
    // What a running wait holds instead of the controller, which may go while the pool works:
    // the controller while it lives, and the flag that ends the pool's polling.
    struct Guard {
        DaemonController* owner = nullptr; // GUI thread only
        std::atomic<bool> cancelled{false};
        std::mutex mutex; // launches against stopLaunching()
        bool launchStopped = false;
        std::vector<pid_t> launched;
    };
    static QCoro::Task<LocalPairing> ensureRunning(std::shared_ptr<Guard> guard);
    static QCoro::Task<bool> waitUntilGone(std::shared_ptr<Guard> guard, pid_t pid, std::chrono::milliseconds limit);

    QProcessEnvironment env_;
    QString data_;
    QString bundled_, development_;
    DaemonTimings timings_;
    Confirm confirm_;
    std::optional<LocalPairing> last_;
    std::shared_ptr<Guard> guard_;
};

// A confirmation that connects as this device with the file's token and requires the hello to
// carry the file's host key.
DaemonController::Confirm confirmByHandshake(mg_crypto::KeyPair identity, std::string clientName);

// The data folder: MG_DATA, else $XDG_DATA_HOME/mossy.gecko, else ~/.local/share/mossy.gecko.
QString dataDirectory(const QProcessEnvironment& env);

} // namespace mgdesktop
