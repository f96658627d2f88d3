#pragma once
// What the desktop tests share: an environment for a daemon the app launches on a temporary data
// folder, and the clean-up of the detached daemons it left running.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>

#include "MGDesktop/App/DaemonController.hpp"
#include "MGDesktop/App/LocalPairing.hpp"
#include "client_support.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace mgdesktop::testing {

using namespace std::chrono_literals;
using mgkit::testing::await;
using mgkit::testing::spinUntil;

// A folder for one test: the data folder inside it, a home of its own, the tree's mgd.
class DaemonSandbox {
public:
    DaemonSandbox() { data_ = dir_.path() + "/data"; }
    ~DaemonSandbox() {
        stopAll();
        // The app starts its daemon again when the one it knew is gone, and a start it had under
        // way when it went may still launch one: once the pool's jobs are done, whatever runs on a
        // data folder of this sandbox is ended, so that none outlives the test.
        QThreadPool::globalInstance()->waitForDone(10000);
        for (int round = 0; round < 3; ++round) {
            const auto left = runningOnData();
            if (left.empty()) break;
            for (pid_t pid : left) stop(pid);
        }
    }
    DaemonSandbox(const DaemonSandbox&) = delete;
    DaemonSandbox& operator=(const DaemonSandbox&) = delete;

    const QString& data() const { return data_; }
    QString path() const { return dir_.path(); }

    QProcessEnvironment environment(const QString& data = {}) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MG_DATA", data.isEmpty() ? data_ : data);
        env.insert("MG_DAEMON_PATH", MGD_BINARY);
        env.insert("MG_LISTEN", "127.0.0.1:0");
        env.insert("MG_RELAY_URL", "off");
        env.insert("MG_HOST_NAME", "test-host");
        env.insert("HOME", dir_.path());
        env.insert("SHELL", "/bin/sh");
        env.remove("MG_DEVICE_KEY");
        return env;
    }

    // Daemons launched by the app are detached; the test ends them.
    void adopt(pid_t pid) { pids_.push_back(pid); }
    void stopAll() {
        for (pid_t pid : pids_) stop(pid);
        pids_.clear();
    }

private:
    static void stop(pid_t pid) {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 400 && DaemonController::processExists(pid); ++i)
            std::this_thread::sleep_for(50ms);
        if (DaemonController::processExists(pid)) ::kill(pid, SIGKILL);
        for (int i = 0; i < 100 && DaemonController::processExists(pid); ++i)
            std::this_thread::sleep_for(20ms);
    }
    // The processes whose data folder lies in this sandbox (a daemon and its exit watcher).
    std::vector<pid_t> runningOnData() const {
        std::vector<pid_t> found;
        const QByteArray wanted = "MG_DATA=" + dir_.path().toUtf8();
        for (const auto& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const pid_t pid = entry.toInt(&ok);
            if (!ok || pid == ::getpid()) continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly)) continue;
            for (const auto& line : environ.readAll().split('\0'))
                if (line == wanted || line.startsWith(wanted + '/')) {
                    found.push_back(pid);
                    break;
                }
        }
        return found;
    }

    QTemporaryDir dir_;
    QString data_;
    std::vector<pid_t> pids_;
};

} // namespace mgdesktop::testing
