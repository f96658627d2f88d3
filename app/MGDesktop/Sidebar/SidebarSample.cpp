/*
 * Fills an empty local host with git repositories, workspaces and chats by sending it requests one
 * after another. The seeding coroutine first tries to register a scripted agent, then for each
 * project makes a repository on disk, adds it, creates its workspaces, gives each a status and
 * opens chats in it. The host can disappear during any wait, so it is held in a QPointer and
 * tested again before its next use. What was made before a failure stays.
 */
#include "MGDesktop/Sidebar/SidebarSample.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "MGDesktop/App/AppModel.hpp"

#include <qcoro/qcorotimer.h>

namespace mgdesktop {

namespace {

// Runs git without a shell, so arguments need no quoting. False covers a git that does not start,
// one that takes over 20 seconds and one that exits with an error.
bool git(const QString& dir, QStringList args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("git"), args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// A repository with one commit on "main", argv only.
bool makeRepository(const QString& dir) {
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("# sample\n");
    // Closing writes the buffered text out, so that "git add" sees the content.
    f.close();
    // The chain stops at the first failing step. The identity is passed with -c, so the commit
    // also works where git has no user configured, and that commit gives further branches a point
    // to start from.
    return git(dir, {"init", "-q", "-b", "main"}) && git(dir, {"add", "README.md"}) &&
           git(dir, {"-c", "user.name=Sample", "-c", "user.email=sample@example.com", "commit", "-q", "-m", "First"});
}

// The tree's scripted agent as the provider "sample", its chats working until a file that never
// comes; none where the tree or node is missing.
QCoro::Task<std::optional<std::string>> sampleAgent(QPointer<mgkit::HostModel> host, QString root) {
#ifdef MG_SAMPLE_AGENT
    const QString script = QStringLiteral(MG_SAMPLE_AGENT);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (!QFileInfo::exists(script) || node.isEmpty() || !host) co_return std::nullopt;
    const QString turns = root + QStringLiteral("/agent.json");
    QFile f(turns);
    if (!f.open(QIODevice::WriteOnly)) co_return std::nullopt;
    f.write(QStringLiteral(R"({"turns": [[{"text": "Looking at it."}, {"waitFile": "%1/never"}]]})").arg(root).toUtf8());
    f.close();
    mgkit::ProviderConfig config{"sample", "Sample agent", true, node.toStdString(),
                                 std::vector<std::string>{script.toStdString(), turns.toStdString()}, {}};
    co_await host->saveProvider(config);
    // Looks for the new provider among the host's agents up to 50 times, 100 ms apart, so about
    // five seconds at most. The look comes before the sleep, so an agent already listed is
    // returned at once; the sleep lets the event loop run meanwhile.
    for (int i = 0; i < 50 && host; ++i) {
        for (const auto& a : host->agents())
            if (a.id == "sample") co_return a.id;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
#else
    (void)host;
    (void)root;
#endif
    co_return std::nullopt;
}

} // namespace

QCoro::Task<void> seedSidebarSample(AppModel& app) {
    QPointer<AppModel> guard = &app;
    auto* h = app.hosts()->host("local");
    if (!h || !h->isConnected() || !h->projects().empty()) co_return;
    QPointer<mgkit::HostModel> host = h;
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/mossygecko-sample-XXXXXX"));
    // The projects go on living in this folder after the coroutine ends, so the folder must
    // outlast `root`.
    root.setAutoRemove(false);
    struct Sample {
        const char* name;
        std::vector<const char*> branches;
    } samples[] = {{"gecko", {"feature/login", "fix/crash-on-start", "refactor/store"}},
                   {"web-site", {"redesign", "docs/quick-start"}},
                   {"infra", {"terraform-upgrade", "ci/cache"}}};
    // A copy taken before the first wait; it serves as the fallback when the scripted agent is not
    // available.
    const auto agents = h->agents();
    auto scripted = co_await sampleAgent(host, root.path());
    if (!host) co_return;
    const std::string agent = scripted ? *scripted : agents.empty() ? std::string("claude") : agents.front().id;
    const mgkit::WorkspaceStatus lanes[] = {mgkit::WorkspaceStatus::Doing, mgkit::WorkspaceStatus::Review,
                                            mgkit::WorkspaceStatus::Done};
    // Both counters run on across the projects, so the lanes keep rotating and the limit of 30
    // chats holds for the whole sample.
    int made = 0, chats = 0;
    try {
        for (const auto& s : samples) {
            const auto dir = root.path() + QStringLiteral("/") + QString::fromLatin1(s.name);
            if (!makeRepository(dir) || !host) co_return;
            auto project = co_await host->addProject(dir.toStdString());
            // The workspaces the host already lists for the new project come first, then one per
            // branch. The ids are copied out so that no wait happens while the host's own
            // container is being walked.
            std::vector<std::string> workspaces;
            for (const auto& [id, w] : host->workspaces())
                if (w.projectId == project.id) workspaces.push_back(id);
            for (const auto* branch : s.branches) {
                if (!host) co_return;
                auto w = co_await host->createWorkspace(project.id, branch, std::nullopt);
                workspaces.push_back(w.id);
            }
            for (const auto& id : workspaces) {
                if (!host) co_return;
                mgkit::WorkspacePatch patch;
                // `made` counts up here, before the chats are created: the first workspace gets
                // lanes[0], Doing, and leaves `made` at 1. The test `made % 3 == 1` below
                // therefore picks workspaces 1, 4, 7 and so on, the ones in Doing.
                patch.status.emplace(lanes[made++ % 3]);
                co_await host->updateWorkspace(id, patch);
                for (int c = 0; c < 3 && chats < 30; ++c, ++chats) {
                    // A chat whose agent cannot start still has its row.
                    try {
                        auto chat = co_await host->createSession(id, agent, std::nullopt);
                        // Every third workspace has a chat at work.
                        if (scripted && c == 0 && made % 3 == 1 && host) {
                            std::vector<mgkit::PromptContent> words;
                            words.emplace_back(mg_proto::domain::prompt::Text{"Have a look"});
                            co_await host->prompt(chat.id, words);
                        }
                    } catch (const std::exception& e) {
                        // The loop still counts a failed chat, so failures use up the limit too
                        // and are not retried.
                        qWarning("sample chat: %s", e.what());
                    }
                    if (!host) co_return;
                }
            }
        }
        // Pins whichever project comes first in the host's container, which need not be the first
        // one added.
        if (host && !host->projects().empty()) co_await host->setPinned(true, host->projects().begin()->first);
    } catch (const std::exception& e) {
        qWarning("sample: %s", e.what());
        if (guard) guard->setCommandError(QStringLiteral("The sample could not be made: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace mgdesktop
