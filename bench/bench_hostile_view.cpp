// The transcript view offscreen on the software renderer, fed replies built to hurt it: 10 MB in
// one chunk, 10 MB in 1,000 chunks of 10 KB, a 2,000 x 30 table and 5,000 nested quotes; and the
// agent panel view, handed a panel whose body is a table of 2,100 rows of 30 cells (the most a
// host takes for a panel body). For each (in a process of its own, so each peak is its own): the
// window's longest unanswered stretch while the content arrives and is drawn, and the peak
// resident memory; for the panel, also the time until its table is built to the last cell.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGUI/Controls/FrameIncubator.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "transcript_bench.hpp"
#include "view_bench.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)

namespace {

using namespace mgkit;
using transcript_bench::chunk;
using transcript_bench::item;
using transcript_bench::prose;
using transcript_bench::table;
using view_bench::spin;
using Steady = std::chrono::steady_clock;
namespace ev = mg_proto::messages::events;

double peakMb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Scenario {
    const char* name;
    std::function<std::vector<std::string>()> chunks;
    // A panel scenario: the body the panel is changed to.
    std::function<mg_proto::panel::PanelNode()> panelBody = nullptr;
    // A panel scenario: the item whose making means the panel is built, if it has one.
    QString builtWhen = {};
};

mg_proto::panel::PanelNode panelTable(int rows, int columns) {
    using Node = mg_proto::panel::PanelNode;
    Node::Table t;
    t.id = "t";
    for (int c = 0; c < columns; ++c) t.columns.push_back("head " + std::to_string(c));
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back("c" + std::to_string(r) + "." + std::to_string(c));
        t.rows.push_back(std::move(row));
    }
    return Node{Node::Column{std::string("root"), {Node{std::move(t)}}}};
}

// A tick every 5 ms from now on; the longest gap between two is the longest the window did not
// answer.
struct Watch {
    Steady::time_point last = Steady::now();
    double longest = 0;
    QTimer tick;
    Watch() {
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const auto now = Steady::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
    }
    void start() {
        last = Steady::now();
        tick.start(5);
    }
};

void report(const char* name, double longest, double shownMs);

QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (auto* child : root->childItems())
        if (auto* found = itemNamed(child, name)) return found;
    return nullptr;
}

// Drawn: a few frames from now, then some quiet for work still coming back; then the figures.
void finish(const char* name, const int& frames, Steady::time_point t0, Watch& watch) {
    const int at = frames;
    spin([&] { return frames >= at + 3; }, 600000);
    const double shownMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
    spin([] { return false; }, 3000);
    watch.tick.stop();
    report(name, watch.longest, shownMs);
}

void report(const char* name, double longest, double shownMs) {
    std::printf("hostile_%s_longest_unanswered_ms %.1f ms\n", name, longest);
    std::printf("hostile_%s_peak_rss_mib %.1f MiB\n", name, peakMb());
    std::printf("hostile_%s_shown_ms %.1f ms\n", name, shownMs);
    std::fflush(stdout);
}

int runPanel(const Scenario& scenario, int argc, char** argv) {
    view_bench::useSoftwareOffscreen();
    QGuiApplication app(argc, argv);
    HostModel host(HostRecord{"local", "Bench", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "bench");
    using Node = mg_proto::panel::PanelNode;
    AgentPanel panel;
    panel.id = "p1";
    panel.title = "Report";
    panel.scope = mg_proto::panel::ChatScope{"c1"};
    panel.version = 1;
    panel.body = Node{Node::Column{std::string("root"), {Node{Node::Text{std::string("t"), "Waiting for the report."}}}}};
    HostSnapshot s;
    s.panels.push_back(panel);
    host.restore(s, ConnectionState::connected());
    // The new record, built before the clock starts: the connection decodes it.
    panel.body = scenario.panelBody();
    panel.version = 2;

    QQmlEngine engine;
    mgui::FrameIncubator::install(engine);
    auto root = view_bench::loadWindow(engine, view_bench::panelWindow);
    if (!root) return 1;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    auto* view = root->property("view").value<QQuickItem*>();
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);
    view->setProperty("host", QVariant::fromValue(&host));
    view->setProperty("panelId", QStringLiteral("p1"));
    spin([&] { return frames >= 2; }, 20000);
    spin([] { return false; }, 1000);

    Watch watch;
    watch.start();
    const auto t0 = Steady::now();
    QTimer::singleShot(10, [&] {
        host.apply(HostEvent{"panelChanged", mg_proto::messages::Event{ev::PanelChanged{panel}}, std::nullopt});
    });
    spin([&] { return Steady::now() - t0 > std::chrono::milliseconds(20); }, 1000);
    // Drawn: the incubator has built every row.
    const auto busy = [&] { return engine.incubationController() && engine.incubationController()->incubatingObjectCount() > 0; };
    spin([&] { return !busy(); }, 600000);
    if (!scenario.builtWhen.isEmpty()) {
        // Built: its last item made, and nothing left for the incubator.
        spin([&] { return !busy() && itemNamed(window->contentItem(), scenario.builtWhen); }, 600000);
        const double builtMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        std::printf("hostile_%s_built_ms %.1f ms\n", scenario.name, builtMs);
    }
    finish(scenario.name, frames, t0, watch);
    return 0;
}

int run(const Scenario& scenario, int argc, char** argv) {
    if (scenario.panelBody) return runPanel(scenario, argc, argv);
    view_bench::useSoftwareOffscreen();
    QGuiApplication app(argc, argv);
    HostModel host(HostRecord{"local", "Bench", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "bench");
    HostSnapshot s;
    AgentSession chat;
    chat.id = "c1";
    chat.agentId = "claude";
    s.sessions.push_back(chat);
    std::int64_t seq = 0;
    s.journals["c1"] = {item(++seq, R"({"kind":"userPrompt","content":[{"type":"text","text":"go"}]})")};
    host.restore(s, ConnectionState::connected());

    // The reply's journal items, decoded before the clock starts: the connection does that.
    std::vector<JournalItem> items;
    for (const auto& c : scenario.chunks()) items.push_back(item(++seq, chunk(c)));

    QQmlEngine engine;
    // The app's incubation controller: asynchronous loads built in slices after frames.
    mgui::FrameIncubator::install(engine);
    auto root = view_bench::loadWindow(engine, transcript_bench::window);
    if (!root) return 1;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    auto* view = root->property("view").value<QQuickItem*>();
    auto* model = view->property("model").value<ChatTranscriptModel*>();
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);
    view->setProperty("host", QVariant::fromValue(&host));
    view->setProperty("sessionId", QStringLiteral("c1"));
    spin([&] { return frames >= 2 && model->count() > 0; }, 20000);
    spin([] { return false; }, 1000);

    Watch watch;
    chat.activity = AgentActivity::Working;
    host.apply(HostEvent{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{chat}}, std::nullopt});
    watch.start();
    std::size_t sent = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (sent == items.size()) return feed.stop();
        // Handed over as the connection hands its decoded events.
        host.apply(HostEvent{"journalAppended", mg_proto::messages::Event{ev::JournalAppended{std::move(items[sent])}}, std::nullopt});
        ++sent;
    });
    const auto t0 = Steady::now();
    feed.start(10);
    spin([&] { return sent == items.size(); }, 600000);
    chat.activity = AgentActivity::Idle;
    host.apply(HostEvent{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{chat}}, std::nullopt});
    finish(scenario.name, frames, t0, watch);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<Scenario> scenarios{
        {"reply_10mb_one_chunk", [] { return std::vector<std::string>{prose(10u << 20)}; }},
        {"reply_10mb_1000_chunks",
         [] {
             const auto all = prose(10u << 20);
             std::vector<std::string> out;
             for (std::size_t i = 0; i < all.size(); i += 10u << 10) out.push_back(all.substr(i, 10u << 10));
             return out;
         }},
        {"table_2000x30", [] { return std::vector<std::string>{table(2000, 30)}; }},
        {"quotes_5000", [] { return std::vector<std::string>{std::string(5000, '>') + " deep\n"}; }},
        {"panel_table_2000x30", nullptr, [] { return panelTable(2100, 30); },
         // The last row a table of 30 columns shows is made last, its cells mostly from the last
         // column back: its first cell is looked for.
         QString("panel-table-cell-%1-0").arg(Markdown::shownTableRows(30) - 1)},
    };
    // One scenario by name, or each in a child process of its own.
    if (argc > 1) {
        for (const auto& s : scenarios)
            if (std::strcmp(argv[1], s.name) == 0) return run(s, argc, argv);
        std::fprintf(stderr, "no scenario %s\n", argv[1]);
        return 2;
    }
    int failed = 0;
    for (const auto& s : scenarios) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            char* args[] = {argv[0], const_cast<char*>(s.name), nullptr};
            ::execv("/proc/self/exe", args);
            std::_Exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("hostile_%s_failed 1 bool\n", s.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
