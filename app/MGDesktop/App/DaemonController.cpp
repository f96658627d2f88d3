/*
 * Answers one question for the app, which daemon to talk to, by probing the one in the pairing
 * file and spawning a new one when that fails. Blocking work runs in pool jobs on copies of the
 * controller, while the coroutines that await them reach the original only through the shared
 * Guard and look at its owner again after a wait. The Guard also carries the cancel flag that ends
 * polling and the lock that orders launches against stopLaunching(). A spawned daemon counts as
 * started only once the pairing file names its pid and its port answers.
 */
#include "MGDesktop/App/DaemonController.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"

namespace mgdesktop {

namespace {

using Clock = std::chrono::steady_clock;

// Carries a pool job's result or its exception back to the coroutine. The error travels as a value
// because QtConcurrent would turn a foreign exception into QUnhandledException and lose its type.
struct Outcome {
    std::optional<LocalPairing> pairing;
    std::exception_ptr error;
};

bool isExecutableFile(const QString& path) {
    if (path.isEmpty()) return false;
    QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Loader and session variables of the platform that must not leak into the daemon, and the
// app's own secrets.
bool droppedFromChild(const QString& name) {
    // Matched as prefixes, so DYLD_LIBRARY_PATH is dropped through "DYLD_", and the longer entries
    // also drop names that merely begin with them.
    static const char* const prefixes[] = {"DYLD_", "__XPC_", "OS_ACTIVITY_DT_MODE", "NSUnbufferedIO"};
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p))) return true;
    return false;
}

} // namespace

QString dataDirectory(const QProcessEnvironment& env) {
    if (env.contains(QStringLiteral("MG_DATA")) && !env.value(QStringLiteral("MG_DATA")).isEmpty())
        return QDir::cleanPath(env.value(QStringLiteral("MG_DATA")));
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative XDG_DATA_HOME is treated like an unset one: with "data" there and HOME=/home/u
    // the result is /home/u/.local/share/mossy.gecko.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = env.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/mossy.gecko"));
}

// data_ is computed from env_, since env has been moved from by then; this relies on env_ being
// declared before data_.
DaemonController::DaemonController(QProcessEnvironment env, QString bundled, QString development)
    : env_(std::move(env)), data_(mgdesktop::dataDirectory(env_)), bundled_(std::move(bundled)),
      development_(std::move(development)), guard_(std::make_shared<Guard>()) {
    guard_->owner = this;
}

// Pool jobs destroy their copies when they finish. With a shared guard, that destructor would
// clear the original's owner and cancel its waits.
DaemonController::DaemonController(const DaemonController& other)
    : env_(other.env_), data_(other.data_), bundled_(other.bundled_), development_(other.development_),
      timings_(other.timings_), confirm_(other.confirm_), last_(other.last_), guard_(std::make_shared<Guard>()) {
    guard_->owner = this;
}

// guard_ is left alone: waits already running still belong to this object, and so does its list of
// launched pids.
DaemonController& DaemonController::operator=(const DaemonController& other) {
    if (this == &other) return *this;
    env_ = other.env_;
    data_ = other.data_;
    bundled_ = other.bundled_;
    development_ = other.development_;
    timings_ = other.timings_;
    confirm_ = other.confirm_;
    last_ = other.last_;
    return *this;
}

DaemonController::~DaemonController() {
    // The null owner stops coroutines that resume later; the flag stops the polling loops in the
    // pool, which never read owner.
    guard_->owner = nullptr;
    guard_->cancelled.store(true);
}

bool DaemonController::processExists(pid_t pid) {
    if (pid <= 0) return false;
    int status = 0;
    // A daemon this process launched stays a zombie until reaped; reaping it here is what tells
    // a dead child from a live one.
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    // Signal 0 delivers nothing and only tests the pid. Any error counts as gone, including EPERM
    // for a process of another user.
    if (::kill(pid, 0) != 0) return false;
    // One whose launcher ended first waits as a zombie for whoever adopted it, which may reap
    // it late: it has ended all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Where /proc cannot be read, the answer of kill() stands.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // "pid (name) state ...": the name may hold anything, so the state follows the last ')'.
    const auto close = line.lastIndexOf(')');
    // In "12 (mgd) S 1" the last ')' is at index 7 and the state at 9. A line too short to hold a
    // state counts as alive.
    if (close < 0 || close + 2 >= line.size()) return true;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

// Taking the lock waits for a launch under way, so its pid is in the returned list. Pids are not
// removed when their daemon ends, so some may be dead.
std::vector<pid_t> DaemonController::stopLaunching() {
    std::lock_guard lock(guard_->mutex);
    guard_->launchStopped = true;
    return guard_->launched;
}

bool DaemonController::portAcceptsConnections(int port) {
    // Without the range check the cast to 16 bits would wrap, and 65537 would probe port 1.
    if (port < 1 || port > 65535) return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::optional<LocalPairing> DaemonController::liveFile() const {
    auto p = LocalPairing::read(pairingPath());
    // A file left by a dead daemon usually fails at the pid, before a connection is tried. An open
    // port shows that something listens, not what; that is left to the confirmation.
    if (p && processExists(p->pid) && portAcceptsConnections(p->port)) return p;
    return std::nullopt;
}

std::optional<QString> DaemonController::executable() const {
    const QString fromEnv = env_.value(QStringLiteral("MG_DAEMON_PATH"));
    // The first usable candidate wins. A path in MG_DAEMON_PATH that is no executable file is
    // passed over without an error.
    for (const QString& candidate : {fromEnv, bundled_, development_})
        if (isExecutableFile(candidate)) return QFileInfo(candidate).absoluteFilePath();
    return std::nullopt;
}

QProcessEnvironment DaemonController::childEnvironment() const {
    QProcessEnvironment env = mgkit::DeviceIdentity::childEnvironment(env_);
    // keys() returns a list of its own, so removing entries inside the loop is fine.
    for (const QString& name : env.keys())
        if (droppedFromChild(name)) env.remove(name);
    env.remove(QStringLiteral("MG_DEVICE_KEY"));
    env.remove(QStringLiteral("MG_PROFILE"));
    // Makes the daemon use the folder polled here, also when that folder came from XDG_DATA_HOME
    // or HOME.
    env.insert(QStringLiteral("MG_DATA"), data_);
    return env;
}

pid_t DaemonController::launch() const {
    auto exe = executable();
    if (!exe) throw DaemonError::executableMissing();
    if (!QDir().mkpath(data_))
        throw mgkit::Error(QStringLiteral("Could not create the data folder %1.").arg(data_));
    const std::string log = logPath().toStdString();
    // The previous run's output is kept once: it is what tells why that daemon stopped.
    if (QFileInfo::exists(logPath())) ::rename(log.c_str(), (log + ".1").c_str());
    // The spawn action below opens the log without O_CREAT, so the file must exist by then; here
    // it is created or emptied.
    if (int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) ::close(fd);

    std::vector<std::string> envStrings;
    const QProcessEnvironment env = childEnvironment();
    for (const QString& name : env.keys()) envStrings.push_back((name + '=' + env.value(name)).toStdString());
    std::vector<char*> envp;
    // Pointers are taken only after envStrings is complete, because a growing vector moves its
    // strings.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = exe->toStdString();
    std::vector<char*> argv{path.data(), nullptr};

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An inherited signal mask and ignored signals would survive exec, so the daemon starts with
    // nothing blocked and default handling. SETSID detaches it from the app's session and
    // terminal.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_APPEND, 0600);
    // Must follow the open of 1, so that both streams share the log's descriptor.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0)
        throw DaemonError(DaemonError::Case::spawnFailed,
                          QStringLiteral("Could not start mgd: %1").arg(QString::fromLocal8Bit(std::strerror(rc))));
    return pid;
}

LocalPairing DaemonController::awaitLaunched(pid_t pid, const std::atomic<bool>& cancelled) const {
    const auto deadline = Clock::now() + timings_.startWithin;
    while (Clock::now() < deadline) {
        if (cancelled.load()) throw mgkit::Error(QStringLiteral("The start of mgd was cancelled."));
        auto p = LocalPairing::read(pairingPath());
        // The file may still name an earlier daemon, hence the pid comparison. With the default
        // 150 ms poll and 15000 ms limit there are at most about 100 rounds.
        if (p && p->pid == pid && processExists(pid) && portAcceptsConnections(p->port)) return *p;
        std::this_thread::sleep_for(timings_.poll);
    }
    throw DaemonError::startTimedOut(logPath());
}

QCoro::Task<LocalPairing> DaemonController::ensureRunning() { return ensureRunning(guard_); }

// Static so that nothing reaches the controller but through the guard: after every wait the
// controller may be gone, and the pool's jobs work on copies made before they start.
QCoro::Task<LocalPairing> DaemonController::ensureRunning(std::shared_ptr<Guard> guard) {
    const auto cancelledError = [] { return mgkit::Error(QStringLiteral("The start of mgd was cancelled.")); };
    auto probe = [copy = *guard->owner] { return copy.liveFile(); };
    // Held in this frame because a coroutine lambda reads its captures from the function object,
    // which must outlive the wait even if the controller goes.
    auto confirm = guard->owner->confirm_;
    auto probing = QtConcurrent::run(probe);
    std::optional<LocalPairing> existing = co_await probing;
    if (!guard->owner) throw cancelledError();
    if (existing) {
        bool confirmed = true;
        if (confirm) confirmed = co_await confirm(*existing);
        if (!guard->owner) throw cancelledError();
        // A daemon that is not confirmed is left running, and the code goes on to launch one.
        if (confirmed) {
            guard->owner->last_ = existing;
            co_return *existing;
        }
    }
    // The copy has its own guard, so the original's is captured too: cancelling and
    // stopLaunching() act on that one.
    auto start = [copy = *guard->owner, guard] {
        Outcome out;
        try {
            // An app that went while the job waited for a thread starts no daemon after it.
            pid_t pid = 0;
            {
                // Under the lock, so that once launching stops every daemon launched is known.
                std::lock_guard lock(guard->mutex);
                if (guard->cancelled.load() || guard->launchStopped)
                    throw mgkit::Error(QStringLiteral("The start of mgd was cancelled."));
                pid = copy.launch();
                guard->launched.push_back(pid);
            }
            // Polled outside the lock, or stopLaunching() could block for the whole start limit.
            out.pairing = copy.awaitLaunched(pid, guard->cancelled);
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    };
    auto starting = QtConcurrent::run(start);
    Outcome out = co_await starting;
    if (out.error) std::rethrow_exception(out.error);
    // The daemon is up even when the controller went meanwhile; only the record of it is lost.
    if (guard->owner) guard->owner->last_ = out.pairing;
    co_return *out.pairing;
}

QCoro::Task<bool> DaemonController::waitUntilGone(pid_t pid) { return waitUntilGone(guard_, pid, timings_.exitWithin); }

QCoro::Task<bool> DaemonController::waitUntilGone(std::shared_ptr<Guard> guard, pid_t pid, std::chrono::milliseconds limit) {
    auto wait = [pid, guard, limit] {
        const auto deadline = Clock::now() + limit;
        // Existence is tested before the limit and the flag, so a process already gone gives true
        // even after a cancel.
        while (processExists(pid)) {
            if (Clock::now() >= deadline || guard->cancelled.load()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    auto waiting = QtConcurrent::run(wait);
    bool gone = co_await waiting;
    co_return gone;
}

DaemonController::Confirm confirmByHandshake(mg_crypto::KeyPair identity, std::string clientName) {
    // The pairing comes by value so that the coroutine's frame owns it across the wait.
    return [identity = std::move(identity), clientName = std::move(clientName)](LocalPairing p) -> QCoro::Task<bool> {
        mgkit::ConnectOptions options(p.record().endpoints.front(), identity, clientName, p.token, p.hostKey);
        options.handshakeTimeout = std::chrono::milliseconds(5000);
        try {
            auto connection = co_await mgkit::HostConnection::connect(std::move(options));
            connection->close();
            co_return true;
        } catch (const std::exception&) {
            // A failed connection, such as a handshake timeout, means "not confirmed" rather than
            // an error, so ensureRunning() can still launch.
            co_return false;
        }
    };
}

} // namespace mgdesktop
