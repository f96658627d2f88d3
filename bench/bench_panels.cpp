// The agent panel view offscreen on the software renderer: a panel of 2,000 nodes opened (time
// to its first frame), then 100 patches a second applied to it as the host's change events
// (the time from each patch to the frame that shows it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "MGKit/Model/HostModel.hpp"
#include "view_bench.hpp"
#include "mg_crypto/keys.hpp"

// Pulls the statically linked QML plugin into the program. Nothing in the C++ below refers to it,
// so without this line the linker could drop it and the engine would not find its types.
Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)

namespace {

using namespace mgkit;
using view_bench::percentile;
using view_bench::spin;
using Steady = std::chrono::steady_clock;
namespace pnl = mg_proto::panel;
using Node = pnl::PanelNode;

// 2,000 nodes: sections of text, buttons, toggles and a list of items.
AgentPanel bigPanel() {
    AgentPanel p;
    p.id = "big";
    p.title = "Big";
    p.scope = pnl::ChatScope{"c1"};
    p.version = 1;
    Node::Column root{std::string("root"), {}};
    // Counts the nodes made so far, with the root as the first. A full section adds 9 (itself and
    // 8 children), so 222 of them bring the count to 1,999, and a last section without children
    // makes it 2,000. The items inside lists are not counted.
    int n = 1;
    for (int s = 0; n < 2000; ++s) {
        Node::Section section{"s" + std::to_string(s), "Section " + std::to_string(s), false, {}};
        ++n;
        for (int i = 0; i < 8 && n < 2000; ++i, ++n) {
            const auto id = "n" + std::to_string(n);
            // Position 0 in a section is always a text. The patches in main rely on that when they
            // take the first child of the first two sections as Node::Text.
            switch (i % 4) {
            case 0: section.children.push_back(Node{Node::Text{id, "Line **" + std::to_string(n) + "** of the report."}}); break;
            case 1: section.children.push_back(Node{Node::Button{id, "Run " + std::to_string(n), {}, {}}}); break;
            case 2: section.children.push_back(Node{Node::Toggle{id, "Option " + std::to_string(n), n % 3 == 0, {}}}); break;
            default: {
                Node::List list{id, {}};
                for (int k = 0; k < 3; ++k) {
                    pnl::PanelListItem item;
                    item.id = id + "-" + std::to_string(k);
                    item.text = "Item " + std::to_string(k);
                    item.checked = k == 1;
                    list.items.push_back(item);
                }
                section.children.push_back(Node{list});
            }
            }
        }
        root.children.push_back(Node{section});
    }
    p.body = Node{root};
    return p;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, because Qt chooses its platform while
    // constructing it.
    view_bench::useSoftwareOffscreen();
    QGuiApplication app(argc, argv);

    HostModel host(HostRecord{"local", "Bench", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "bench");
    HostSnapshot s;
    // Stays here as the working copy: each patch edits it and sends it again, while the host gets
    // its own through the snapshot and the events.
    auto panel = bigPanel();
    s.panels.push_back(panel);
    host.restore(s, ConnectionState::connected());

    QQmlEngine engine;
    auto root = view_bench::loadWindow(engine, view_bench::panelWindow);
    if (!root) return 1;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    auto* view = root->property("view").value<QQuickItem*>();
    std::vector<Steady::time_point> swaps;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swaps.push_back(Steady::now()); }, Qt::DirectConnection);
    // Lets the still empty window draw two frames first, so that the cost of showing a window at
    // all is not part of the opening time.
    spin([&] { return swaps.size() >= 2; }, 5000);

    // Open.
    const auto t0 = Steady::now();
    view->setProperty("host", QVariant::fromValue(&host));
    view->setProperty("panelId", QStringLiteral("big"));
    // Drops the frames of the empty window, so that the next entry is the first frame swapped
    // after both properties were set. The clock has been running since before they were set, so
    // work done inside the setters counts too.
    swaps.clear();
    spin([&] { return !swaps.empty(); }, 20000);
    const double openMs = std::chrono::duration<double, std::milli>((swaps.empty() ? Steady::now() : swaps.front()) - t0).count();
    // The condition never holds, so this runs the event loop for its full second and lets work
    // left over from opening finish before the patches start.
    spin([] { return false; }, 1000);

    // 100 patches a second for five seconds, each changing one text of the first two sections,
    // which are on screen: a change to a row below the view and its cache draws no frame, so its
    // "latency" would be the wait for the next patch.
    namespace ev = mg_proto::messages::events;
    std::vector<double> latencies, applies;
    int sent = 0;
    // The time of the oldest patch not yet shown by a frame; it has meaning only while `waiting`
    // is true.
    Steady::time_point pending{};
    bool waiting = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!waiting) return;
        latencies.push_back(std::chrono::duration<double, std::milli>(Steady::now() - pending).count());
        waiting = false;
    }, Qt::DirectConnection);
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // Alternates between the first two sections: patch 6 changes section 0, patch 7 section 1.
        auto& first = std::get<Node::Section>(std::get<Node::Column>(panel.body.value).children[sent % 2].value);
        std::get<Node::Text>(first.children[0].value).markdown = "Patched **" + std::to_string(sent) + "**";
        panel.version += 1;
        // A patch that arrives before the previous one was drawn keeps the earlier start time. One
        // frame may thus show several patches and gives one latency, that of the oldest, so there
        // can be fewer latencies than patches.
        if (!waiting) {
            pending = Steady::now();
            waiting = true;
        }
        const auto a0 = Steady::now();
        // The event carries the whole panel, not just the changed text, and building it falls
        // inside the apply time.
        host.apply(HostEvent{"panelChanged", mg_proto::messages::Event{ev::PanelChanged{panel}}, std::nullopt});
        applies.push_back(std::chrono::duration<double, std::milli>(Steady::now() - a0).count());
        if (++sent == 500) feed.stop();
    });
    feed.start(10);
    spin([&] { return sent >= 500; }, 60000);
    // Time for the frame of the last patch to arrive before the latencies are read.
    spin([] { return false; }, 200);

    std::printf("panel_2000_first_frame_ms %.1f ms\n", openMs);
    std::printf("panel_patch_frame_p50_ms %.1f ms\n", percentile(latencies, 0.5));
    std::printf("panel_patch_frame_p99_ms %.1f ms\n", percentile(latencies, 0.99));
    std::printf("panel_patch_frames %zu frames\n", latencies.size());
    std::printf("panel_patches %d patches\n", sent);
    std::printf("panel_patch_apply_p50_ms %.2f ms\n", percentile(applies, 0.5));
    return 0;
}
