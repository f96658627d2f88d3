// The real main window on an X display against the real daemon, one chat of a workspace fed
// hostile replies by the scripted agent, one prompt each: a 2,000 x 30 Markdown table first, then
// a large diff, a reply of megabytes in one chunk and in many, a fenced code block of megabytes
// and 5,000 nested quotes. The resident memory the window holds once the table has shown and the
// view settled, beside that before the first prompt; after every reply; and once the chat's tab is
// closed. Beside each, the allocator's bytes in use and held free, and the window's items. With
// MG_BENCH_OBJECTS set, the error output also gets the live QObjects by class and the resident
// memory by kind of mapping at each figure, and after the chat closed what a script heap
// collection, a release of the renderer's caches, a trim of the allocator and a renderer made anew
// would still give back.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "agent_check.hpp"
#include "mg_proto/json/io.hpp"
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "app_bench.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "transcript_bench.hpp"
#include "view_bench.hpp"
#include "window_bench.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

// Qt's hooks on every QObject made and destroyed (qhooks_p.h: the fourth and fifth entries).
extern "C++" Q_DECL_IMPORT quintptr qtHookData[];

namespace {

using view_bench::spin;

// With MG_BENCH_OBJECTS set, the live QObjects by class beside each figure, on the error output.
struct LiveObjects {
    std::mutex lock;
    std::unordered_set<QObject*> live;
    static LiveObjects& get() {
        static LiveObjects o;
        return o;
    }
    static void added(QObject* o) {
        std::lock_guard g(get().lock);
        get().live.insert(o);
    }
    static void removed(QObject* o) {
        std::lock_guard g(get().lock);
        get().live.erase(o);
    }
    static void install() {
        qtHookData[3] = reinterpret_cast<quintptr>(&added);
        qtHookData[4] = reinterpret_cast<quintptr>(&removed);
    }
    static void print(const std::string& at) {
        std::map<std::string, int> byClass;
        {
            std::lock_guard g(get().lock);
            for (auto* o : get().live) ++byClass[o->metaObject()->className()];
        }
        std::vector<std::pair<int, std::string>> top;
        for (const auto& [name, n] : byClass) top.emplace_back(n, name);
        std::sort(top.rbegin(), top.rend());
        std::fprintf(stderr, "objects at %s:", at.c_str());
        for (std::size_t i = 0; i < std::min<std::size_t>(25, top.size()); ++i)
            std::fprintf(stderr, " %s=%d", top[i].second.c_str(), top[i].first);
        std::fprintf(stderr, "\n");
    }
};
using namespace window_bench;
using transcript_bench::prose;
using transcript_bench::table;

double rssMib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The resident memory by kind of mapping: the main heap, anonymous mappings by their size (a
// thread's malloc arena reserves 64 MiB; the script heap's segments are others), files.
void printMappings(const std::string& at) {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, double> kb;
    std::string kind;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
            line.find(':') != std::string::npos && line.find(' ') < 40) {
            const auto dash = line.find('-'), space = line.find(' ');
            const auto from = std::stoull(line.substr(0, dash), nullptr, 16), to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
            std::istringstream fields(line);
            std::string f, name;
            for (int i = 0; i < 5; ++i) fields >> f;
            std::getline(fields, name);
            name.erase(0, name.find_first_not_of(' '));
            const auto size = (to - from) >> 20;
            kind = !name.empty() ? (name[0] == '/' ? "file" : name) : size >= 60 && size <= 64 ? "anon arena-sized" : size >= 8 ? "anon large" : "anon small";
        } else if (line.rfind("Rss:", 0) == 0) {
            kb[kind] += std::stod(line.substr(4));
        }
    }
    std::fprintf(stderr, "mappings at %s:", at.c_str());
    for (const auto& [k, v] : kb) std::fprintf(stderr, " [%s]=%.1f", k.c_str(), v / 1024.0);
    std::fprintf(stderr, "\n");
}

int itemCount(QQuickItem* item) {
    int n = 1;
    for (auto* child : item->childItems()) n += itemCount(child);
    return n;
}

std::string numberedLines(int lines, const char* word) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += std::string(word) + " line " + std::to_string(i) + " of the file\n";
    return out;
}

QJsonObject textStep(const std::string& text) { return {{"text", QString::fromStdString(text)}}; }

struct Case {
    const char* name;
    QJsonArray steps;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"table_2000x30", {textStep(table(2000, 30))}});
    QJsonObject diff{{"type", "diff"}, {"path", "/tmp/bench/big.txt"},
                     {"oldText", QString::fromStdString(numberedLines(20000, "old"))},
                     {"newText", QString::fromStdString(numberedLines(20000, "new"))}};
    QJsonObject call{{"toolCallId", "edit-1"}, {"title", "Edit big.txt"}, {"kind", "edit"}, {"status", "completed"},
                     {"content", QJsonArray{diff}}};
    out.push_back({"diff_20000_lines", {QJsonObject{{"toolCall", call}}, textStep("Edited.")}});
    out.push_back({"reply_4mb_one_chunk", {textStep(prose(4u << 20))}});
    QJsonArray chunks;
    const auto all = prose(4u << 20);
    for (std::size_t i = 0; i < all.size(); i += 16u << 10) chunks.push_back(textStep(all.substr(i, 16u << 10)));
    out.push_back({"reply_4mb_256_chunks", chunks});
    out.push_back({"code_2mb", {textStep("```cpp\n" + numberedLines(40000, "int x; // code") + "```\n")}});
    out.push_back({"quotes_5000", {textStep(std::string(5000, '>') + " deep\n")}});
    return out;
}

// The newest "turnEnded" of the chat's held journal; 0 for none.
std::int64_t lastTurnEnd(mgkit::HostModel& host, const std::string& chat) {
    const auto j = host.journals().find(chat);
    if (j == host.journals().end()) return 0;
    std::int64_t seq = 0;
    for (const auto& item : j->second)
        if (std::holds_alternative<mg_proto::domain::journal::TurnEnded>(item.body)) seq = std::max(seq, item.seq);
    return seq;
}

struct Figures {
    QQuickWindow* window;
    QQmlApplicationEngine* engine;
    double before = 0;
    // Settled: the incubator idle and a few seconds of quiet for what is deleted later.
    void settle() {
        const auto busy = [&] { return engine->incubationController() && engine->incubationController()->incubatingObjectCount() > 0; };
        spin([&] { return !busy(); }, 120000);
        rest(3000);
        spin([&] { return !busy(); }, 120000);
        rest(1000);
    }
    void print(const std::string& name, const char* what) {
        const auto m = mallinfo2();
        std::printf("hostile_%s_%s_mib %.1f MiB\n", name.c_str(), what, rssMib() - before);
        std::printf("hostile_%s_%s_heap_in_use_mib %.1f MiB\n", name.c_str(), what, double(m.uordblks + m.hblkhd) / 1048576.0);
        std::printf("hostile_%s_%s_heap_free_mib %.1f MiB\n", name.c_str(), what, double(m.fordblks) / 1048576.0);
        std::printf("hostile_%s_%s_items %d items\n", name.c_str(), what, itemCount(window->contentItem()));
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("MG_BENCH_OBJECTS")) {
            LiveObjects::print(name);
            printMappings(name);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!onDisplay(argv[0])) return 2;
    agent_check::require_agent("/usr/bin/node", std::string(MG_AGENT_DIR) + "/agent.mjs");
    useDisplayAsIs();
    if (qEnvironmentVariableIsSet("MG_BENCH_OBJECTS")) LiveObjects::install();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto env = app_bench::sandboxedApp(dir);
    mgdesktop::AppModel model(env);
    const pid_t daemon = startApp(model);
    auto* host = model.hosts()->host("local");

    const auto all = cases();
    QJsonArray turns;
    for (const auto& c : all) turns.push_back(c.steps);
    const auto script = QJsonDocument(QJsonObject{{"turns", turns}}).toJson(QJsonDocument::Compact).toStdString();
    saveScriptedAgent(*host, dir.path() + "/script.json", script.c_str());

    QQmlApplicationEngine engine;
    auto* window = loadMainWindow(engine, model);
    window->show();
    const auto project = awaitTask(host->addProject(repository(dir.path(), "alpha", 3, false).toStdString()));
    const auto workspace = workspaceOf(*host, project.id);
    const auto chat = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
    const QString tab = QStringLiteral("session:") + QString::fromStdString(chat);
    model.selectWorkspace(QStringLiteral("local"), QString::fromStdString(workspace));
    spin([&] { return screenOf(*window, workspace) != nullptr; }, 20000);
    if (auto* screen = screenOf(*window, workspace)) screen->select(tab);
    if (!spin([&] {
            auto* screen = screenItemOf(*window, workspace);
            return screen && findNamed(screen, QStringLiteral("chat-transcript")) != nullptr;
        }, 20000)) {
        std::fprintf(stderr, "the workspace's chat did not show\n");
        return 1;
    }
    Figures figures{window, &engine};
    figures.settle();
    figures.before = rssMib();
    if (qEnvironmentVariableIsSet("MG_BENCH_OBJECTS")) printMappings("before");
    std::printf("hostile_window_before_rss_mib %.1f MiB\n", figures.before);

    int failed = 0;
    for (const auto& c : all) {
        const auto ended = lastTurnEnd(*host, chat);
        awaitVoid(host->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{c.name}}}));
        if (!spin([&] { return lastTurnEnd(*host, chat) > ended; }, 300000)) {
            std::fprintf(stderr, "%s: the turn did not end\n", c.name);
            ++failed;
            break;
        }
        figures.settle();
        figures.print(c.name, "window_held");
    }

    if (auto* screen = screenOf(*window, workspace)) screen->closeTab(tab);
    spin([&] {
        auto* screen = screenItemOf(*window, workspace);
        return screen && findNamed(screen, QStringLiteral("chat-transcript")) == nullptr;
    }, 20000);
    figures.settle();
    figures.print("chat", "closed_held");
    if (qEnvironmentVariableIsSet("MG_BENCH_OBJECTS")) {
        // What of it is the script heap's garbage and the allocator's free pages.
        const auto j = host->journals().find(chat);
        std::size_t bytes = 0;
        if (j != host->journals().end())
            for (const auto& item : j->second) bytes += mg_proto::json::to_text(item).size();
        std::fprintf(stderr, "journal items held: %zu, %.1f MiB as text\n", j == host->journals().end() ? std::size_t(0) : j->second.size(), double(bytes) / 1048576.0);
        engine.collectGarbage();
        figures.settle();
        figures.print("chat_collected", "closed_held");
        window->releaseResources();
        window->update();
        figures.settle();
        figures.print("chat_released", "closed_held");
        malloc_trim(0);
        figures.print("chat_trimmed", "closed_held");
        malloc_info(0, stderr);
        // A window hidden and shown again has its renderer made anew once its scene graph is not
        // kept while hidden (by default it is, and hiding gave nothing back): what that gives back
        // is what the renderer kept past its release, the buffers of the batches it pools.
        window->setPersistentSceneGraph(false);
        window->setPersistentGraphics(false);
        window->hide();
        figures.settle();
        window->show();
        spin([&] { return window->isExposed(); }, 10000);
        figures.settle();
        malloc_trim(0);
        figures.print("chat_shown_again", "closed_held");
    }

    ::kill(daemon, SIGTERM);
    return failed ? 1 : 0;
}
