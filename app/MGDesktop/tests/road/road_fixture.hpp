#pragma once
// The real main window on an X display against the real mgd and the scripted agent, driven by
// mouse and keys only: what the road tests share.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Workspace/ChangesPanelModel.hpp"
#include "MGKit/Workspace/WorkspaceTabTexts.hpp"
#include "agent_support.hpp"
#include "desktop_support.hpp"
#include "git_support.hpp"
#include "mg_crypto/keys.hpp"
#include "mgd/tests/rpc/client.hpp"

namespace mgdesktop::testing {


namespace fs = std::filesystem;
using mgkit::WorkspaceTab;

// Every item of the tree under `item` whose object name is `name`, popups' included (they live
// in the window's overlay, which is under its root item).
inline void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    if (!item) return;
    if (item->objectName() == name) out.push_back(item);
    for (auto* child : item->childItems()) collect(child, name, out);
}

// The transcript's row stack under `item`; null without one.
inline QQuickItem* rowStackIn(QQuickItem* item) {
    if (std::string_view(item->metaObject()->className()) == "mgui::TranscriptRowStack") return item;
    for (auto* c : item->childItems())
        if (auto* found = rowStackIn(c)) return found;
    return nullptr;
}

// Whether the item and every item above it shows, at full opacity (menus fade in).
inline bool onScreen(const QQuickItem* item) {
    for (auto* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() < 1) return false;
    return item->width() > 0 && item->height() > 0;
}

class Road : public ::testing::Test {
protected:
    void TearDown() override {
        closeWindow();
        box_.stopAll();
    }

    // The scripted agent's script: what it plays, turn by turn.
    fs::path agentScriptFile() const { return box_.path().toStdString() + "/agent.json"; }
    // The scripted agent installed on the host, playing `turns`.
    void installScriptedAgent(const std::string& turns) {
        std::ofstream(agentScriptFile()) << turns;
        const auto log = box_.path().toStdString() + "/agent.log";
        await(host_->saveProvider(mgkit::ProviderConfig{
            "scripted", "Scripted", true, mgkit::testing::node(),
            std::vector<std::string>{mgkit::testing::agentScript().string(), agentScriptFile().string(), log}, {}}));
        ASSERT_TRUE(spinUntil([&] {
            auto a = host_->agents();
            return std::any_of(a.begin(), a.end(), [](const auto& x) { return x.id == "scripted"; });
        }));
    }

    // The app as the program starts it: the model, the main window, then the start.
    void openWindow() {
        AppEnvironment e;
        e.env = box_.environment();
        e.settingsFile = box_.path() + "/settings.ini";
        e.appVersion = QStringLiteral(MG_APP_VERSION);
        e.identity = identity_;
        e.clientName = "road test";
        app_ = std::make_unique<AppModel>(e);
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}});
        engine_->load(mainWindowUrl());
        ASSERT_FALSE(engine_->rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        ASSERT_NE(window_, nullptr);
        app_->startLater();
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        host_ = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            host_ = app_->hosts()->host("local");
            return host_ && host_->isConnected() && host_->info().has_value();
        }, 60s)) << app_->startupError().toStdString();
        box_.adopt(app_->daemon().lastPairing()->pid);
    }
    // A git project added through the sheet, which opens its workspace.
    void addProject() {
        const auto repo = gitRepository(box_.path() + "/gecko");
        ASSERT_TRUE(click("add-project-button"));
        auto* pathField = shown("project-path-field");
        ASSERT_NE(pathField, nullptr);
        ASSERT_TRUE(spinUntil([&] { return pathField->hasActiveFocus(); }, 5s));
        type(repo);
        press(Qt::Key_Return);
        ASSERT_NE(shown("workspace-row-main"), nullptr);
        ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1u; }));
        ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
    }
    // A panel made as the agent's tool makes it: its scope (JSON), owner chat and children (JSON).
    void makePanel(const std::string& scope, const std::string& owner, const std::string& children) {
        const auto& pairing = *app_->daemon().lastPairing();
        mgd::rpc_testing::Client agent("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        const auto request = R"({"method":"panelCreate","params":{"panel":{"scope":)" + scope + R"(,"ownerSessionId":")" + owner +
                             R"(","title":"Release","purpose":"p","body":{"type":"column","id":"root","children":)" + children + "}}}}";
        agent.call(mg_proto::messages::read_nested_request(mg_proto::json::parse(request), mg_proto::json::ReadContext{}));
    }
    void closeWindow() {
        if (window_) window_->close();
        window_ = nullptr;
        engine_.reset();
        app_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The first item of that name that shows, once one does.
    QQuickItem* shown(const QString& name, std::chrono::milliseconds limit = 20s) {
        QQuickItem* found = nullptr;
        spinUntil([&] {
            std::vector<QQuickItem*> all;
            collect(window_->contentItem(), name, all);
            auto it = std::find_if(all.begin(), all.end(), onScreen);
            found = it == all.end() ? nullptr : *it;
            return found != nullptr;
        }, limit);
        return found;
    }
    QStringList textsOf(const QString& name) const {
        std::vector<QQuickItem*> all;
        collect(window_->contentItem(), name, all);
        QStringList out;
        for (auto* i : all) out << i->property("text").toString();
        return out;
    }
    bool showsText(const QString& name, const QString& part) const {
        return textsOf(name).join("\n").contains(part);
    }
    // A mouse click in the middle of the item of that name, once it stays put: rows that arrive
    // move what is above them, menus and cards slide in. Held for `hold`, as a hand holds the
    // button, the window goes on with its work between the press and the release.
    bool click(const QString& name, Qt::MouseButton button = Qt::LeftButton, std::chrono::milliseconds hold = {}) {
        auto* item = shown(name);
        if (!item) return false;
        auto centre = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
        // Still only once a frame has been drawn between looks: a popup that just opened is laid out at
        // its first polish, which a loaded machine can hold back past a few event loops.
        int frames = 0;
        const auto counting = QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [&] { ++frames; });
        const auto drawn = [&] {
            const int seen = frames;
            window_->update();
            return spinUntil([&] { return frames > seen; }, 2s);
        };
        QPoint at = centre();
        const bool still = spinUntil([&] {
            const auto before = std::exchange(at, centre());
            drawn();
            return before == at && at == centre() && onScreen(item);
        }, 10s);
        QObject::disconnect(counting);
        if (!still) return false;
        QTest::mouseMove(window_, at);
        if (hold.count() == 0) {
            QTest::mouseClick(window_, button, {}, at);
            return true;
        }
        QTest::mousePress(window_, button, {}, at);
        QTest::qWait(int(hold.count()));
        QTest::mouseRelease(window_, button, {}, at);
        return true;
    }
    // Whether a menu, popup or sheet shows (tool tips aside): the overlay holds them all.
    bool popupShown() const {
        for (auto* child : window_->contentItem()->childItems()) {
            if (!child->inherits("QQuickOverlay") || !child->isVisible()) continue;
            for (auto* item : child->childItems())
                if (item->isVisible() && item->inherits("QQuickPopupItem") && !(item->parent() && item->parent()->inherits("QQuickToolTip")))
                    return true;
        }
        return false;
    }
    void type(const QString& text) {
        for (char c : text.toLatin1()) QTest::keyClick(window_, c);
    }
    void press(Qt::Key key) { QTest::keyClick(window_, key); }
    void shot(const char* name) {
        const auto dir = qEnvironmentVariable("MG_ROAD_SHOTS");
        if (!dir.isEmpty()) window_->grabWindow().save(dir + "/" + name + ".png");
    }

    // The name of a sidebar search hit in the chat's entries, once one shows; empty without.
    QString searchHit(const WorkspaceTab& chat) {
        const QString found = "search-result-chat:local/" + QString::fromStdString(chat.name()) + "/";
        QString hit;
        spinUntil([&] {
            std::function<bool(QQuickItem*)> walk = [&](QQuickItem* item) {
                const auto name = item->objectName();
                if (name.startsWith(found) && !name.endsWith("/title") && !name.endsWith("-button") && onScreen(item)) {
                    hit = name;
                    return true;
                }
                for (auto* c : item->childItems())
                    if (walk(c)) return true;
                return false;
            };
            return walk(window_->contentItem());
        }, 30s);
        return hit;
    }
    WorkspaceScreenModel* screen() {
        auto* item = shown("workspace-screen");
        return item ? item->property("model").value<WorkspaceScreenModel*>() : nullptr;
    }
    QString chipName(const WorkspaceTab& tab) const { return "tab-" + mgkit::title(*host_, tab); }
    // The tabs of every pane in order, by the names of their chips.
    QStringList chipNames() {
        QStringList out;
        if (auto* s = screen(); s && s->storedLayout().panes)
            for (const auto& tab : s->storedLayout().panes->tabs()) out << chipName(tab);
        return out;
    }
    // The transcript model of the chat's view, when one shows it.
    mgkit::ChatTranscriptModel* transcriptOf(const WorkspaceTab& chat) const {
        mgkit::ChatTranscriptModel* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (auto* m : item->findChildren<mgkit::ChatTranscriptModel*>(Qt::FindDirectChildrenOnly))
                if (m->sessionId() == chat.name() && onScreen(item)) found = m;
            for (auto* c : item->childItems()) walk(c);
        };
        walk(window_->contentItem());
        return found;
    }
    // The rows of the chat shown, once it has settled: its turn over, every row paged in.
    std::vector<std::string> settledRows(const WorkspaceTab& chat) {
        mgkit::ChatTranscriptModel* model = nullptr;
        spinUntil([&] {
            model = transcriptOf(chat);
            const auto s = host_->sessions().find(chat.name());
            return model && model->sessionId() == chat.name() && !model->isLoading() && !model->hasEarlier() &&
                   !model->pacer().isStepping() && s != host_->sessions().end() && s->second.activity == mgkit::AgentActivity::Idle;
        }, 30s);
        std::vector<std::string> out;
        if (model)
            for (const auto& r : model->rows()) out.push_back(r.entry.rowId());
        return out;
    }
    static std::string joined(const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += s + " ";
        return out;
    }
    std::string agentLog() const {
        std::ifstream in(box_.path().toStdString() + "/agent.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    DaemonSandbox box_;
    mg_crypto::KeyPair identity_ = mg_crypto::KeyPair::generate();
    std::unique_ptr<AppModel> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    mgkit::HostModel* host_ = nullptr;
};

// In the scene graph's threaded render loop, where frames and the GUI thread's work cross.
class ThreadedRoad : public Road {
protected:
    // The scripted agent's turns of a long chat: each a sentence, a finished tool call and a
    // closing paragraph.
    static std::string longChatScript(int count) {
        std::string turns, paragraph;
        for (int i = 0; i < 12; ++i) paragraph += "The notes are written down, line by line, and checked twice. ";
        for (int i = 0; i < count; ++i) {
            const auto n = std::to_string(i);
            turns += std::string(i ? "," : "") + R"([{"text": "Looking at part )" + n + R"(."},)" +
                     R"({"toolCall": {"toolCallId": "t)" + n + R"(", "title": "Read part )" + n + R"(", "kind": "read", "status": "completed"}},)" +
                     R"({"text": "Part )" + n + " is done. " + paragraph + R"("}])";
        }
        return R"({"turns": [)" + turns + "]}";
    }
    // The chat's agent through `count` turns, one prompt after the other.
    void playTurns(const std::string& chatId, int count) {
        for (int i = 0; i < count; ++i) {
            const auto before = host_->sessions().at(chatId).lastActivityAt;
            await(host_->prompt(chatId, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Go on with part " + std::to_string(i)}}}));
            ASSERT_TRUE(spinUntil([&] {
                const auto& s = host_->sessions().at(chatId);
                return s.activity == mgkit::AgentActivity::Idle && s.lastActivityAt != before;
            }, 30s)) << "turn " << i << " did not end";
        }
    }
    // A chat of `turnCount` turns, each a few sentences and finished tool calls between them,
    // opened as a person comes back to it: in a fresh app, at its end, with earlier pages to come.
    mgkit::ChatTranscriptModel* openLongChat(int turnCount, int toolsPerTurn) {
        openWindow();
        if (HasFatalFailure()) return nullptr;
        window_->resize(1100, 640);
        std::string turns, paragraph;
        for (int i = 0; i < 12; ++i) paragraph += "The notes are written down, line by line, and checked twice. ";
        for (int i = 0; i < turnCount; ++i) {
            const auto n = std::to_string(i);
            turns += std::string(i ? "," : "") + R"([{"text": "Looking at part )" + n + R"(."},)";
            for (int t = 0; t < toolsPerTurn; ++t) {
                const auto id = n + "-" + std::to_string(t);
                turns += R"({"toolCall": {"toolCallId": "t)" + id + R"(", "title": "Read part )" + id +
                         R"(", "kind": "read", "status": "completed"}},)";
                if (t + 1 < toolsPerTurn) turns += R"({"text": "Part )" + id + " reads well. " + paragraph.substr(0, 120 * (t + 1)) + R"("},)";
            }
            turns += R"({"text": "Part )" + n + " is done. " + paragraph + R"("}])";
        }
        // One turn more, for the chat to stream while it is read back: a word every 25 ms,
        // longer than the reading takes.
        turns += R"(,[{"text": "Writing it all up."}, {"stamps": 3000, "every": 25}])";
        installScriptedAgent(R"({"turns": [)" + turns + "]}");
        if (HasFatalFailure()) return nullptr;
        const auto repo = gitRepository(box_.path() + "/gecko");
        await(host_->addProject(repo.toStdString()));
        if (!spinUntil([&] { return host_->workspaces().size() == 1; })) return nullptr;
        const auto workspace = host_->workspaces().begin()->second;
        chatId_ = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
        playTurns(chatId_, turnCount);
        if (HasFatalFailure()) return nullptr;
        closeWindow();
        openWindow();
        if (HasFatalFailure()) return nullptr;
        window_->resize(1100, 640);
        if (!click("workspace-row-main") || !spinUntil([&] { return screen() != nullptr; })) return nullptr;
        screen()->select(QStringLiteral("session:") + QString::fromStdString(chatId_));
        mgkit::ChatTranscriptModel* model = nullptr;
        const bool settled = spinUntil([&] {
            model = transcriptOf(WorkspaceTab::session(chatId_));
            return model && !model->isLoading() && model->hasEarlier() && !model->pacer().isStepping();
        }, 30s);
        EXPECT_TRUE(settled) << (model ? model->rowCount() : -1) << " rows";
        return settled ? model : nullptr;
    }
    std::string chatId_;
};

} // namespace mgdesktop::testing
