// The sidebar's lines for 5 hosts x 200 workspaces x 5 chats: building them from the hosts'
// states, and one "sessionChanged" applied to that sidebar (its row changed in place); and the
// chat search over 100,000 journal entries on one real mgd, from typing to the first page.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Search/SearchCategories.hpp"
#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Sidebar/SidebarLinesModel.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace {

using namespace mgkit;
using Clock = std::chrono::steady_clock;
namespace ev = mg_proto::messages::events;
namespace dom = mg_proto::domain;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the Qt event loop from plain code until `done` holds, and returns false once the time is
// up. The condition is tested before any event is handled, so one that already holds returns at
// once. Events are handled in slices of at most about 10 ms between tests.
template <class F>
bool spinUntil(F&& done, std::chrono::seconds within = std::chrono::seconds(60)) {
    const auto until = Clock::now() + within;
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets code that is not a coroutine wait for a task while the event loop keeps running, which the
// task may need in order to finish. An exception from the task is caught in the wrapper and thrown
// again here, in the caller. The result is held in an optional, so T cannot be void.
template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr failed;
    auto run = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            out = co_await std::move(t);
        } catch (...) {
            failed = std::current_exception();
        }
    };
    auto done = run(std::move(task));
    spinUntil([&] { return out.has_value() || failed; });
    if (failed) std::rethrow_exception(failed);
    return std::move(*out);
}

// A host directory with its settings and keys in a temporary folder. The folder is declared first,
// so it is removed only after the directory that uses it is gone.
struct Directory {
    QTemporaryDir dir;
    std::unique_ptr<HostDirectory> d;
    Directory() {
        // Both calls come before the directory is made, so that the benchmark's keys go to the
        // temporary folder and not to the user's own keychain.
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        d = std::make_unique<HostDirectory>("bench", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.bench."));
        d->setIdentity(mg_crypto::KeyPair::generate());
        // Wraps start() in a task that returns a bool, because await needs a value to store.
        await([](HostDirectory* x) -> QCoro::Task<bool> {
            co_await x->start();
            co_return true;
        }(d.get()));
    }
};

AgentSession chat(const std::string& id, const std::string& workspace, std::int64_t at) {
    AgentSession s;
    s.id = id;
    s.workspaceId = workspace;
    s.title = "chat " + id;
    s.agentId = "claude";
    s.lastActivityAt = at;
    return s;
}

// Fills five host models by hand, 1,000 workspaces and 5,000 chats in all, then times a full build
// of the lines and a single changed chat. Each figure is the best of its rounds, and complaints go
// to stderr, apart from the figures.
void sidebarBenches() {
    constexpr int hosts = 5, workspaces = 200, chats = 5;
    Directory dir;
    std::vector<HostModel*> models;
    std::vector<HostSnapshot> snapshots;
    for (int h = 0; h < hosts; ++h) {
        HostSnapshot s;
        const auto id = "host-" + std::to_string(h);
        s.info.hostName = id;
        for (int p = 0; p < 10; ++p) {
            Project project;
            project.id = "p" + std::to_string(p);
            project.name = "project " + std::to_string(p);
            project.pinned = p == 0;
            s.projects.push_back(project);
        }
        for (int w = 0; w < workspaces; ++w) {
            Workspace ws;
            ws.id = "w" + std::to_string(w);
            // Spreads the workspaces evenly, 20 to a project: w7 and w17 both belong to p7.
            ws.projectId = "p" + std::to_string(w % 10);
            ws.branch = "feature/" + std::to_string(w);
            ws.worktreePath = "/trees/" + ws.id;
            ws.status = static_cast<WorkspaceStatus>(w % 3);
            ws.lastActivityAt = w;
            s.workspaces.push_back(ws);
            for (int c = 0; c < chats; ++c) s.sessions.push_back(chat(ws.id + "-c" + std::to_string(c), ws.id, w));
        }
        HostRecord r{id, id, std::nullopt, {QUrl("ws://127.0.0.1:9")}, std::nullopt, std::nullopt, h == 0};
        auto* m = dir.d->add(r);
        // Stopped first, then given its content and a connected state directly, so this part needs
        // no running daemon.
        m->stop();
        m->restore(s, ConnectionState::connected());
        models.push_back(m);
        snapshots.push_back(std::move(s));
    }

    double build = 1e9;
    for (int round = 0; round < 5; ++round) {
        // A new model in each round, so that every build starts from nothing.
        SidebarLinesModel lines;
        const auto t0 = Clock::now();
        lines.setDirectory(dir.d.get());
        build = std::min(build, ms(Clock::now() - t0));
        // Each workspace should have at least one line, so fewer than 1,000 means that the time
        // above is not that of a full build.
        if (lines.count() < hosts * workspaces) std::fprintf(stderr, "only %d rows\n", lines.count());
    }

    SidebarLinesModel lines;
    lines.setDirectory(dir.d.get());
    int resets = 0;
    // Connected after the first fill, so only resets caused by the events below are counted.
    QObject::connect(&lines, &QAbstractItemModel::modelReset, [&] { ++resets; });
    double event = 1e9;
    for (int round = 0; round < 20; ++round) {
        auto s = chat("w7-c0", "w7", 7);
        // Switches between Working and Idle, so that each event differs from the one before it and
        // leaves the model something to change.
        s.activity = round % 2 ? AgentActivity::Idle : AgentActivity::Working;
        // Goes through JSON and back, as an event from a host would, but before the clock starts.
        const auto e = HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{ev::SessionChanged{s}}));
        const auto t0 = Clock::now();
        models[2]->apply(e);
        // Called directly, so that bringing the lines up to date falls inside the measured time.
        lines.refresh();
        event = std::min(event, ms(Clock::now() - t0));
    }
    if (resets != 0) std::fprintf(stderr, "the event reset the model\n");
    std::printf("sidebar_build_ms %.2f ms\n", build);
    std::printf("sidebar_event_ms %.3f ms\n", event);
}

// A data folder whose store holds 50 chats of 2,000 journal entries each, prompts and replies.
void fillStore(const QString& data) {
    std::filesystem::create_directories(data.toStdString());
    mgd::store::Store store(std::filesystem::path(data.toStdString()) / "mossygecko.sqlite");
    std::vector<std::string> ids, texts;
    for (int c = 0; c < 50; ++c) {
        auto s = chat("chat-" + std::to_string(c), "", c);
        // Leaves the chat without a workspace; the empty string given above would still count as a
        // value.
        s.workspaceId.reset();
        store.put(mgd::store::Table::Sessions, s.id, s);
        ids.push_back(s.id);
    }
    for (int n = 0; n < 100000; ++n) {
        const bool prompt = n % 2 == 0;
        // The rare word lands on every 997th entry, from 0 to 99,700, which makes 101 matches
        // among the 100,000.
        const auto word = n % 997 == 0 ? std::string("marmalade") : std::string("toast");
        dom::JournalBody body;
        if (prompt)
            body = dom::journal::UserPrompt{{dom::prompt::Text{"please butter the " + word + " number " + std::to_string(n)}}};
        else
            body = dom::journal::Update{mg_proto::json::parse(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"here is the )" +
                                                              word + R"( you asked for"}})")};
        texts.push_back(mg_proto::json::to_text(body));
    }
    std::vector<mgd::store::JournalRow> rows;
    rows.reserve(texts.size());
    // Deals the entries out in turn, so each of the 50 chats gets 2,000; entry 123 goes to
    // chat-23.
    for (std::size_t n = 0; n < texts.size(); ++n) rows.push_back({ids[n % ids.size()], static_cast<std::int64_t>(n), texts[n]});
    store.append_chat_journals(rows);
}

void searchBench() {
    QTemporaryDir box;
    const auto data = box.path() + "/data";
    // The store is closed again when this returns, before the daemon opens the same file.
    fillStore(data);
    QProcess mgd;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MG_DATA", data);
    env.insert("HOME", box.path());
    mgd.setProcessEnvironment(env);
    mgd.start(QString::fromStdString(MGD_BINARY), {"--listen", "127.0.0.1:0", "--relay-url", "off"});
    // The pairing file serves as the sign that the daemon is up. The short sleep below allows for
    // a file that exists before its content is complete.
    if (!mgd.waitForStarted(10000) || !spinUntil([&] { return QFile::exists(data + "/local-pairing.json"); })) {
        std::fprintf(stderr, "mgd did not start\n");
        return;
    }
    QThread::msleep(200);
    QFile pairing(data + "/local-pairing.json");
    pairing.open(QIODevice::ReadOnly);
    auto record = HostRecord::fromLocalPairing(pairing.readAll().toStdString());
    Directory dir;
    if (!record) return;
    auto* h = dir.d->add(*record, true);
    // Waits for all 50 chats as well as the connection, so that the first sync does not run into
    // the search times.
    if (!spinUntil([&] { return h->isConnected() && h->sessions().size() == 50; })) {
        std::fprintf(stderr, "no connection to mgd\n");
        mgd.terminate();
        mgd.waitForFinished(10000);
        return;
    }
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        SearchModel search({std::make_shared<ChatSearchCategory>(dir.d.get())});
        // Replaces the model's wait with one that ends at once, so the figure holds no deliberate
        // pause.
        search.setWait([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        const auto t0 = Clock::now();
        // The entries hold the word in lower case, so the even rounds find it only if the search
        // ignores case.
        search.setQuery(round % 2 ? "marmalade" : "MARMALADE");
        // The section list may still be empty just after the query is set, so it is checked before
        // its first section is read.
        spinUntil([&] {
            auto s = search.sections();
            return !s.empty() && !s[0].isLoading;
        });
        best = std::min(best, ms(Clock::now() - t0));
        if (search.visibleResults().empty()) std::fprintf(stderr, "the search found nothing\n");
    }
    std::printf("sidebar_search_first_page_ms %.1f ms\n", best);
    // Drops the client side first, while the daemon is still running, and only then stops the
    // daemon.
    dir.d.reset();
    mgd.terminate();
    mgd.waitForFinished(10000);
}

} // namespace

int main(int argc, char** argv) {
    // Both parts process Qt events, which needs this object to exist first.
    QCoreApplication app(argc, argv);
    sidebarBenches();
    searchBench();
    return 0;
}
