// The app's start: from a new app model to the local host connected with its state loaded, with
// no daemon running (the app launches one) and with one running (the app reuses it); then the
// app's resident memory once idle with 100 chats on the host.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "agent_check.hpp"
#include "ended_at_exit.hpp"
#include "MGDesktop/App/AppModel.hpp"
#include "app_bench.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace {

using namespace std::chrono_literals;
using mgdesktop::AppModel;

template <class Done>
bool spin(Done done, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <class T>
QCoro::Task<void> finish(QCoro::Task<T> task, bool& done) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
    }
    done = true;
}

long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

// Milliseconds from a new app model to the end of its start (the local host connected, its
// state loaded and its version checked).
double startMs(const mgdesktop::AppEnvironment& env, std::unique_ptr<AppModel>& keep) {
    QElapsedTimer t;
    t.start();
    keep = std::make_unique<AppModel>(env);
    bool done = false;
    finish(keep->start(), done);
    if (!spin([&] { return done; }, 60s) || !keep->startupError().isEmpty()) {
        std::fprintf(stderr, "start failed: %s\n", keep->startupError().toStdString().c_str());
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    agent_check::require_agent("/usr/bin/node", std::string(MG_AGENT_DIR) + "/agent.mjs");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto env = app_bench::sandboxedApp(dir);

    std::unique_ptr<AppModel> model;
    const double cold = startMs(env, model);
    const pid_t daemon = model->daemon().lastPairing()->pid;
    ended_at_exit::end(daemon);
    double warm = 1e18;
    for (int round = 0; round < 5; ++round) {
        model.reset();
        warm = std::min(warm, startMs(env, model));
    }

    // The chats are on the scripted test agent, registered as a provider of its own.
    auto* host = model->hosts()->host("local");
    const QString script = dir.path() + "/script.json";
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"turns":[]})");
    }
    mg_proto::domain::ProviderConfig config{"scripted", "Scripted", true, "/usr/bin/node",
                                            std::vector<std::string>{std::string(MG_AGENT_DIR) + "/agent.mjs", script.toStdString()}, {}};
    bool saved = false;
    finish(host->saveProvider(config), saved);
    spin([&] { return saved; }, 20s);
    std::size_t made = 0;
    for (int i = 0; i < 100; ++i) {
        bool done = false;
        finish(host->createSession(std::nullopt, "scripted", std::nullopt), done);
        spin([&] { return done; }, 20s);
    }
    spin([&] { return (made = host->sessions().size()) >= 100; }, 20s);
    model.reset();
    startMs(env, model);
    spin([&] { return model->hosts()->host("local")->sessions().size() >= made; }, 20s);
    spin([] { return false; }, 2s); // idle
    const long rss = residentKiB();

    model.reset();
    ::kill(daemon, SIGTERM);
    std::printf("app_start_cold_daemon %.1f ms\n", cold);
    std::printf("app_start_running_daemon %.1f ms\n", warm);
    std::printf("app_idle_rss_%zu_chats %.1f MiB\n", made, double(rss) / 1024.0);
    return 0;
}
