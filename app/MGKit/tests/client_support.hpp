#pragma once
// What the client tests share: running a task to its end on the event loop, and the real mgd of
// this tree as a child process on a temporary data folder and a free loopback port.

#include <signal.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Client/HostRecord.hpp"
#include "mg_proto/json.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace mgkit::testing {

using namespace std::chrono_literals;

// One pass of the event loop, as the app's running loop makes it: outside a running loop
// `processEvents` leaves objects whose deletion was deferred alive (a Loader's old screen stays,
// hidden and still bound), so they are deleted here too.
inline void spinOnce(int ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done` holds or the limit passes; false on the limit.
template <class Done>
bool spinUntil(Done done, std::chrono::milliseconds limit = 20s) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count()) return false;
        spinOnce(20);
    }
    return true;
}

inline void spinFor(std::chrono::milliseconds d) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < d.count()) spinOnce(10);
}

namespace detail {
template <class T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
struct Void {};
inline QCoro::Task<Void> voided(QCoro::Task<void> task) {
    co_await task;
    co_return Void{};
}
} // namespace detail

// The task's result, or its exception rethrown; a task still running at the limit fails.
template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = 30s) {
    auto out = std::make_shared<detail::Outcome<T>>();
    detail::capture(std::move(task), out);
    if (!spinUntil([&] { return out->done; }, limit)) throw std::runtime_error("the task did not end in time");
    if (out->error) std::rethrow_exception(out->error);
    return std::move(*out->value);
}
inline void await(QCoro::Task<void> task, std::chrono::milliseconds limit = 30s) {
    await<detail::Void>(detail::voided(std::move(task)), limit);
}

// A task started now and awaited later, for tests that move a manual clock while it runs.
template <class T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : out_(std::make_shared<detail::Outcome<T>>()) {
        detail::capture(std::move(task), out_);
    }
    bool done() const { return out_->done; }
    // The result, or the exception rethrown; a task still running at the limit fails.
    T get(std::chrono::milliseconds limit = 30s) {
        if (!spinUntil([&] { return out_->done; }, limit)) throw std::runtime_error("the task did not end in time");
        if (out_->error) std::rethrow_exception(out_->error);
        return std::move(*out_->value);
    }
    // The text of what the task threw; empty when it did not throw.
    std::string failure(std::chrono::milliseconds limit = 30s) {
        try {
            (void)get(limit);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

private:
    std::shared_ptr<detail::Outcome<T>> out_;
};

inline std::string textOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
    }
    return {};
}

// A close handler that keeps the text of the error that closed the connection.
inline HostConnection::CloseHandler keepText(std::string& out) {
    return [&out](std::exception_ptr e) { out = textOf(e); };
}

// The next event of the connection, or none once its stream has ended.
inline QCoro::Task<std::optional<HostEvent>> nextEvent(HostConnection::Pointer c) {
    auto e = co_await c->events().next();
    co_return e;
}

// The text of what the task threw; empty when it did not throw.
template <class T>
std::string failureOf(QCoro::Task<T> task, std::chrono::milliseconds limit = 30s) {
    try {
        if constexpr (std::is_void_v<T>)
            await(std::move(task), limit);
        else
            (void)await(std::move(task), limit);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

inline mg_proto::json::Value readJsonFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    try {
        return mg_proto::json::parse(f.readAll().toStdString());
    } catch (const std::exception&) {
        return {};
    }
}

// mgd serving on 127.0.0.1 with a data folder of its own, without a relay.
class Daemon {
public:
    // `args` replace "--relay-url off", as a daemon on a test relay needs.
    explicit Daemon(QString data = {}, QStringList args = {}) : args_(std::move(args)) {
        if (data.isEmpty()) data = dir_.path() + "/data";
        data_ = data;
        start();
    }
    ~Daemon() { stop(); }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    void start() {
        QFile::remove(data_ + "/local-pairing.json");
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(environment());
        process_->setStandardOutputFile(dir_.path() + "/mgd.out", QIODevice::Append);
        process_->setStandardErrorFile(dir_.path() + "/mgd.err", QIODevice::Append);
        const auto listen = port_ ? QStringLiteral("127.0.0.1:%1").arg(port_) : QStringLiteral("127.0.0.1:0");
        QStringList args{"--listen", listen};
        args << (args_.contains(QStringLiteral("--relay-url")) ? args_ : args_ + QStringList{"--relay-url", "off"});
        process_->start(MGD_BINARY, args);
        if (!process_->waitForStarted(10000)) throw std::runtime_error("mgd did not start");
        const auto pid = static_cast<std::uint64_t>(process_->processId());
        bool up = spinUntil(
            [&] {
                auto v = readJsonFile(data_ + "/local-pairing.json");
                auto* p = v.find("pid");
                return (p && p->is_number() && p->as_uint() == pid) || process_->state() != QProcess::Running;
            },
            60s);
        if (!up || process_->state() != QProcess::Running) throw std::runtime_error("mgd did not come up");
        auto v = readJsonFile(data_ + "/local-pairing.json");
        port_ = static_cast<int>(v.find("port")->as_uint());
        token_ = v.find("token")->as_string();
        hostId_ = v.find("hostId")->as_string();
        hostKey_ = v.find("hostKey")->as_string();
        hostName_ = v.find("hostName")->as_string();
    }
    // Ends the daemon with SIGTERM and waits for it.
    void stop() {
        if (!process_) return;
        if (process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(20000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
        process_.reset();
    }
    // Starts again on the same data folder and port, as a host that comes back does.
    void restart() {
        stop();
        start();
    }
    // Returns once every thread of the daemon is stopped: kill() only sends the signal, and a
    // ping that reached a thread still running would be answered.
    void pause() {
        const auto pid = static_cast<pid_t>(process_->processId());
        ::kill(pid, SIGSTOP);
        QElapsedTimer waited;
        waited.start();
        while (!stopped(pid) && waited.elapsed() < 2000) QThread::msleep(1);
    }
    void resume() { ::kill(static_cast<pid_t>(process_->processId()), SIGCONT); }
    bool running() const { return process_ && process_->state() == QProcess::Running; }

    // Every thread of `pid` in the stopped state.
    static bool stopped(pid_t pid) {
        QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        const auto ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const auto& id : ids) {
            QFile stat(tasks.filePath(id) + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly)) continue; // a thread that ended
            const QByteArray text = stat.readAll();
            // "pid (name) S ...": the state follows the name's closing parenthesis.
            const auto close = text.lastIndexOf(')');
            if (close < 0 || close + 2 >= text.size() || text[close + 2] != 'T') return false;
        }
        return !ids.isEmpty();
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)); }
    const std::string& token() const { return token_; }
    const std::string& hostId() const { return hostId_; }
    const std::string& hostKey() const { return hostKey_; }
    const std::string& hostName() const { return hostName_; }
    const QString& data() const { return data_; }

    // The local daemon's record, as the app makes it from the pairing file.
    HostRecord localRecord() const {
        QFile f(data_ + "/local-pairing.json");
        f.open(QIODevice::ReadOnly);
        auto r = HostRecord::fromLocalPairing(f.readAll().toStdString());
        if (!r) throw std::runtime_error("the pairing file does not read");
        return *r;
    }

    ConnectOptions options(const mg_crypto::KeyPair& key, std::optional<std::string> token = std::nullopt) const {
        ConnectOptions o{url(), key, "mgkit test", std::move(token), std::nullopt};
        return o;
    }

    // A one-time invite printed by "mgd pair" beside the running daemon.
    std::string invite() {
        QProcess pair;
        pair.setProcessEnvironment(environment());
        pair.start(MGD_BINARY, {"pair", "--minutes", "5"});
        if (!pair.waitForFinished(30000) || pair.exitCode() != 0) throw std::runtime_error("mgd pair failed");
        auto out = pair.readAllStandardOutput().toStdString();
        auto at = out.find("token=");
        if (at == std::string::npos) throw std::runtime_error("no token in: " + out);
        return out.substr(at + 6, out.find_first_of("&\n", at) - at - 6);
    }

private:
    QStringList args_;
    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MG_DATA", data_);
        env.insert("MG_HOST_NAME", "test-host");
        env.insert("HOME", dir_.path());
        env.insert("SHELL", "/bin/sh");
        env.remove("MG_DEVICE_KEY");
        return env;
    }

    QTemporaryDir dir_;
    QString data_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    std::string token_, hostId_, hostKey_, hostName_;
};

} // namespace mgkit::testing
