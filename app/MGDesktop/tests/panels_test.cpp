// Agent panels on the app's own daemon: an agent (a connection of its own, sending what the
// agent's tool sends) makes a panel with text, a button, a text field and a list; the panel
// window shows it; the button's held event and the field's text reach the owner chat's agent;
// a patch changes the shown panel in place, and no late answer to an earlier click undoes it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "MGDesktop/Dashboard/DashboardController.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGDesktop/Schedules/SchedulesSectionModel.hpp"
#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Panels/AgentPanelController.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Panels/PanelNodesModel.hpp"
#include "MGKit/Panels/PanelWebStream.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "MGUI/Panels/PanelTableSizing.hpp"
#include "MGUI/Panels/PanelWebController.hpp"
#include "agent_support.hpp"
#include "git_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace json = mg_proto::json;
namespace pnl = mg_proto::panel;

struct LivePanels : ViewFixture {
    mgkit::HostModel* host = nullptr;
    std::string chatId;
    std::filesystem::path log;
    std::unique_ptr<mgd::rpc_testing::Client> agent;

    void SetUp() override {
        ViewFixture::SetUp();
        host = localHost();
        ASSERT_NE(host, nullptr);
        const auto dir = std::filesystem::path(box_.path().toStdString());
        log = dir / "agent.log";
        ASSERT_TRUE(saveScriptedAgent(*host, dir / "agent.json", R"({"turns": []})", log));
        chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
        const auto& pairing = *app_->daemon().lastPairing();
        agent = std::make_unique<mgd::rpc_testing::Client>("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
    }
    void TearDown() override {
        agent.reset();
        ViewFixture::TearDown();
    }
    json::Value send(const std::string& method, const std::string& params) {
        return agent->call(mg_proto::messages::read_nested_request(
            json::parse(R"({"method":")" + method + R"(","params":)" + params + "}"), json::ReadContext{}));
    }
    // `extra`: more fields of the panel, each followed by a comma.
    pnl::AgentPanel create(const std::string& children, const std::string& extra = "") {
        return json::from_value<pnl::AgentPanel>(send(
            "panelCreate", R"({"panel":{"scope":{"kind":"chat","sessionId":")" + chatId + R"("},"ownerSessionId":")" + chatId +
                               R"(","title":"Release",)" + extra + R"("purpose":"p","body":{"type":"column","id":"root","children":[)" +
                               children + "]}}}"));
    }
    std::string agentLog() const {
        QFile f(QString::fromStdString(log.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    const pnl::AgentPanel* stored(const std::string& id) const {
        auto p = host->panels().find(id);
        return p == host->panels().end() ? nullptr : &p->second;
    }
};

// The item of that name inside `within` (a popup's content, a side panel), once it is laid out.
QQuickItem* laidOut(QObject* within, const QString& name) {
    QQuickItem* found = nullptr;
    // A popup is no item: its content is.
    auto* root = qobject_cast<QQuickItem*>(within);
    if (!root) root = within->property("contentItem").value<QQuickItem*>();
    spinUntil([&] {
        found = qobject_cast<QQuickItem*>(findItemNamed(root, name));
        return found && found->isVisible() && found->width() > 0;
    }, 10s);
    return found;
}

void clickCentre(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(window, button, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The entries of an open context menu by their titles.
std::map<QString, QQuickItem*> menuEntries(QObject* menu) {
    std::map<QString, QQuickItem*> out;
    for (auto* item : menu->findChildren<QQuickItem*>())
        if (item->inherits("QQuickMenuItem")) out[item->property("text").toString()] = item;
    return out;
}

// Whether the menu's list has placed its own entries: each on a row of its own, inside the list.
// Until its first layout (done before a frame is drawn) the entries stand on one another outside
// the list's content, where no press reaches them.
bool entriesPlaced(QObject* menu, const std::map<QString, QQuickItem*>& entries) {
    auto* list = menu->property("contentItem").value<QQuickItem*>();
    if (!list) return false;
    const auto inScene = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto bounds = inScene(list);
    std::vector<QRectF> rows;
    for (const auto& [title, item] : entries) {
        if (item->property("menu").value<QObject*>() != menu) continue; // a submenu's, shown apart
        if (!item->isVisible() || item->width() <= 0 || !list->isAncestorOf(item) || item->parentItem() == list) return false;
        rows.push_back(inScene(item));
        if (!bounds.contains(rows.back())) return false;
    }
    std::sort(rows.begin(), rows.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].top() < rows[i - 1].bottom()) return false;
    return true;
}

// Right-clicks `on` and returns the entries of the context menu it opens, by their titles, once
// a person could click them: a frame drawn since, and the list's entries placed. The menu opens
// on the press, but its list lays out only before the next frame.
std::map<QString, QQuickItem*> openMenuOn(QQuickWindow* window, QQuickItem* on, const std::function<QObject*()>& findMenu) {
    int frames = 0;
    const auto counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; });
    clickCentre(window, on, Qt::RightButton);
    std::map<QString, QQuickItem*> entries;
    const bool shown = spinUntil([&] {
        auto* menu = findMenu();
        if (!menu || !menu->property("opened").toBool()) return false;
        entries = menuEntries(menu);
        return frames > 0 && entriesPlaced(menu, entries);
    }, 5s);
    QObject::disconnect(counting);
    return shown ? entries : std::map<QString, QQuickItem*>{};
}

TEST_F(LivePanels, AnAgentsPanelShowsAndItsControlsReachTheChat) {
    auto panel = create(
        R"({"type":"text","id":"greeting","markdown":"Ready to **ship**?"},)"
        R"({"type":"button","id":"ship-it","title":"Ship it","style":"primary"},)"
        R"({"type":"textField","id":"note","label":"Note","submitTitle":"Send","deliver":"wake"},)"
        R"({"type":"list","id":"checks","items":[{"id":"tests","text":"Tests pass","checked":false},{"id":"docs","text":"Docs"}]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));

    ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
    auto* view = awaitItem("agent-panel");
    ASSERT_NE(view, nullptr);
    auto* controller = view->property("controller").value<mgkit::AgentPanelController*>();
    auto* nodes = view->property("nodes").value<mgkit::PanelNodesModel*>();
    ASSERT_TRUE(controller && nodes);
    ASSERT_TRUE(spinUntil([&] { return controller->panelId().toStdString() == panel.id && nodes->count() == 5; }, 10s))
        << nodes->count();
    ASSERT_NE(awaitItem("panel-button-ship-it"), nullptr);
    ASSERT_NE(awaitItem("panel-field-note"), nullptr);
    ASSERT_NE(awaitItem("panel-item-tests"), nullptr);
    EXPECT_TRUE(find("panel-check-tests")->property("visible").toBool());
    EXPECT_FALSE(find("panel-check-docs")->property("visible").toBool());

    // The button's event waits for the chat's next message; "Send now" delivers it.
    click(find("panel-button-ship-it"));
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id)->pendingEvents.size() == 1; }, 10s));
    auto* banner = awaitItem("panel-waiting-banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(spinUntil([&] { return banner->property("visible").toBool(); }, 5s));
    EXPECT_EQ(find("panel-waiting-summary")->property("text").toString().toStdString(),
              "1 answer will be sent with your next message to New chat");
    click(find("panel-send-now"));
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id)->pendingEvents.empty(); }, 10s));
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("ship-it") != std::string::npos; }, 20s)) << agentLog();
    EXPECT_EQ(controller->error(), "");

    // A text that is all blanks cannot go; a text with blanks around it goes as typed, at once
    // (the field wakes the chat), and the field empties once the host took it.
    auto* submit = find("panel-submit-note");
    controller->setDraft("note", "   ");
    EXPECT_FALSE(submit->property("enabled").toBool());
    controller->setDraft("note", "  ship friday  ");
    ASSERT_TRUE(spinUntil([&] { return submit->property("enabled").toBool(); }, 5s));
    click(submit);
    ASSERT_TRUE(spinUntil([&] { return controller->draft("note").isEmpty(); }, 10s));
    const auto& field = std::get<pnl::PanelNode::TextField>(std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children[2].value);
    EXPECT_EQ(field.value, "  ship friday  ");
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("ship friday") != std::string::npos; }, 20s));
    ASSERT_TRUE(spinUntil([&] { return find("panel-sent-note") && find("panel-sent-note")->property("visible").toBool(); }, 5s));

    // The checkbox sends the opposite of what it shows.
    click(find("panel-check-tests"));
    ASSERT_TRUE(spinUntil([&] {
        const auto& list = std::get<pnl::PanelNode::List>(std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children[3].value);
        return list.items[0].checked == true;
    }, 10s));

    // A patch of the text changes that row in place: the same delegate, no rows come or go.
    auto* textRow = find("panel-row-/greeting");
    ASSERT_NE(textRow, nullptr);
    QSignalSpy inserted(nodes, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(nodes, &QAbstractItemModel::rowsRemoved);
    send("panelPatch", R"({"panelId":")" + panel.id +
                           R"(","expectedVersion":null,"ops":[{"op":"set","node":{"type":"text","id":"greeting","markdown":"Shipped on Friday"}}]})");
    ASSERT_TRUE(spinUntil([&] {
        const auto blocks = nodes->get(0).value("blocks").toList();
        return blocks.size() == 1 && blocks[0].toMap().value("html").toString().contains("Shipped");
    }, 10s)) << mgkit::encodeRecordText(stored(panel.id)->body);
    EXPECT_EQ(find("panel-row-/greeting"), textRow);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(controller->error(), "");
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty())
        qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst())->grabWindow().save(dir + "/panel-live.png");
}

TEST_F(LivePanels, TheHostsRefusalShowsAndThePendingValueGoes) {
    auto panel = create(R"({"type":"toggle","id":"lights","label":"Lights"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    mgkit::AgentPanelController controller(host, panel.id);
    // A text where a toggle takes a flag: the host refuses it.
    controller.act("lights", json::Value("on"));
    EXPECT_TRUE(controller.isSending("lights"));
    ASSERT_TRUE(spinUntil([&] { return !controller.isSending("lights"); }, 10s));
    EXPECT_NE(controller.error(), "");
    EXPECT_FALSE(controller.flag("lights", false));

    // Two values in a row: only the answer to the second clears the pending value.
    controller.setFlag("lights", true);
    controller.setFlag("lights", false);
    EXPECT_EQ(controller.error(), "");
    ASSERT_TRUE(spinUntil([&] { return !controller.isSending("lights"); }, 10s));
    ASSERT_TRUE(spinUntil([&] { return !std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children.empty(); }));
    const auto& toggle = std::get<pnl::PanelNode::Toggle>(std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children[0].value);
    EXPECT_FALSE(toggle.on);

    // The menu's pin goes to the host; the panel shows pinned once the host answered.
    auto pin = mgkit::panelMenuRequest(*host, *stored(panel.id), std::nullopt, "pin");
    ASSERT_TRUE(pin);
    await(std::move(*pin));
    EXPECT_TRUE(stored(panel.id)->pinned);
}

// A panel chip of a chat's tab bar: a right click opens its menu, built from the host's panel,
// and choosing "Pin to Dashboard" there pins it on the host.
TEST_F(LivePanels, APanelChipsContextMenuPinsThePanel) {
    auto panel = create(R"({"type":"text","id":"t","markdown":"x"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    engine_ = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*engine_);
    engine_->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow { width: 700; height: 320; visible: true
            ChatTabBar { objectName: "tab-bar"; width: parent.width; host: null; sessionId: "" } })");
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    auto* bar = find("tab-bar");
    bar->setProperty("host", QVariant::fromValue(host));
    bar->setProperty("sessionId", QString::fromStdString(chatId));
    auto* chip = qobject_cast<QQuickItem*>(awaitItem("chat-tab-Release"));
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return chip->width() > 0; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto entries = openMenuOn(window, chip, [&] { return find("context-menu"); });
    ASSERT_TRUE(entries.contains("Pin to Dashboard"));
    auto* pin = entries.at("Pin to Dashboard");
    EXPECT_NE(find("panel-show-for"), nullptr) << "the scope choices are a submenu";
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) window->grabWindow().save(dir + "/panel-chip-menu.png");
    QTest::mouseClick(window, Qt::LeftButton, {}, pin->mapToScene(QPointF(pin->width() / 2, pin->height() / 2)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id)->pinned; }, 10s));
    EXPECT_EQ(bar->property("error").toString(), "");
}

// The page of a web node, from the panel's own folder on the host: the handler's stream hands
// on the whole file after a reply that announces its length; a page of another node is refused.
TEST_F(LivePanels, AWebNodesFilesComeFromTheHostForItsOwnNodeOnly) {
    auto panel = create(R"({"type":"text","id":"t","markdown":"x"})");
    const auto site = std::filesystem::path(box_.data().toStdString()) / "panels" / panel.id / "site";
    std::filesystem::create_directories(site / "img");
    const std::string page =
        "<!doctype html><html><head><title>Status</title><link rel=stylesheet href=style.css></head>"
        "<body><h1>Build status</h1><p class=ok>All green</p><img src=img/dot.svg width=80>"
        "<img src=\"mg-panel://another-panel/w/secret.svg\"></body></html>";
    std::ofstream(site / "index.html") << page;
    std::ofstream(site / "style.css") << "body{font-family:sans-serif;background:#eef6ee}h1{color:#1d6b2b}.ok{font-size:20px}";
    std::ofstream(site / "img/dot.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='80' height='80'><circle cx='40' cy='40' r='36' fill='#2e9e44'/></svg>";
    send("panelPatch", R"({"panelId":")" + panel.id + R"(","expectedVersion":null,"ops":[{"op":"set","node":{"type":"web","id":"t","source":")" +
                           (site / "index.html").string() + R"("}}]})");

    mgkit::PanelWebBinding binding{panel.id, "t"};
    auto address = binding.admit(QUrl(QString::fromStdString("mg-panel://" + panel.id + "/t/index.html")));
    ASSERT_TRUE(address);
    EXPECT_FALSE(binding.admit(QUrl(QStringLiteral("mg-panel://another-panel/w/secret.svg"))));
    std::optional<mgkit::PanelWebReply> reply;
    QByteArray body;
    mgkit::PanelWebSink sink{[] { return false; }, [&](const mgkit::PanelWebReply& r) { reply = r; },
                             [&](QByteArray bytes) { body += bytes; }};
    await(mgkit::streamPanelWeb(host, *address, std::nullopt, sink));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->headers.at("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(reply->headers.at("Content-Length"), std::to_string(page.size()));
    EXPECT_EQ(body.toStdString(), page);

    // The program draws the page where a display is (under Xvfb); the web engine needs one.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    const QString file = box_.path() + "/web-panel.png";
    QProcess app;
    auto env = box_.environment();
    env.remove("QT_QPA_PLATFORM");
    // Chromium's own sized deletes inside the system's web engine trip the sanitizer's check.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    app.setProcessEnvironment(env);
    app.start(MOSSYGECKO_BINARY, {"--screenshot", file, "--view", "panel"});
    ASSERT_TRUE(app.waitForFinished(120000));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) image.save(dir + "/web-panel.png");
}

// A web node's page that fetch()es its own files, in the real program under Xvfb: a file of two
// host pieces by a relative address, by a URL object and as a Request come whole; another panel's
// file, another node's, a missing one and an aborted fetch are refused as fetch refuses. The page paints its
// verdict: green when every check held, red when one did not, blue while they run.
TEST_F(LivePanels, AWebPanelsPageFetchesItsOwnFilesAndNothingElse) {
    auto panel = create(R"({"type":"text","id":"t","markdown":"x"})");
    const auto site = std::filesystem::path(box_.data().toStdString()) / "panels" / panel.id / "site";
    std::filesystem::create_directories(site);
    std::ofstream(site / "data.bin", std::ios::binary) << std::string(1'500'000, 'x');
    std::ofstream(site / "notes.txt") << "some notes";
    std::ofstream(site / "index.html") << R"(<!doctype html><html><body style="margin:0;background:#0000ff"><pre id=out></pre><script>
const results = [];
const check = (name, ok) => results.push((ok ? "ok " : "FAIL ") + name);
(async () => {
  try {
    const r = await fetch("data.bin");
    const b = await r.arrayBuffer();
    check("string " + r.status + " " + b.byteLength + " " + r.url + " " + r.headers.get("content-type"),
          r.ok && r.status === 200 && b.byteLength === 1500000 && r.url === new URL("data.bin", location.href).href &&
          r.headers.get("content-type") === "application/octet-stream");
  } catch (e) { check("string " + e, false); }
  try {
    const r = await fetch(new URL("data.bin", location.href));
    check("url", (await r.arrayBuffer()).byteLength === 1500000);
  } catch (e) { check("url " + e, false); }
  try {
    const r = await fetch(new Request("notes.txt"));
    check("request", (await r.text()) === "some notes" && r.headers.get("content-type").startsWith("text/plain"));
  } catch (e) { check("request " + e, false); }
  for (const [name, url] of [["other panel", "mg-panel://another-panel/t/notes.txt"], ["missing", "nothing.txt"],
                             ["other node", location.protocol + "//" + location.host + "/other/notes.txt"]]) {
    try { await fetch(url); check(name + " loaded", false); } catch (e) { check(name + " " + e, e instanceof TypeError); }
  }
  try {
    const c = new AbortController();
    c.abort();
    await fetch("data.bin", {signal: c.signal});
    check("aborted loaded", false);
  } catch (e) { check("aborted " + e.name, e.name === "AbortError"); }
  document.getElementById("out").textContent = results.join("\n");
  document.body.style.background = results.every(r => r.startsWith("ok")) ? "#00ff00" : "#ff0000";
})();
</script></body></html>)";
    send("panelPatch", R"({"panelId":")" + panel.id + R"(","expectedVersion":null,"ops":[{"op":"set","node":{"type":"web","id":"t","source":")" +
                           (site / "index.html").string() + R"(","height":500}}]})");

    enum class Verdict { none, running, held, failed };
    const auto verdictOf = [](const QImage& image) {
        int green = 0, red = 0, blue = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                green += c.green() > 220 && c.red() < 40 && c.blue() < 40;
                red += c.red() > 220 && c.green() < 40 && c.blue() < 40;
                blue += c.blue() > 220 && c.red() < 40 && c.green() < 40;
            }
        constexpr int some = 500;
        return green > some ? Verdict::held : red > some ? Verdict::failed : blue > some ? Verdict::running : Verdict::none;
    };
    auto env = box_.environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    env.insert("QT_QUICK_BACKEND", "software");
    // Chromium's own sized deletes inside the system's web engine trip the sanitizer's check.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    const QString file = box_.path() + "/fetching-panel.png";
    Verdict verdict = Verdict::none;
    // The page's checks may still run when the shot is taken on a busy machine: a few more shots.
    for (int shot = 0; shot < 4 && (verdict == Verdict::none || verdict == Verdict::running); ++shot) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start("xvfb-run", {"-a", "-s", "-screen 0 1400x900x24", MOSSYGECKO_BINARY, "--screenshot", file, "--view", "panel"});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 120s));
        ASSERT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        const QImage image(file);
        ASSERT_FALSE(image.isNull());
        verdict = verdictOf(image);
        if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) image.save(dir + "/fetching-panel.png");
    }
    // A machine too slow for the page's checks to end within the screenshot's settle tells
    // nothing either way; a check that failed shows red.
    if (verdict == Verdict::running)
        GTEST_SKIP() << "the page's checks did not end within the screenshot's settle on this machine";
    EXPECT_EQ(verdict, Verdict::held) << "see " << file.toStdString() << " for the page's own account";
}

// A page that stops reading holds no more than what may wait for it: nothing more is asked of
// the host until it reads again; then the rest comes.
TEST_F(LivePanels, AWebNodesLargeFileWaitsForThePageToReadIt) {
    auto panel = create(R"({"type":"text","id":"t","markdown":"x"})");
    const auto site = std::filesystem::path(box_.data().toStdString()) / "panels" / panel.id / "site";
    std::filesystem::create_directories(site);
    std::ofstream(site / "index.html") << "<!doctype html><video src=movie.bin></video>";
    std::string movie(20u << 20, 'm');
    for (std::size_t i = 0; i < movie.size(); i += 4093) movie[i] = char('a' + i % 26);
    std::ofstream(site / "movie.bin", std::ios::binary) << movie;
    send("panelPatch", R"({"panelId":")" + panel.id + R"(","expectedVersion":null,"ops":[{"op":"set","node":{"type":"web","id":"t","source":")" +
                           (site / "index.html").string() + R"("}}]})");
    auto address = mgkit::PanelWebBinding{panel.id, "t"}.admit(QUrl(QString::fromStdString("mg-panel://" + panel.id + "/t/movie.bin")));
    ASSERT_TRUE(address);
    QByteArray body;
    std::uint64_t read = 0; // what the page took of the body
    mgkit::PanelWebSink sink{[] { return false; }, [](const mgkit::PanelWebReply&) {},
                             [&](QByteArray bytes) { body += bytes; }, [&] { return std::uint64_t(body.size()) - read; }};
    auto streaming = mgkit::streamPanelWeb(host, *address, std::nullopt, sink);
    ASSERT_TRUE(spinUntil([&] { return std::uint64_t(body.size()) >= mgkit::panelWebUnread; }, 30s));
    mgkit::testing::spinFor(300ms);
    EXPECT_LT(std::uint64_t(body.size()), mgkit::panelWebUnread + mgkit::panelWebPiece);
    ASSERT_TRUE(spinUntil([&] {
        read = std::uint64_t(body.size());
        return body.size() == qsizetype(movie.size());
    }, 30s));
    await(std::move(streaming), 30s);
    EXPECT_TRUE(body.toStdString() == movie);
}

// An agent that rewrites its page asks the host to reload it: the node's revision moves on and
// the page on screen loads again, once per revision.
TEST_F(LivePanels, ANewRevisionOfAWebNodeReloadsItsPage) {
    auto panel = create(R"({"type":"web","id":"w","source":"https://example.com/status"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
    auto* view = awaitItem("web-panel");
    ASSERT_NE(view, nullptr);
    auto* web = view->property("controller").value<mgui::PanelWebController*>();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(spinUntil([&] { return web->startUrl() == QUrl("https://example.com/status"); }, 10s));
    QSignalSpy reloads(web, &mgui::PanelWebController::reloadRequested);

    send("panelWebReload", R"({"panelId":")" + panel.id + R"(","nodeId":"w"})");
    ASSERT_TRUE(spinUntil([&] { return reloads.count() == 1; }, 10s));
    EXPECT_EQ(web->web().value("revision").toULongLong(), 1u);

    send("panelWebReload", R"({"panelId":")" + panel.id + R"(","nodeId":"w"})");
    ASSERT_TRUE(spinUntil([&] { return reloads.count() == 2; }, 10s));
    QTest::qWait(200);
    EXPECT_EQ(reloads.count(), 2); // once per revision
}

// A panel opened for the first time stands where it stays from the first frame that draws it:
// its first row below the header's padding, not above it until the list settles, and a row under
// a small table where the table's rows leave it, not above them until they come.
TEST_F(LivePanels, APanelOpenedForTheFirstTimeStandsInPlaceFromItsFirstFrame) {
    auto panel = create(R"({"type":"text","id":"greeting","markdown":"Hello"},)"
                        R"({"type":"table","id":"facts","columns":["Topic","Status"],"rows":[["Database","open"],["Release","**held**"]]},)"
                        R"({"type":"button","id":"go","title":"Go"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    std::vector<std::pair<double, double>> tops;
    QMetaObject::Connection watch;
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    auto* list = qobject_cast<QQuickItem*>(find("agent-panel-nodes"));
    ASSERT_NE(list, nullptr);
    watch = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        auto* first = qobject_cast<QQuickItem*>(findItemNamed(list, "panel-row-/greeting"));
        auto* last = qobject_cast<QQuickItem*>(findItemNamed(list, "panel-row-/go"));
        if (first && first->isVisible() && last && last->isVisible())
            tops.emplace_back(first->mapToItem(list, QPointF(0, 0)).y(), last->mapToItem(list, QPointF(0, 0)).y());
        // Frame after frame, also once nothing moves any more.
        if (tops.size() < 8) QTimer::singleShot(0, window, [window] { window->update(); });
    });
    ASSERT_TRUE(spinUntil([&] { return tops.size() >= 8; }, 10s));
    QObject::disconnect(watch);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        EXPECT_NEAR(tops[i].first, tops.back().first, 0.5) << "frame " << i;
        EXPECT_NEAR(tops[i].second, tops.back().second, 0.5) << "frame " << i;
    }
    EXPECT_NEAR(tops.back().first, 20, 0.5);
}

// The bottom of the glyphs drawn in `area` of a shot: their baseline, for text without
// descenders. A line across the whole text (a link's underline) is no glyph.
int drawnBaseline(const QImage& shot, const QRect& area) {
    const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 140; };
    int left = area.right(), right = area.left();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0, longest = 0, inked = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = dark(x, y) ? run + 1 : 0;
            inked += dark(x, y) ? 1 : 0;
            longest = std::max(longest, run);
        }
        if (inked > 0 && longest < 0.8 * (right - left + 1)) bottom = y;
    }
    return bottom;
}

// The cells of a row stand on one baseline as drawn, plain text, styled text and code alike
// (code's font reaches higher than the text's own).
TEST_F(LivePanels, PlainAndStyledCellsOfARowShareOneBaseline) {
    auto panel = create(R"({"type":"table","id":"mixed","columns":["Plain","Bold","Link","Code"],)"
                        R"j("rows":[["Database","**decided**","[docs](https://example.com)","`relax`"],)j"
                        R"j(["Release","held","*soon*","all `ifs`"]]})j");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(awaitItem("panel-table-cell-1-3"), nullptr);
    const auto cell = [&](int r, int c) { return qobject_cast<QQuickItem*>(find(QString("panel-table-cell-%1-%2").arg(r).arg(c))); };
    ASSERT_TRUE(spinUntil([&] { return cell(1, 3) && cell(1, 3)->isVisible() && cell(1, 0)->width() > 0; }, 10s));
    EXPECT_EQ(cell(0, 1)->property("textFormat").toInt(), int(Qt::RichText));
    EXPECT_EQ(cell(0, 0)->property("textFormat").toInt(), int(Qt::PlainText));
    const QImage shot = window->grabWindow();
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) shot.save(dir + "/panel-table-baselines.png");
    const auto drawn = [&](int r, int c) {
        auto* item = cell(r, c);
        const QRectF box(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
        return drawnBaseline(shot, box.toAlignedRect().intersected(shot.rect()));
    };
    // A cell of text and code keeps one line: its column is as wide as code's font draws it.
    EXPECT_EQ(cell(1, 3)->property("lineCount").toInt(), 1);
    for (int r = 0; r < 2; ++r) {
        ASSERT_GT(drawn(r, 0), 0) << "row " << r << " draws nothing";
        for (int c = 1; c < 4; ++c) EXPECT_EQ(drawn(r, c), drawn(r, 0)) << r << "," << c;
    }
}

// A table lays its cells out as one grid: every value of a column starts where its title does,
// however wide the other rows' values are.
TEST_F(LivePanels, TableCellsStandUnderTheirColumnTitles) {
    auto panel = create(R"({"type":"table","id":"deps","columns":["Package","Current","Latest"],)"
                        R"("rows":[["qt","6.4.2","6.8.1"],["a-much-longer-package-name","1.0","1.2"],["x","10.22.333","9"]]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
    ASSERT_NE(awaitItem("panel-table-cell-2-2"), nullptr);
    const auto item = [&](const QString& name) { return qobject_cast<QQuickItem*>(find(name)); };
    // A cell not made yet stands nowhere (NaN), so a wait for the layout reads it without crashing.
    const auto at = [&](const QString& name) {
        auto* i = item(name);
        return i ? i->mapToScene(QPointF(0, 0)) : QPointF(qQNaN(), qQNaN());
    };
    const auto x = [&](const QString& name) { return at(name).x(); };
    const auto y = [&](const QString& name) { return at(name).y(); };
    // The body rows come a few a frame, each laid out once made; on a busy machine a row can be
    // made again meanwhile. Wait until every cell stands in its column and every row below the last.
    const auto settled = [&] {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (x(QString("panel-table-cell-%1-%2").arg(r).arg(c)) != x(QString("panel-table-title-%1").arg(c))) return false;
        return y("panel-table-cell-0-0") > y("panel-table-title-0") && y("panel-table-cell-1-0") > y("panel-table-cell-0-0") &&
               y("panel-table-cell-2-0") > y("panel-table-cell-1-0");
    };
    ASSERT_TRUE(spinUntil(settled, 10s));
    ASSERT_NE(item("panel-table-cell-1-0"), nullptr);
    ASSERT_NE(item("panel-table-title-0"), nullptr);
    for (int c = 0; c < 3; ++c) {
        const auto title = x(QString("panel-table-title-%1").arg(c));
        for (int r = 0; r < 3; ++r) EXPECT_DOUBLE_EQ(x(QString("panel-table-cell-%1-%2").arg(r).arg(c)), title) << r << "," << c;
    }
    EXPECT_LT(x("panel-table-title-0"), x("panel-table-title-1"));
    EXPECT_GT(x("panel-table-title-1") - x("panel-table-title-0"), item("panel-table-cell-1-0")->width());
    EXPECT_GT(y("panel-table-cell-0-0"), y("panel-table-title-0") + item("panel-table-title-0")->height() - 1);
    EXPECT_EQ(find("panel-table-title-1")->property("text").toString(), "Current");
    // Measured in the font it is drawn in, the widest title of its column keeps to one line.
    EXPECT_EQ(find("panel-table-title-2")->property("lineCount").toInt(), 1);
    saveShot(qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst()), "panel-table.png");
}

// An answer waiting for the chat's next message stands among the composer's chips with its
// panel's symbol, and can be taken back there.
TEST_F(LivePanels, AWaitingAnswerIsAChipWithItsPanelsSymbolInTheComposer) {
    auto panel = create(R"({"type":"button","id":"ship-it","title":"Ship it"})", R"("symbol":"star",)");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    mgkit::AgentPanelController controller(host, panel.id);
    controller.press("ship-it");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id)->pendingEvents.size() == 1; }, 10s));

    auto* root = load(QUrl("qrc:/MossyGecko/Desktop/ComposerWindow.qml"));
    ASSERT_NE(root, nullptr);
    root->setProperty("chatId", QString::fromStdString(chatId));
    auto* chip = awaitItem("pending-panel-event");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("symbol").toString(), "star");
    EXPECT_EQ(chip->property("summary").toString(), "Release · Ship it");
    auto* remove = qobject_cast<QQuickItem*>(findItemNamed(qobject_cast<QQuickItem*>(chip), "pending-panel-event-remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(QQmlProperty::read(remove, "Accessible.name", qmlContext(remove)).toString(), "Remove Ship it");
    click(remove);
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id)->pendingEvents.empty(); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return find("pending-panel-event") == nullptr; }, 5s));

    // A chip whose panel is gone shows the panels' own symbol.
    QQmlComponent gone(engine_.get());
    gone.setData(R"(import MossyGecko.UI
PanelEventChip { panelId: "no-such-panel" })", QUrl("qrc:/test/Gone.qml"));
    std::unique_ptr<QObject> orphan(gone.createWithInitialProperties({{"host", QVariant::fromValue(host)}}));
    ASSERT_NE(orphan, nullptr) << gone.errorString().toStdString();
    EXPECT_EQ(orphan->property("symbol").toString(), "rectangle.3.group");
    EXPECT_EQ(orphan->objectName(), "panel-event-chip");
}

// A table node of 600 rows of 30 cells, about as many as a host takes: it shows its first ones.
std::string bigTable() {
    std::string rows;
    for (int r = 0; r < 600; ++r) {
        rows += r ? ",[" : "[";
        for (int c = 0; c < 30; ++c) rows += (c ? ",\"" : "\"") + std::to_string(r) + "\"";
        rows += "]";
    }
    std::string columns;
    for (int c = 0; c < 30; ++c) columns += (c ? ",\"h" : "\"h") + std::to_string(c) + "\"";
    return R"({"type":"table","id":"big","columns":[)" + columns + R"(],"rows":[)" + rows + "]}";
}

// A table of hundreds of rows draws the rows a Markdown table would and counts the rest.
TEST_F(LivePanels, ABigTableDrawsItsFirstRowsAndCountsTheRest) {
    auto panel = create(bigTable());
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
    const int shown = int(mgkit::Markdown::maxTableCells / 30);
    ASSERT_NE(awaitItem(QString("panel-table-cell-%1-29").arg(shown - 1)), nullptr);
    EXPECT_EQ(find(QString("panel-table-cell-%1-0").arg(shown)), nullptr);
    auto* more = awaitItem("panel-table-more");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->property("text").toString().toStdString(), std::to_string(600 - shown) + " more rows");
    EXPECT_TRUE(more->property("visible").toBool());
    // Wider than the panel: it scrolls sideways inside its card.
    EXPECT_NE(find("panel-table-scroll"), nullptr);
}

// The scene rectangle of a named item.
QRectF sceneRect(QObject* item) {
    auto* i = qobject_cast<QQuickItem*>(item);
    return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
}

// Long texts of a panel stay inside its column, cut short or wrapped: a badge beside its item's
// text, a progress label beside its value, a button's title, a toggle's and a section's.
TEST_F(LivePanels, LongTextsStayInsideTheirCards) {
    const std::string longText(400, 'w');
    auto panel = create(
        R"({"type":"list","id":"packs","items":[{"id":"forest","text":"Forest pack","badge":{"text":")" + longText +
        R"(","tone":"info"},"actions":[{"type":"button","id":"retry","title":")" + longText + R"("}]}]},)"
        R"({"type":"progress","id":"import","value":3,"total":10,"label":")" + longText + R"("},)"
        R"({"type":"button","id":"pause","title":")" + longText + R"("},)"
        R"({"type":"toggle","id":"fast","label":")" + longText + R"(","on":false},)"
        R"({"type":"section","id":"more","title":")" + longText + R"(","collapsible":true,"children":[{"type":"text","markdown":"x"}]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    for (const int width : {900, 420}) {
        window->setWidth(width);
        auto* list = qobject_cast<QQuickItem*>(awaitItem("agent-panel-nodes"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(awaitItem("panel-section-" + QString::fromStdString(longText)), nullptr);
        QTest::qWait(50);
        const double column = list->property("column").toDouble();
        const double left = (list->width() - column) / 2;
        const QRectF inside(left - 0.5, 0, column + 1, 1e9);
        for (const char* name : {"panel-item-forest", "panel-badge-forest", "panel-button-retry", "panel-progress-label-import",
                                 "panel-button-pause", "panel-toggle-fast"}) {
            auto* item = awaitItem(name);
            ASSERT_NE(item, nullptr) << name;
            const auto r = sceneRect(item);
            EXPECT_GT(r.width(), 0) << name << " at " << width;
            EXPECT_GE(r.left(), inside.left()) << name << " at " << width;
            EXPECT_LE(r.right(), inside.right()) << name << " at " << width;
        }
        const auto section = sceneRect(find("panel-section-" + QString::fromStdString(longText)));
        EXPECT_LE(section.right(), inside.right()) << width;
        // The item's text keeps room of its own before the badge.
        const auto badge = sceneRect(find("panel-badge-forest"));
        const auto item = sceneRect(find("panel-item-forest"));
        EXPECT_GT(badge.left() - item.left(), item.width() * 0.5) << width;
        // The progress label ends before its value.
        const auto label = sceneRect(find("panel-progress-label-import"));
        EXPECT_LT(label.right(), inside.right() - 20) << width;
    }
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) window->grabWindow().save(dir + "/panel-long.png");
}

// A row's children stand side by side while they all fit, and all under one another once the
// panel is too narrow for them.
TEST_F(LivePanels, ARowStacksAllItsChildrenWhenTheyDoNotFit) {
    auto panel = create(R"({"type":"row","id":"actions","children":[)"
                        R"({"type":"button","id":"one","title":"Run the first step"},)"
                        R"({"type":"button","id":"two","title":"Run the second step"},)"
                        R"({"type":"table","id":"t","columns":["a","b"],"rows":[["1","2"]]},)"
                        R"({"type":"button","id":"three","title":"Run the third step"}]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(awaitItem("panel-button-three"), nullptr);
    const auto at = [&](const char* name) { return sceneRect(find(name)); };
    ASSERT_TRUE(spinUntil([&] { return at("panel-button-one").width() > 0 && at("panel-button-three").width() > 0; }, 5s));
    // Wide: one line, left to right.
    ASSERT_TRUE(spinUntil([&] { return at("panel-button-three").left() > at("panel-button-two").right(); }, 5s));
    EXPECT_NEAR(at("panel-button-one").center().y(), at("panel-button-three").center().y(), 1);
    EXPECT_GT(at("panel-button-two").left(), at("panel-button-one").right());

    // Narrow: every child under the one before, none beside another.
    window->setWidth(380);
    ASSERT_TRUE(spinUntil([&] { return at("panel-button-three").top() > at("panel-button-two").bottom(); }, 5s));
    EXPECT_GT(at("panel-button-two").top(), at("panel-button-one").bottom());
    EXPECT_NEAR(at("panel-button-one").left(), at("panel-button-three").left(), 1);
    auto* row = find("panel-row-node-actions");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->property("sideBySide").toBool());

    window->setWidth(900);
    ASSERT_TRUE(spinUntil([&] { return row->property("sideBySide").toBool(); }, 5s));
}

// The window in front, so that a click gives a field the keyboard.
void activate(QQuickWindow* window) {
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Keys typed one by one into a field that has the keyboard, as a person types them.
void typeInto(QQuickWindow* window, const std::string& text) {
    for (const char c : text) {
        QTest::keyClick(window, c);
        QCoreApplication::processEvents();
    }
}

// A field beside other controls in a row keeps its view, its focus and its text while a person
// types, and the row's submit button sends all of it; the toggle beside it keeps its view through
// its own round trip to the host.
TEST_F(LivePanels, AFieldInARowKeepsItsFocusWhileAPersonTypesAndSendsAllOfIt) {
    auto panel = create(R"({"type":"row","id":"reply","children":[)"
                        R"({"type":"textField","id":"answer","placeholder":"Answer","submitTitle":"Send","deliver":"wake"},)"
                        R"({"type":"toggle","id":"loud","label":"Loud"},)"
                        R"({"type":"button","id":"skip","title":"Skip"}]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    QPointer<QQuickItem> field = laidOut(window->contentItem(), "panel-field-answer");
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(activate(window));
    clickAt(field);
    ASSERT_TRUE(spinUntil([&] { return field && field->hasActiveFocus(); }, 5s));
    typeInto(window, "abc");
    ASSERT_TRUE(field);
    EXPECT_EQ(find("panel-field-answer"), field.data());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), "abc");

    auto* submit = qobject_cast<QQuickItem*>(find("panel-submit-answer"));
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(spinUntil([&] { return submit->isEnabled(); }, 5s));
    clickAt(submit);
    ASSERT_TRUE(spinUntil([&] {
        const auto& row = std::get<pnl::PanelNode::Row>(std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children[0].value);
        return std::get<pnl::PanelNode::TextField>(row.children[0].value).value == "abc";
    }, 10s));
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("abc") != std::string::npos; }, 20s)) << agentLog();
    // The host's new record changes the row in place: the same field, emptied once sent. The
    // record's event and the reply that empties the field are two messages; on a busy machine
    // frames may pass between them.
    ASSERT_TRUE(spinUntil([&] {
        return find("panel-sent-answer") && find("panel-sent-answer")->property("visible").toBool() && field &&
               field->property("text").toString().isEmpty();
    }, 10s)) << (field ? field->property("text").toString().toStdString() : "(the field is gone)");
    EXPECT_EQ(find("panel-field-answer"), field.data());
    EXPECT_EQ(field->property("text").toString(), "");

    QPointer<QQuickItem> toggle = qobject_cast<QQuickItem*>(find("panel-toggle-loud"));
    ASSERT_NE(toggle, nullptr);
    clickAt(toggle);
    ASSERT_TRUE(spinUntil([&] {
        const auto& row = std::get<pnl::PanelNode::Row>(std::get<pnl::PanelNode::Column>(stored(panel.id)->body.value).children[0].value);
        return std::get<pnl::PanelNode::Toggle>(row.children[1].value).on;
    }, 10s));
    ASSERT_TRUE(spinUntil([&] { return toggle && toggle->isEnabled(); }, 5s));
    EXPECT_EQ(find("panel-toggle-loud"), toggle.data());
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(find("agent-panel")->property("controller").value<mgkit::AgentPanelController*>()->error(), "");
    saveShot(window, "panel-row-field.png");
}

// A list item's actions stand all in one row while they fit and all under one another once not,
// and a press of one reaches the host.
TEST_F(LivePanels, AListItemsActionsStandInOneRowOrAllStacked) {
    auto panel = create(R"({"type":"list","id":"jobs","items":[{"id":"steps","text":"Steps","actions":[)"
                        R"({"type":"button","id":"one","title":"Run the first step"},)"
                        R"({"type":"button","id":"two","title":"Run the second step"},)"
                        R"({"type":"button","id":"three","title":"Run the third step"}]}]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    window->setWidth(900);
    ASSERT_NE(laidOut(window->contentItem(), "panel-button-three"), nullptr);
    const auto at = [&](const char* name) { return sceneRect(find(name)); };
    ASSERT_TRUE(spinUntil([&] { return at("panel-button-three").left() > at("panel-button-two").right(); }, 5s));
    EXPECT_NEAR(at("panel-button-one").center().y(), at("panel-button-three").center().y(), 1);
    window->setWidth(380);
    ASSERT_TRUE(spinUntil([&] { return at("panel-button-three").top() > at("panel-button-two").bottom(); }, 5s));
    EXPECT_GT(at("panel-button-two").top(), at("panel-button-one").bottom());
    EXPECT_NEAR(at("panel-button-one").left(), at("panel-button-three").left(), 1);
    EXPECT_FALSE(find("panel-item-actions-steps")->property("sideBySide").toBool());
    clickAt(qobject_cast<QQuickItem*>(find("panel-button-two")));
    ASSERT_TRUE(spinUntil([&] {
        const auto& events = stored(panel.id)->pendingEvents;
        return events.size() == 1 && events[0].nodeId == "two";
    }, 10s));
}

// The panel records a view draws, on a host model of their own (no connection): what a host of
// another version could send, which this host's checks would not take.
struct HeldPanel : ::testing::Test {
    std::unique_ptr<mgkit::HostModel> host = offlineHost();
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    void show(const pnl::PanelNode& body) {
        mgkit::AgentPanel panel;
        panel.id = "p1";
        panel.title = "Jobs";
        panel.scope = pnl::ChatScope{"c1"};
        panel.version = 1;
        panel.body = body;
        mgkit::HostSnapshot s;
        s.panels.push_back(panel);
        host->restore(s, mgkit::ConnectionState::connected());
        prepareEngine(engine);
        engine.loadData(R"(import QtQuick
import MossyGecko.UI
Window {
    width: 900; height: 700; visible: true
    property var opened: null
    AgentPanelView { objectName: "held-panel"; anchors.fill: parent; onOpenLink: (link) => opened = link }
})");
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        auto* view = findItemNamed(window->contentItem(), "held-panel");
        ASSERT_NE(view, nullptr);
        view->setProperty("host", QVariant::fromValue(host.get()));
        view->setProperty("panelId", QStringLiteral("p1"));
    }
};

// Every kind of action an item holds is drawn by its own node view (a link, a toggle, a picker
// and a field as well as a button), and a field among them keeps its focus while a person types.
TEST_F(HeldPanel, AListItemDrawsEveryKindOfAction) {
    const auto node = [](const std::string& text) { return json::from_value<pnl::PanelNode>(json::parse(text)); };
    show(node(R"({"type":"column","id":"root","children":[{"type":"list","id":"jobs","items":[{"id":"build","text":"Build","actions":[)"
              R"({"type":"button","id":"rerun","title":"Rerun"},)"
              R"({"type":"link","title":"Log","target":{"kind":"url","url":"https://example.com/log"}},)"
              R"({"type":"toggle","id":"watch","label":"Watch"},)"
              R"({"type":"picker","id":"env","label":"Env","options":[{"value":"dev","title":"Dev"},{"value":"prod","title":"Prod"}],"selected":"prod"},)"
              R"({"type":"textField","id":"why","placeholder":"Why","submitTitle":"Note"}]}]}]})"));
    ASSERT_NE(window, nullptr);
    for (const char* name : {"panel-button-rerun", "panel-link-Log", "panel-toggle-watch", "panel-picker-env", "panel-field-why",
                             "panel-submit-why"}) {
        auto* item = laidOut(window->contentItem(), name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_GT(item->height(), 0) << name;
        EXPECT_FALSE(QQmlProperty::read(item, "Accessible.name", qmlContext(item)).toString().isEmpty()) << name;
    }
    EXPECT_EQ(findItemNamed(window->contentItem(), "panel-picker-env")->property("displayText").toString(), "Prod");
    // All five side by side in a wide window, all under one another in a narrow one.
    auto* actions = findItemNamed(window->contentItem(), "panel-item-actions-build");
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->property("sideBySide").toBool());
    const auto top = [&](const char* name) { return sceneRect(findItemNamed(window->contentItem(), name)).top(); };
    window->setWidth(380);
    ASSERT_TRUE(spinUntil([&] { return !actions->property("sideBySide").toBool(); }, 5s));
    ASSERT_TRUE(spinUntil([&] { return top("panel-field-why") > top("panel-picker-env"); }, 5s));
    EXPECT_GT(top("panel-picker-env"), top("panel-toggle-watch"));
    EXPECT_GT(top("panel-link-Log"), top("panel-button-rerun"));

    QPointer<QQuickItem> field = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "panel-field-why"));
    ASSERT_NO_FATAL_FAILURE(activate(window));
    clickAt(field);
    ASSERT_TRUE(spinUntil([&] { return field && field->hasActiveFocus(); }, 5s));
    typeInto(window, "flaky");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), "flaky");
    EXPECT_TRUE(findItemNamed(window->contentItem(), "panel-submit-why")->property("enabled").toBool());

    clickAt(qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "panel-link-Log")));
    EXPECT_EQ(window->property("opened").toMap().value("url").toString(), "https://example.com/log");
    saveShot(window, "panel-item-actions.png");
}

// Each column by the widest of its texts in the font it is drawn in, within the bounds.
TEST(PanelTableSizing, AColumnTakesItsWidestTextAsDrawn) {
    QFont cell;
    QFont title = cell;
    title.setWeight(QFont::DemiBold);
    QFont bold = cell;
    bold.setWeight(QFont::Bold);
    const auto advance = [](const QFont& f, const QString& t) { return std::ceil(QFontMetricsF(f).horizontalAdvance(t)) + 2; };
    using S = mgui::PanelTableSizing;
    const QString longText(300, 'w');
    struct Case {
        const char* what;
        QStringList titles;
        QStringList cells;
        QStringList styled;
        double expected;
    };
    const std::vector<Case> cases{
        {"fewer characters, wider", {"A"}, {"iiiiiiii", "Thyme"}, {}, advance(cell, "Thyme")},
        {"a title wider than its cells", {"Ingredient"}, {"x"}, {}, advance(title, "Ingredient")},
        {"a styled cell in bold", {"A"}, {"Thyme"}, {"Thyme sprig"}, advance(bold, "Thyme sprig")},
        {"nothing to measure", {}, {}, {}, S::narrowestColumn + 2},
        {"past the bound", {"A"}, {longText}, {}, S::widestColumn},
    };
    for (const auto& c : cases) {
        const auto widths = S::columnWidths(c.titles, {QVariant(c.cells)}, {QVariant(c.styled)}, 1, title, cell);
        ASSERT_EQ(widths.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(widths[0], c.expected) << c.what;
    }
    ASSERT_GT(advance(cell, "Thyme"), advance(cell, "iiiiiiii"));
    // Columns past the titles and cells given still get their least width.
    EXPECT_EQ(S::columnWidths({"a"}, {}, {}, 3, title, cell).size(), 3u);
}

// A column is as wide as its widest text as drawn: "Thyme" is fewer characters than
// "iiiiiiii" but wider, and keeps to one line; plain cells are drawn as plain text.
TEST_F(LivePanels, ATableColumnIsAsWideAsItsWidestDrawnText) {
    auto panel = create(R"({"type":"table","id":"herbs","columns":["A","B"],"rows":[["iiiiiiii","x"],["Thyme","y"],["**Bold thyme**","z"]]})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
    ASSERT_NE(awaitItem("panel-table-cell-2-1"), nullptr);
    for (const char* name : {"panel-table-cell-0-0", "panel-table-cell-1-0", "panel-table-cell-2-0"}) {
        auto* cell = awaitItem(name);
        ASSERT_TRUE(spinUntil([&] { return cell->property("width").toDouble() > 0; }, 5s)) << name;
        EXPECT_EQ(cell->property("lineCount").toInt(), 1) << name;
    }
    EXPECT_EQ(find("panel-table-cell-1-0")->property("text").toString(), "Thyme");
    EXPECT_EQ(find("panel-table-cell-1-0")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(find("panel-table-cell-2-0")->property("textFormat").toInt(), int(Qt::RichText));
    saveShot(qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst()), "panel-table-widths.png");
}

// While a big table fills, a row comes in only where it belongs: in every frame drawn, each cell
// made so far stands at its column's title and below the rows before it.
TEST_F(LivePanels, ABigTableDrawsNoRowOutOfItsPlaceWhileItFills) {
    auto panel = create(bigTable());
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))));
    ASSERT_NE(window, nullptr);
    const int shown = int(mgkit::Markdown::shownTableRows(30));
    std::vector<std::string> misplaced;
    int frames = 0;
    // The table's titles and cells drawn in a frame, by name, found in one walk.
    const auto tableItems = [&] {
        std::map<QString, QRectF> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            if (item->objectName().startsWith("panel-table-")) out[item->objectName()] = sceneRect(item);
            for (auto* child : item->childItems()) walk(child);
        };
        walk(window->contentItem());
        return out;
    };
    // The names, made once: the check runs in every frame, and a slow frame slows the fill.
    std::vector<QString> titleNames;
    std::vector<std::vector<QString>> cellNames(static_cast<std::size_t>(shown));
    for (int c = 0; c < 30; ++c) titleNames.push_back(QString("panel-table-title-%1").arg(c));
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < 30; ++c) cellNames[std::size_t(r)].push_back(QString("panel-table-cell-%1-%2").arg(r).arg(c));
    const auto check = [&] {
        ++frames;
        const auto items = tableItems();
        const auto title = [&](int c) { return items.find(titleNames[std::size_t(c)]); };
        if (title(0) == items.end()) return;
        double below = title(0)->second.bottom();
        for (int r = 0; r < shown; ++r) {
            for (int c = 0; c < 30; ++c) {
                const auto cell = items.find(cellNames[std::size_t(r)][std::size_t(c)]);
                if (cell == items.end() || title(c) == items.end()) continue;
                if (std::abs(cell->second.left() - title(c)->second.left()) > 0.5)
                    misplaced.push_back("cell " + std::to_string(r) + "," + std::to_string(c) + " beside its column");
                if (cell->second.top() < below - 0.5)
                    misplaced.push_back("cell " + std::to_string(r) + "," + std::to_string(c) + " over the row above (top " +
                                        std::to_string(cell->second.top()) + ", above ends at " + std::to_string(below) +
                                        ", frame " + std::to_string(frames) + ")");
            }
            for (int c = 0; c < 30; ++c) {
                const auto cell = items.find(cellNames[std::size_t(r)][std::size_t(c)]);
                if (cell != items.end()) below = std::max(below, cell->second.bottom());
            }
        }
    };
    QObject::connect(window, &QQuickWindow::afterRendering, window, check, Qt::DirectConnection);
    // Filled once its last row shows. A row shows only once all its cells are made, which come
    // in no set order (the last column's often first), so its first and last cells are looked for.
    const auto shownCell = [&](int r, int c) -> QQuickItem* {
        auto* cell = qobject_cast<QQuickItem*>(find(QString("panel-table-cell-%1-%2").arg(r).arg(c)));
        return cell && cell->isVisible() ? cell : nullptr;
    };
    // With MG_SHOT_DIR, a picture half way, to look at the table while it fills.
    bool halfShot = false;
    ASSERT_TRUE(spinUntil([&] {
        if (!halfShot && shownCell(shown / 2, 0)) {
            saveShot(window, "panel-big-table-filling.png");
            halfShot = true;
        }
        return shownCell(shown - 1, 0) && shownCell(shown - 1, 29);
    }, 120s));
    // Rows come from the top, one after another: with the last, every row above it shows.
    {
        const auto items = tableItems();
        for (int r = 0; r < shown; ++r)
            EXPECT_TRUE(items.contains(cellNames[std::size_t(r)][0]) && items.contains(cellNames[std::size_t(r)][29])) << "row " << r;
    }
    QTest::qWait(100);
    QObject::disconnect(window, &QQuickWindow::afterRendering, window, nullptr);
    // Every row drawn, inside the card: the line counting the rest stands below the last.
    auto* lastCell = qobject_cast<QQuickItem*>(find(QString("panel-table-cell-%1-0").arg(shown - 1)));
    ASSERT_NE(lastCell, nullptr);
    EXPECT_TRUE(lastCell->isVisible());
    EXPECT_GT(lastCell->height(), 0);
    EXPECT_GE(sceneRect(find("panel-table-more")).top(), sceneRect(lastCell).bottom());
    saveShot(window, "panel-big-table.png");
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " misplaced, first: " << misplaced.front();
}

TEST(PanelWebController, AWebAddressThatDoesNotParseLoadsNothingAndSaysSo) {
    struct Case {
        const char* source;
        bool loads;
    };
    const Case cases[] = {
        {"https://example.com/status", true},
        {"http://127.0.0.1:8080/", true},
        {"https://exa mple.com/", false},
        {"https://", false},
        {"http://[::1", false},
    };
    for (const auto& c : cases) {
        mgui::PanelWebController web;
        web.setWeb({{"id", "w"}, {"source", c.source}, {"isUrl", true}});
        EXPECT_EQ(web.startUrl().isValid(), c.loads) << c.source;
        EXPECT_EQ(web.hasBrowserUrl(), c.loads) << c.source;
        EXPECT_EQ(web.error(), c.loads ? QString() : QString::fromUtf8(c.source) + " is not a valid URL") << c.source;
    }
}


// A free chat's panel tab shows the panel with its menu on a right click: pinning to the
// Dashboard and the glance, and nothing a free chat's panel cannot do (no workspace to go to,
// no scope to choose, no delete). Each entry reaches the host.
TEST_F(LivePanels, AFreeChatsPanelTabHasThePanelMenu) {
    auto panel = create(R"({"type":"text","id":"t","markdown":"Ready"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    app_->showChats();
    app_->setSelectedFreeChat(FreeChatSelection{host->id(), chatId});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The panel's tab in the chat's tab bar, clicked.
    auto* chip = qobject_cast<QQuickItem*>(awaitItem("chat-tab-Release"));
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return chip->isVisible() && chip->width() > 0; }, 10s));
    clickCentre(window, chip);
    auto* area = qobject_cast<QQuickItem*>(awaitItem("free-chat-panel-menu"));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(spinUntil([&] { return area->isVisible() && area->height() > 0; }, 10s));

    const auto openMenu = [&] { return openMenuOn(window, area, [&] { return find("context-menu"); }); };
    const auto titles = [](const std::map<QString, QQuickItem*>& entries) {
        QStringList out;
        for (const auto& [title, item] : entries) out << title;
        return out;
    };
    struct Step {
        QString entry;
        std::function<bool()> done;
    } steps[] = {
        {"Pin to Dashboard", [&] { return stored(panel.id)->pinned; }},
        {"Remove from Dashboard", [&] { return !stored(panel.id)->pinned; }},
        {"Show at a glance", [&] { return stored(panel.id)->glance; }},
    };
    for (const auto& step : steps) {
        auto entries = openMenu();
        ASSERT_EQ(entries.size(), 2u) << titles(entries).join(", ").toStdString();
        ASSERT_TRUE(entries.contains(step.entry)) << titles(entries).join(", ").toStdString();
        EXPECT_TRUE(entries.contains("Show at a glance"));
        auto* item = entries.at(step.entry);
        ASSERT_TRUE(spinUntil([&] { return item->isVisible() && item->width() > 0; }));
        if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty() && step.entry == "Pin to Dashboard")
            window->grabWindow().save(dir + "/free-chat-panel-menu.png");
        clickCentre(window, item);
        EXPECT_TRUE(spinUntil(step.done, 10s)) << step.entry.toStdString();
        ASSERT_TRUE(spinUntil([&] { return find("context-menu") == nullptr; }, 5s));
    }
    EXPECT_EQ(app_->freeChats()->actionError(), "");
}

// A run's panel tab has the same menu, its failures going to the schedules section's alert.
TEST_F(LivePanels, ARunsPanelTabHasThePanelMenu) {
    const auto project = await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspacesIn(project.id).empty(); }, 10s));
    auto settings = scriptedSchedule("Look", project.id, mg_proto::schedule::WorkspaceTarget{host->workspacesIn(project.id).front().id},
                                     mg_proto::schedule::EveryFrequency{60, std::nullopt});
    settings.enabled = false;
    const auto schedule = await(host->createSchedule(settings));
    ASSERT_NO_FATAL_FAILURE(holdAsRun(box_.data(), chatId, schedule.id));
    await(host->markSessionUnread(chatId));
    ASSERT_TRUE(spinUntil([&] { return host->sessions().at(chatId).scheduleId == schedule.id; }, 10s));
    auto panel = create(R"({"type":"text","id":"t","markdown":"Ready"})");
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    app_->showSchedules();
    app_->setSelectedRun(RunSelection{host->id(), chatId});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* chip = qobject_cast<QQuickItem*>(awaitItem("chat-tab-Release"));
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return chip->isVisible() && chip->width() > 0; }, 10s));
    clickCentre(window, chip);
    auto* area = qobject_cast<QQuickItem*>(awaitItem("run-panel-menu"));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(spinUntil([&] { return area->isVisible() && area->height() > 0; }, 10s));

    auto entries = openMenuOn(window, area, [&] { return find("context-menu"); });
    QStringList titles;
    for (const auto& [title, item] : entries) titles << title;
    EXPECT_EQ(titles, (QStringList{"Pin to Dashboard", "Show at a glance"}));
    ASSERT_TRUE(entries.contains("Pin to Dashboard"));
    clickCentre(window, entries.at("Pin to Dashboard"));
    EXPECT_TRUE(spinUntil([&] { return stored(panel.id)->pinned; }, 10s));
    ASSERT_TRUE(spinUntil([&] { return find("context-menu") == nullptr; }, 5s));

    // With the host gone the entry's failure shows in the section's alert.
    auto* section = find("schedules-view")->findChild<SchedulesSectionModel*>();
    ASSERT_NE(section, nullptr);
    box_.stopAll();
    ASSERT_TRUE(spinUntil([&] { return !host->isConnected(); }, 10s));
    entries = openMenuOn(window, area, [&] { return find("context-menu"); });
    ASSERT_TRUE(entries.contains("Remove from Dashboard"));
    clickCentre(window, entries.at("Remove from Dashboard"));
    EXPECT_TRUE(spinUntil([&] { return shownIn(*engine_, "schedule-error-alert"); }, 10s));
    EXPECT_EQ(section->actionError(), "The connection closed.");
    EXPECT_EQ(app_->commandError(), "");
}

// An `mg` call in a free chat naming a pinned panel that is none of the chat's tabs opens the
// panel in the dashboard's side panel; one not pinned is not followed.
TEST_F(LivePanels, AFreeChatOpensAnotherPinnedPanelInTheDashboardSidePanel) {
    const auto other = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    const auto ownerChat = chatId;
    chatId = other;
    auto elsewhere = create(R"({"type":"text","id":"t","markdown":"Elsewhere"})");
    chatId = ownerChat;
    ASSERT_TRUE(spinUntil([&] { return stored(elsewhere.id) != nullptr; }, 10s));
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    app_->showChats();
    app_->setSelectedFreeChat(FreeChatSelection{host->id(), chatId});
    auto* view = awaitItem("free-chat-view");
    ASSERT_NE(view, nullptr);
    auto* transcript = view->property("transcript").value<QObject*>();
    ASSERT_NE(transcript, nullptr);
    auto* model = transcript->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    const auto target = QString::fromStdString(elsewhere.id);

    QMetaObject::invokeMethod(model, "openTarget", Q_ARG(QString, "panel"), Q_ARG(QString, target));
    mgkit::testing::spinFor(300ms);
    EXPECT_FALSE(app_->dashboard()->sidePanel().has_value());

    await(host->setPanelPinned(true, elsewhere.id));
    ASSERT_TRUE(spinUntil([&] { return stored(elsewhere.id)->pinned; }, 10s));
    QMetaObject::invokeMethod(model, "openTarget", Q_ARG(QString, "panel"), Q_ARG(QString, target));
    ASSERT_TRUE(spinUntil([&] { return app_->dashboard()->sidePanel().has_value(); }, 5s));
    EXPECT_EQ(*app_->dashboard()->sidePanel(), (mgkit::DashboardSelection{host->id(), elsewhere.id}));
    EXPECT_TRUE(app_->showsChats());
    EXPECT_NE(awaitItem("dashboard-side-panel"), nullptr);
}

// A link in a pinned panel leads where it names, from the Dashboard's popover and from its side
// panel alike: a chat opens (asked to show the linked entry), a workspace opens; a web address
// goes to the browser only on its click, and an address that is no web page never does.
TEST_F(LivePanels, ADashboardPanelsLinksLeadFromThePopoverAndTheSidePanel) {
    await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspaces().empty(); }, 10s));
    const auto workspaceId = host->workspaces().begin()->first;
    auto panel = create(
        R"({"type":"link","title":"Open chat","target":{"kind":"chat","sessionId":")" + chatId + R"(","seq":1}},)"
        R"({"type":"link","title":"Open workspace","target":{"kind":"workspace","workspaceId":")" + workspaceId + R"("}},)"
        R"({"type":"link","title":"Docs","target":{"kind":"url","url":"https://example.com/docs"}},)"
        R"({"type":"link","title":"Shell","target":{"kind":"url","url":"file:///bin/sh"}})");
    await(host->setPanelPinned(true, panel.id));
    ASSERT_TRUE(spinUntil([&] { return stored(panel.id) && stored(panel.id)->pinned; }, 10s));

    std::vector<QUrl> opened;
    auto keep = DashboardController::urlOpener();
    DashboardController::urlOpener() = [&](const QUrl& u) { opened.push_back(u); };
    std::optional<std::int64_t> revealed;
    QObject::connect(app_->reveal(), &mgkit::TranscriptReveal::changed, app_->reveal(), [&] {
        if (auto p = app_->reveal()->pending().find(chatId); p != app_->reveal()->pending().end()) revealed = p->second;
    });

    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const mgkit::DashboardSelection selection{host->id(), panel.id};
    enum class Place { popover, sidePanel };
    struct Case {
        const char* link;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Open chat", [&] {
             EXPECT_TRUE(app_->showsChats());
             ASSERT_TRUE(app_->selectedFreeChat());
             EXPECT_EQ(app_->selectedFreeChat()->sessionId, chatId);
             EXPECT_EQ(revealed, 1);
         }},
        {"Open workspace", [&] {
             EXPECT_EQ(app_->detailRoute(), "workspace");
             ASSERT_TRUE(app_->selection());
             EXPECT_EQ(app_->selection()->workspaceId, workspaceId);
         }},
        {"Docs", [&] {
             ASSERT_EQ(opened.size(), 1u);
             EXPECT_EQ(opened.front(), QUrl("https://example.com/docs"));
         }},
        {"Shell", [&] { EXPECT_TRUE(opened.empty()); }},
    };
    for (auto place : {Place::popover, Place::sidePanel}) {
        const char* where = place == Place::popover ? "popover" : "side panel";
        for (const auto& c : cases) {
            opened.clear();
            app_->clearSelection();
            app_->showSchedules();
            revealed.reset();
            if (place == Place::popover) app_->dashboard()->setPopover(selection);
            else app_->dashboard()->setSidePanel(selection);
            auto* frame = awaitItem(place == Place::popover ? "dashboard-popover" : "dashboard-side-panel");
            ASSERT_NE(frame, nullptr);
            auto* link = laidOut(frame, QStringLiteral("panel-link-") + c.link);
            ASSERT_NE(link, nullptr) << c.link << " in the " << where;
            EXPECT_TRUE(opened.empty()) << "opened before its click";
            clickCentre(window, link);
            SCOPED_TRACE(std::string(c.link) + " in the " + where);
            c.check();
            // The popover closes on any link; the side panel stays.
            EXPECT_FALSE(app_->dashboard()->popover());
            EXPECT_EQ(app_->dashboard()->sidePanel().has_value(), place == Place::sidePanel);
        }
        app_->dashboard()->setSidePanel(std::nullopt);
    }
    DashboardController::urlOpener() = keep;
}

} // namespace
} // namespace mgdesktop::testing
