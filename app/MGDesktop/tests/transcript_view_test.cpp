// The transcript window on chats of the real mgd played by the scripted ACP agent: the reply
// streams in and the view stays pinned to the bottom; a code block copies its code; a tool
// call and its diff show; a permission card's option is a button whose click lets the agent go
// on; scrolling up offers the jump to the latest row, which pins again; and the program renders
// the window to a PNG.
#include <map>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "MGDesktop/App/LocalPairing.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/MediaFile.hpp"
#include "agent_support.hpp"
#include "picture_steps.hpp"
#include "listener_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace fs = std::filesystem;

class TranscriptViewTest : public ViewFixture {
protected:
    // The scripted agent as a provider of the local host, playing `turns`.
    void scriptAgent(mgkit::HostModel& host, const std::string& turns) {
        const auto script = fs::path(box_.path().toStdString()) / "agent.json";
        std::ofstream(script) << turns;
        mgkit::ProviderConfig config{"scripted", "Scripted", true, mgkit::testing::node(),
                                     std::vector<std::string>{mgkit::testing::agentScript().string(), script.string(),
                                                              (script.parent_path() / "agent.log").string()},
                                     {}};
        await(host.saveProvider(config));
        ASSERT_TRUE(spinUntil([&] {
            auto a = host.agents();
            return std::any_of(a.begin(), a.end(), [](const auto& x) { return x.id == "scripted"; });
        }));
    }
    std::string agentLog() const {
        std::ifstream in(fs::path(box_.path().toStdString()) / "agent.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QObject* openTranscript(const std::string& chatId) {
        auto* root = load(transcriptWindowUrl());
        if (root) root->setProperty("chatId", QString::fromStdString(chatId));
        return root;
    }
    mgkit::ChatTranscriptModel* transcript() {
        auto* view = find("transcript-view");
        return view ? view->property("model").value<mgkit::ChatTranscriptModel*>() : nullptr;
    }
    QQuickItem* flick() { return qobject_cast<QQuickItem*>(find("chat-transcript")); }
    static bool atEnd(QQuickItem* f) {
        const double y = f->property("contentY").toDouble(), h = f->height(), ch = f->property("contentHeight").toDouble();
        return y + h >= ch - 1;
    }
    // With MG_SHOT_DIR set, the window is saved there for looking at.
    void shoot(const QString& name) {
        const auto dir = qEnvironmentVariable("MG_SHOT_DIR");
        if (dir.isEmpty()) return;
        auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        if (window) window->grabWindow().save(dir + "/" + name + ".png");
    }
};

const char* replyScript = R"({"turns": [[
    {"text": "# Plan\n\nI will **edit** the file. Here is the code:\n\n```cpp\nint main() { return 0; }\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"},
    {"toolCall": {"toolCallId": "e1", "title": "Edit a.txt", "kind": "edit", "status": "in_progress",
                  "content": [{"type": "diff", "path": "a.txt", "oldText": "one\ntwo\n", "newText": "one\n2\n"}]}},
    {"toolUpdate": {"toolCallId": "e1", "status": "completed"}},
    {"permission": {"toolCall": {"toolCallId": "w1", "title": "Run tests", "kind": "execute", "rawInput": {"command": "make test"}},
                    "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"},
                                {"optionId": "no", "name": "Reject", "kind": "reject_once"}]}},
    {"text": "Tests ran.\n\n- one\n- two\n- three\n- four\n- five\n- six\n- seven\n- eight\n- nine\n- ten\n- eleven\n- twelve\n- thirteen\n- fourteen\n- fifteen\n- sixteen\n- seventeen\n- eighteen\n- nineteen\n- twenty\n- twenty-one\n- twenty-two\n- twenty-three\n- twenty-four"}]]})";

TEST_F(TranscriptViewTest, AChatStreamsItsReplyWithCodeAToolCallAndAPermissionCardThatLetsTheAgentGoOn) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, replyScript);
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    auto* model = transcript();
    ASSERT_NE(model, nullptr);

    // An empty journal: the transcript without rows, not the loading placeholder.
    ASSERT_TRUE(spinUntil([&] { return !model->isLoading(); }, 20s));
    EXPECT_TRUE(find("chat-transcript")->property("visible").toBool());
    EXPECT_FALSE(find("chat-loading")->property("visible").toBool());
    EXPECT_EQ(model->count(), 0);

    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"go"}}));
    ASSERT_NE(awaitItem("permission-card"), nullptr);
    EXPECT_NE(find("user-message"), nullptr);
    EXPECT_NE(find("assistant-message"), nullptr);
    EXPECT_NE(find("markdown-table"), nullptr);
    EXPECT_EQ(find("permission-command")->property("text").toString(), "make test");
    EXPECT_TRUE(atEnd(flick())); // pinned while the reply streamed

    // The code block's copy button copies its code and says so.
    QGuiApplication::clipboard()->clear();
    auto* code = find("code-block");
    ASSERT_NE(code, nullptr);
    auto* copy = ViewFixture::findItem(qobject_cast<QQuickItem*>(code), "copy-code");
    ASSERT_NE(copy, nullptr);
    click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "int main() { return 0; }");
    EXPECT_EQ(copy->property("text").toString(), "Copied");

    // The tool call expands to its diff, worked out off the GUI thread.
    auto* call = awaitItem("tool-call-Edit a.txt");
    ASSERT_NE(call, nullptr);
    click(ViewFixture::findItem(qobject_cast<QQuickItem*>(call), "tool-call-header"));
    ASSERT_NE(awaitItem("diff-view"), nullptr);
    EXPECT_EQ(find("diff-path")->property("text").toString(), "a.txt");
    ASSERT_NE(awaitItem("diff-removed"), nullptr);
    EXPECT_EQ(find("diff-removed")->property("text").toString(), "- two");
    EXPECT_EQ(find("diff-added")->property("text").toString(), "+ 2");
    shoot("transcript-permission");

    // The options are buttons; a click answers with that option and the agent goes on.
    auto* allow = find("permission-option-yes");
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->property("text").toString(), "Allow");
    EXPECT_TRUE(allow->property("highlighted").toBool());
    EXPECT_FALSE(find("permission-option-no")->property("highlighted").toBool());
    click(allow);
    ASSERT_TRUE(spinUntil([&] { return agentLog().find(R"("optionId":"yes")") != std::string::npos; }, 30s));
    auto* resolved = awaitItem("permission-resolved");
    ASSERT_NE(resolved, nullptr);
    ASSERT_TRUE(spinUntil([&] { return resolved->property("visible").toBool(); }, 30s));
    EXPECT_EQ(resolved->property("text").toString(), "Allow");
    EXPECT_EQ(find("permission-option-yes"), nullptr);
    EXPECT_TRUE(model->lastError().isEmpty());

    // The rest of the reply arrives below (the view was unpinned by expanding the call).
    ASSERT_TRUE(spinUntil([&] {
        const auto* s = host->sessions().count(chat.id) ? &host->sessions().at(chat.id) : nullptr;
        return s && s->activity == mgkit::AgentActivity::Idle && !model->pacer().isStepping();
    }, 60s));
    shoot("transcript-answered");

    // Scrolled up by the person: the jump button shows, and a click pins to the end again.
    auto* f = flick();
    // The last rows are laid out a frame or so after the turn ends.
    ASSERT_TRUE(spinUntil([&] { return f->property("contentHeight").toDouble() > f->height(); }, 10s))
        << f->property("contentHeight").toDouble() << " " << f->height();
    model->setScrollPhase(mgkit::ChatTranscriptModel::PhaseInteracting);
    f->setProperty("contentY", 0.0);
    model->setScrollPhase(mgkit::ChatTranscriptModel::PhaseIdle);
    auto* jump = find("jump-to-latest");
    ASSERT_TRUE(spinUntil([&] { return jump->property("shown").toBool(); }, 5s));
    click(jump);
    EXPECT_TRUE(spinUntil([&] { return atEnd(f) && !jump->property("shown").toBool(); }, 5s));
    EXPECT_TRUE(model->isPinnedToBottom());
}

TEST_F(TranscriptViewTest, AQuestionCardIsFilledInAndSubmittedAndThenReadsItsAnswer) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[
        {"elicitation": {"message": "Which one?", "requestedSchema": {"type": "object",
            "properties": {"pick": {"type": "string", "title": "Pick", "enum": ["a", "b"]}}}}},
        {"text": "done"}]]})");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"ask"}}));
    ASSERT_NE(awaitItem("question-card"), nullptr);
    auto* b = awaitItem("question-option-b");
    ASSERT_NE(b, nullptr);
    click(b);
    EXPECT_TRUE(b->property("selected").toBool());
    EXPECT_FALSE(find("question-option-a")->property("selected").toBool());
    click(find("question-submit"));
    auto* resolved = awaitItem("question-resolved");
    ASSERT_NE(resolved, nullptr);
    ASSERT_TRUE(spinUntil([&] { return resolved->property("visible").toBool(); }, 30s));
    EXPECT_EQ(resolved->property("text").toString(), "Answered: b");
    EXPECT_NE(agentLog().find("\"b\""), std::string::npos);
}

TEST_F(TranscriptViewTest, TheProgramRendersAChatsTranscriptToAPicture) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[{"thought": "Looking"}, {"text": "Hello from the **agent**."}]]})");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"hi"}}));
    ASSERT_TRUE(spinUntil([&] {
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle &&
               host->journals().count(chat.id) && host->journals().at(chat.id).size() > 2;
    }, 60s));
    const QString file = box_.path() + "/transcript.png";
    QProcess app;
    auto env = box_.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    app.start(MOSSYGECKO_BINARY, {"--screenshot", file, "--view", "transcript", "--chat", QString::fromStdString(chat.id)});
    ASSERT_TRUE(app.waitForFinished(120000));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1000);
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) image.save(dir + "/transcript-program.png");
}

// A row stepped in by the pacer measures its entry and plays its rise without a binding loop
// on its natural height.
TEST(TranscriptRowView, ARowThatAppearsMeasuresItselfWithoutABindingLoop) {
    WarningsCaught warnings;
    {
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.loadData(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 600; height: 400; visible: true
                TranscriptComponents { id: parts }
                Column { width: 500
                    Repeater { model: 3
                        TranscriptRow {
                            required property int modelData
                            objectName: "row-" + modelData
                            rowId: "r" + modelData; entryId: "e" + modelData; view: "assistantMessage"
                            details: ({ text: "A reply with a list:\n\n- one\n- two\n\nand `code`." })
                            rowState: null; estimatedHeight: -1; appears: true; isRevealed: false
                            isStreaming: false; isThinking: false; isGroupOpen: false; canFork: false; forkSeq: undefined
                            mediaReach: 2; moves: true; width: 500; components: parts } } } })");
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            row = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "row-2"));
            return row && row->property("natural").toDouble() > 10;
        }));
        mgkit::testing::spinFor(400ms); // the rise has played
        EXPECT_DOUBLE_EQ(row->height(), row->property("natural").toDouble());
    }
    const auto loops = warnings.containing("Binding loop");
    EXPECT_TRUE(loops.isEmpty()) << loops.join("\n").toStdString();
}

// A row builds its reveal highlight only while a reveal points at it: it fades in, and once it
// has faded out after the reveal it is gone again.
TEST(TranscriptRowView, TheRevealHighlightIsBuiltOnlyWhileARevealPointsAtTheRow) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 600; height: 400; visible: true
            property alias revealed: row.isRevealed
            TranscriptComponents { id: parts }
            TranscriptRow { id: row
                components: parts
                objectName: "row"
                rowId: "r"; entryId: "e"; view: "assistantMessage"; details: ({ text: "A reply." })
                rowState: null; estimatedHeight: -1; appears: false; isRevealed: false
                isStreaming: false; isThinking: false; isGroupOpen: false; canFork: false; forkSeq: undefined
                width: 500 } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    auto* highlight = findItemNamed(window->contentItem(), "transcript-reveal-highlight");
    ASSERT_NE(highlight, nullptr);
    auto item = [&] { return highlight->property("item").value<QQuickItem*>(); };
    ASSERT_TRUE(spinUntil([&] {
        auto* row = findItemNamed(window->contentItem(), "row");
        return row && row->property("natural").toDouble() > 10;
    }));
    EXPECT_EQ(item(), nullptr) << "no highlight before a reveal";
    window->setProperty("revealed", true);
    ASSERT_TRUE(spinUntil([&] { return item() && item()->opacity() == 1.0; }));
    window->setProperty("revealed", false);
    ASSERT_TRUE(spinUntil([&] { return item() == nullptr; })) << "the highlight goes once it has faded";
}

// A person's click on a call's header right as the turn ends (its last words still being
// revealed, the working row closing under it) expands the call: the release lands on the header
// the press did, which neither a rebuild of its row nor the rows moving takes from under the
// pointer.
TEST_F(TranscriptViewTest, AClickOnACallRightAsTheTurnEndsExpandsIt) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[
        {"text": "Let me write the notes."},
        {"toolCall": {"toolCallId": "n1", "title": "Write notes.txt", "kind": "edit", "status": "in_progress",
                      "content": [{"type": "diff", "path": "notes.txt", "oldText": "", "newText": "first\n"}]}},
        {"sleep": 300},
        {"toolUpdate": {"toolCallId": "n1", "status": "completed"}},
        {"sleep": 300},
        {"text": "Notes written."}]]})");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    mgkit::ChatTranscriptModel* model = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (model = transcript()) && !model->isLoading(); }, 30s));
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"write"}}));

    // The moment the turn ends, right after its last words.
    ASSERT_TRUE(spinUntil([&] {
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle &&
               host->journals().count(chat.id) && host->journals().at(chat.id).size() > 4;
    }, 30s));
    auto* call = qobject_cast<QQuickItem*>(awaitItem("tool-call-Write notes.txt"));
    ASSERT_NE(call, nullptr);
    auto* header = qobject_cast<QQuickItem*>(ViewFixture::findItem(call, "tool-call-header"));
    ASSERT_NE(header, nullptr);
    // On a busy machine the pacer may still be showing the turn's rows: the call is pressed once
    // it shows, its row come in whole (until then the row's opening edge cuts it off).
    QQuickItem* callRow = call;
    while (callRow && !callRow->objectName().startsWith("transcript-row-")) callRow = callRow->parentItem();
    ASSERT_NE(callRow, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        return header->isVisible() && header->width() > 0 && callRow->property("appearance").toDouble() >= 1;
    }, 30s));
    EXPECT_FALSE(call->property("expanded").toBool());
    // Pressed, and let go where it was pressed once the working row has given its space back
    // (it keeps it a moment after the turn, then closes): the header has not moved meanwhile.
    const auto at = header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    mgkit::testing::spinFor(1200ms);
    EXPECT_EQ(header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint(), at)
        << "the rows stay under a press";
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    // The same call, expanded, through the rest of the turn's end.
    ASSERT_TRUE(spinUntil([&] {
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle && !model->pacer().isStepping();
    }, 30s));
    mgkit::testing::spinFor(300ms);
    auto* now = qobject_cast<QQuickItem*>(find("tool-call-Write notes.txt"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, call) << "the call kept its view";
    EXPECT_TRUE(now->property("expanded").toBool()) << "the click expanded the call";
    EXPECT_NE(find("diff-view"), nullptr);
}

// Rows as they come into a chat open on screen: each new row (the prompt, the reply's words, the
// call) is drawn closed and clear in its first frame, then opens and fades in over the pacer's
// step, once. When a second call joins the lone call "Read a.txt", the two become a group and the
// first call keeps its view, shown throughout, and the second, then a third, come into the open
// group from nothing in their first frames.
TEST_F(TranscriptViewTest, NewRowsOpenFromTheirFirstFrameAndALoneCallKeepsItsViewAsItsGroupForms) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[
        {"text": "Let me look at the files first."}, {"sleep": 500},
        {"toolCall": {"toolCallId": "r1", "title": "Read a.txt", "kind": "read", "status": "completed"}},
        {"sleep": 1200},
        {"toolCall": {"toolCallId": "r2", "title": "Read b.txt", "kind": "read", "status": "completed"}},
        {"sleep": 700},
        {"toolCall": {"toolCallId": "r3", "title": "Read c.txt", "kind": "read", "status": "completed"}},
        {"sleep": 500}, {"text": "The files read."}]]})");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    mgkit::ChatTranscriptModel* model = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (model = transcript()) && !model->isLoading(); }, 30s));
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    struct Seen {
        double firstHeight = -1, firstAppearance = -1, lastAppearance = 0;
        bool appears = false;
        int frames = 0;
        std::vector<double> appearances;
    };
    std::map<QString, Seen> rows;
    // The views named for the call while its group is open, the lowest opacity it showed once
    // shown, and whether a frame lacked it. Once the reply goes on under the group, the group
    // folds and lets its calls go by intent: the call is followed until then.
    QSet<QQuickItem*> callViews;
    double lowestCallOpacity = 1;
    bool callShown = false, callMissing = false, folded = false;
    // The calls that join the open group, the one that makes it and the one after: each one's
    // appearance in the first frame that has it, and whether it rose in at all.
    struct Joined {
        double firstAppearance = -1;
        bool rose = false;
    };
    std::map<QString, Joined> joined{{"tool-call-Read b.txt", {}}, {"tool-call-Read c.txt", {}}};
    // What the scene graph takes of each joining call in the first frame that shows any of it (its
    // clipping parents let some of it through): read as the frame is synchronized (a threaded
    // render loop holds the GUI thread meanwhile), so the opacity is the one drawn, whatever the
    // animations did between.
    std::map<QString, double> firstSyncedOpacity;
    const auto synced = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] {
        std::function<void(QQuickItem*, QRectF)> look = [&](QQuickItem* item, QRectF room) {
            if (!item->isVisible()) return;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF drawn = box.intersected(room);
            if (joined.count(item->objectName()) && drawn.width() > 0.5 && drawn.height() > 0.5 && !folded &&
                !firstSyncedOpacity.count(item->objectName()))
                firstSyncedOpacity[item->objectName()] = item->opacity();
            const QRectF inner = item->clip() ? room.intersected(box) : room;
            for (auto* child : item->childItems()) look(child, inner);
        };
        look(window->contentItem(), QRectF(0, 0, window->width(), window->height()));
    }, Qt::DirectConnection);
    const auto frames = QObject::connect(window, &QQuickWindow::afterAnimating, [&] {
        auto* header = qobject_cast<QQuickItem*>(find("tool-group-header"));
        if (header && header->parentItem() && !header->parentItem()->property("expanded").toBool()) folded = true;
        QQuickItem* call = nullptr;
        std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
            const auto name = item->objectName();
            if (name.startsWith("transcript-row-") && item->property("appearance").isValid()) {
                auto& r = rows[name];
                r.lastAppearance = item->property("appearance").toDouble();
                if (r.frames++ == 0) {
                    r.firstHeight = item->height();
                    r.firstAppearance = r.lastAppearance;
                    r.appears = item->property("appears").toBool();
                }
                if (r.appearances.empty() || r.appearances.back() != r.lastAppearance) r.appearances.push_back(r.lastAppearance);
            }
            if (name == "tool-call-Read a.txt") call = item;
            if (auto j = joined.find(name); j != joined.end() && item->isVisible() && !folded) {
                const double appearance = item->property("appearance").toDouble();
                if (j->second.firstAppearance < 0) j->second.firstAppearance = appearance;
                j->second.rose = j->second.rose || appearance < 1;
            }
            for (auto* child : item->childItems()) look(child);
        };
        look(window->contentItem());
        if (folded) return;
        if (!call) {
            callMissing = callMissing || callShown;
            return;
        }
        callViews.insert(call);
        const double shown = call->isVisible() ? call->opacity() : 0.0;
        if (callShown) lowestCallOpacity = std::min(lowestCallOpacity, shown);
        callShown = callShown || shown >= 1;
    });
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"read them"}}));
    ASSERT_TRUE(spinUntil([&] {
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle && !model->pacer().isStepping();
    }, 60s));
    mgkit::testing::spinFor(600ms);
    QObject::disconnect(frames);
    QObject::disconnect(synced);

    int entered = 0;
    for (const auto& [name, r] : rows) {
        if (!r.appears) continue;
        ++entered;
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(r.firstHeight, 0.5) << "the first frame shows the row closed";
        EXPECT_LE(r.firstAppearance, 0.01) << "and clear";
        EXPECT_DOUBLE_EQ(r.lastAppearance, 1) << "then it has fully come in";
        // It came in over frames, not in a jump, and never went back.
        EXPECT_GE(r.appearances.size(), 3u);
        EXPECT_TRUE(std::is_sorted(r.appearances.begin(), r.appearances.end()));
    }
    EXPECT_GE(entered, 3) << "the prompt, the reply's words and the calls came in";
    for (const auto& [name, r] : rows) {
        auto* row = qobject_cast<QQuickItem*>(find(name));
        if (row) {
            EXPECT_DOUBLE_EQ(row->height(), row->property("natural").toDouble()) << name.toStdString();
        }
    }

    ASSERT_NE(find("tool-group-header"), nullptr) << "the two calls made a group";
    EXPECT_TRUE(callShown);
    EXPECT_EQ(callViews.size(), 1) << "the call kept its one view as the group formed";
    EXPECT_FALSE(callMissing) << "the call never left the screen";
    EXPECT_DOUBLE_EQ(lowestCallOpacity, 1) << "the call never blinked";
    // The calls that joined the open group came in as a new row does: clear and low at first.
    for (const auto& [name, j] : joined) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(j.rose) << "the joining call rose in";
        if (j.rose) {
            EXPECT_LE(j.firstAppearance, 0.01) << "its first frame draws it clear, at its start";
        }
        ASSERT_TRUE(firstSyncedOpacity.count(name)) << "the call was drawn";
        EXPECT_LE(firstSyncedOpacity.at(name), 0.01) << "the first frame that draws it draws it clear";
    }
}

// The rows' looks on a chat the scripted agent plays: the thought on its status tint (running
// while it thinks, completed after), a group of calls joined by its guide line, the app's own
// `mg` call under its mark and other calls under their symbols; and rows move while the
// transcript paces, never under a fling.
TEST_F(TranscriptViewTest, ThoughtsGroupsAndTheAppsOwnCallsHaveTheirLooksAndRowsMoveOnlyWhilePacing) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[
        {"thought": "Weighing the options"}, {"sleep": 600},
        {"toolCall": {"toolCallId": "c1", "title": "ls", "kind": "execute", "status": "completed", "rawInput": {"command": "ls"},
                      "_meta": {"claudeCode": {"toolName": "Bash"}}}},
        {"toolCall": {"toolCallId": "c2", "title": "mg inbox send hello", "kind": "execute", "status": "completed",
                      "rawInput": {"command": "mg inbox send hello"}, "_meta": {"claudeCode": {"toolName": "Bash"}}}},
        {"sleep": 400}, {"text": "Done."}]]})");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    mgkit::ChatTranscriptModel* model = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (model = transcript()) && !model->isLoading(); }, 30s));
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"think"}}));

    // While it thinks: the tint runs.
    QObject* tint = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tint = find("thought-status-background")) && tint->property("toolState").toString() == "running"; }, 30s));
    // Every row moves exactly while the pacer paces.
    auto rowsMove = [&](bool moving) {
        int rows = 0;
        for (const auto& r : model->rows()) {
            auto* item = find(QStringLiteral("transcript-row-") + QString::fromStdString(r.entry.rowId()));
            if (!item) continue;
            ++rows;
            if (item->property("moves").toBool() != moving) return false;
        }
        return rows > 0;
    };
    bool sawPacing = false;
    ASSERT_TRUE(spinUntil([&] {
        if (model->pacer().isStepping()) sawPacing = sawPacing || rowsMove(true);
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle && !model->pacer().isStepping();
    }, 60s));
    shoot("row-looks");
    // The group folded once the reply came after it: opened, it shows its calls.
    if (!find("tool-call-brand-mark"))
        if (auto* header = find("tool-group-header")) click(header);
    ASSERT_TRUE(spinUntil([&] { return find("tool-call-brand-mark") != nullptr; }, 10s));
    EXPECT_TRUE(sawPacing) << "the rows moved while the pacer paced";
    mgkit::testing::spinFor(500ms);
    EXPECT_TRUE(rowsMove(true)) << "rows still grow and shrink smoothly while the transcript paces";
    // A fling stops every motion, and its end brings it back.
    model->setScrollPhase(mgkit::ChatTranscriptModel::PhaseDecelerating);
    EXPECT_TRUE(spinUntil([&] { return rowsMove(false); }, 2s)) << "no row moves under a fling";
    model->setScrollPhase(mgkit::ChatTranscriptModel::PhaseIdle);
    EXPECT_TRUE(spinUntil([&] { return rowsMove(true); }, 2s));

    tint = find("thought-status-background");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->property("toolState").toString(), "completed");
    auto* guide = qobject_cast<QQuickItem*>(find("tool-group-guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_GT(guide->height(), 10);
    EXPECT_DOUBLE_EQ(guide->opacity(), 1);
    auto* mark = qobject_cast<QQuickItem*>(find("tool-call-brand-mark"));
    ASSERT_NE(mark, nullptr);
    // Of the two calls' marks, the app's own call shows its brand; the other one a symbol.
    int brands = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == "tool-call-brand-mark" && item->isVisible()) ++brands;
        for (auto* child : item->childItems()) walk(child);
    };
    walk(qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst())->contentItem());
    EXPECT_EQ(brands, 1);
    shoot("row-looks-open");
}

// A reply of 60 pictures (600 × 400, each under a line of text), opened at the bottom: the rows
// near the screen read their pictures' first bytes for the size and then the files, rows a few
// screens up only the first bytes (unless parked), and the first rows fetch nothing until the
// view scrolls up to them. The viewer then prepares thumbnails of the pages beside it.
TEST_F(TranscriptViewTest, AChatOfManyPicturesFetchesOnlyWhatIsNearTheScreen) {
    constexpr int pictures = 60;
    const auto steps = pictureSteps(pictures, 6);
    ASSERT_FALSE(steps.empty());
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    scriptAgent(*host, R"({"turns": [[)" + steps + "]]}");
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"show me"}}));
    ASSERT_TRUE(spinUntil([&] {
        auto it = host->sessions().find(chat.id);
        return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle &&
               host->journals().count(chat.id) && host->journals().at(chat.id).size() > pictures;
    }, 60s));
    ASSERT_NE(openTranscript(chat.id), nullptr);
    mgkit::ChatTranscriptModel* model = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (model = transcript()) && !model->isLoading() && model->chatMedia().size() == pictures; }, 30s));
    auto* f = flick();
    ASSERT_TRUE(spinUntil([&] { return atEnd(f) && f->property("contentHeight").toDouble() > 10 * f->height(); }, 20s));
    mgkit::testing::spinFor(2s); // the near rows have loaded; nothing more comes

    std::vector<std::string> ids;
    for (const auto& m : model->chatMedia()) ids.push_back(m.attachmentId);
    const auto& reads = host->attachmentReads();
    auto readsOf = [&](const std::string& id) { return reads.contains(id) ? reads.at(id) : 0; };
    auto rowOf = [&](const std::string& id) -> const mgkit::ChatTranscriptModel::Row* {
        for (const auto& r : model->rows())
            if (const auto* m = r.entry.as<mgkit::MediaEntry>(); m && m->attachmentId == id) return &r;
        return nullptr;
    };
    int fetched = 0, headersOnly = 0;
    for (const auto& id : ids) {
        const auto* row = rowOf(id);
        const auto reach = row ? row->mediaReach : mgkit::MediaReach::none;
        if (readsOf(id) > 0) ++fetched;
        if (reach == mgkit::MediaReach::bytes) {
            // The first bytes for the size, then the file: the row stood at its height first.
            EXPECT_EQ(readsOf(id), 2) << id;
        }
        if (reach == mgkit::MediaReach::header && row && !row->isParked) {
            // Its first bytes only, and the row already at the picture's drawn size (360 × 240).
            ++headersOnly;
            EXPECT_EQ(readsOf(id), 1) << id;
            auto* item = qobject_cast<QQuickItem*>(find(QStringLiteral("transcript-row-") + QString::fromStdString(row->entry.rowId())));
            ASSERT_NE(item, nullptr);
            EXPECT_DOUBLE_EQ(item->property("natural").toDouble(), 250) << id;
        }
    }
    EXPECT_GT(readsOf(ids.back()), 0) << "the last picture, on screen, loads";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(readsOf(ids[i]), 0) << "picture " << i << ", many screens up, fetches nothing";
    EXPECT_LT(fetched, pictures / 2) << "opened at the bottom, most pictures fetch nothing";
    shoot("pictures-bottom");
    std::cout << "pictures fetched at the bottom: " << fetched << " of " << pictures << ", headers only: " << headersOnly << "\n";

    // Up to the top: the first pictures load there.
    ASSERT_TRUE(spinUntil([&] {
        f->setProperty("contentY", 0);
        return readsOf(ids.front()) > 0;
    }, 20s));
    EXPECT_FALSE(atEnd(f));

    // The viewer on a picture of the middle, which nothing fetched: the pictures beside it get
    // their thumbnails ready from their bytes, and no file is written for them.
    int middle = 0;
    for (int i = 1; i + 1 < pictures && !middle; ++i)
        if (readsOf(ids[i - 1]) == 0 && readsOf(ids[i]) == 0 && readsOf(ids[i + 1]) == 0) middle = i;
    ASSERT_GT(middle, 0) << "three pictures in a row that nothing fetched";
    auto* viewerModel = model->openViewer(QString::fromStdString(ids[middle]), false);
    QQmlApplicationEngine viewerEngine;
    prepareEngine(viewerEngine);
    viewerEngine.setInitialProperties({{"host", QVariant::fromValue(host)}, {"viewerModel", QVariant::fromValue(viewerModel)}});
    viewerEngine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { id: w; width: 1000; height: 700; visible: true
            property HostModel host: null
            property MediaViewerModel viewerModel: null
            MediaViewer { host: w.host; model: w.viewerModel; Component.onCompleted: open() } })");
    ASSERT_FALSE(viewerEngine.rootObjects().isEmpty());
    // The preloads are objects inside the viewer's items, found through the visual tree.
    std::function<int(QQuickItem*)> readyPreloads = [&](QQuickItem* item) {
        int n = 0;
        for (auto* o : item->children())
            if (o->objectName() == "media-viewer-preload" && o->property("ready").toBool()) ++n;
        for (auto* child : item->childItems()) n += readyPreloads(child);
        return n;
    };
    auto* viewerWindow = qobject_cast<QQuickWindow*>(viewerEngine.rootObjects().constFirst());
    ASSERT_NE(viewerWindow, nullptr);
    ASSERT_TRUE(spinUntil([&] { return readyPreloads(viewerWindow->contentItem()) == 2; }, 20s));
    const auto folder = mgkit::MediaFile::directory();
    ASSERT_TRUE(folder);
    auto fileOf = [&](const std::string& id) { return QDir(*folder).exists(QString::fromStdString(id)); };
    EXPECT_FALSE(fileOf(ids[middle + 1])) << "a thumbnail made ahead writes no file";
    const int fetchedAhead = readsOf(ids[middle + 1]);
    EXPECT_GT(fetchedAhead, 0);
    // Paging to it shows the thumbnail at once, and its file is written from the bytes held.
    viewerModel->next();
    auto* thumbnail = qobject_cast<QQuickItem*>(findItemNamed(viewerWindow->contentItem(), "media-viewer-thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_TRUE(thumbnail->isVisible() || fileOf(ids[middle + 1]));
    ASSERT_TRUE(spinUntil([&] { return fileOf(ids[middle + 1]); }, 20s));
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) {
        mgkit::testing::spinFor(500ms);
        viewerWindow->grabWindow().save(dir + "/media-viewer.png");
    }
    EXPECT_EQ(readsOf(ids[middle + 1]), fetchedAhead) << "the bytes were not fetched twice";
}

// An agent whose every text is markup aimed at a local listener: a provider so named, slash
// commands, a reply, a tool call and a permission request with such option names. The
// transcript shows the tags as characters in plain text items, nothing reaches the listener,
// and the chat opens again in a new view over the same data.
TEST_F(TranscriptViewTest, AnAgentsMarkupIsShownAsTextAndFetchesNothing) {
    CountingListener listener;
    ASSERT_TRUE(listener.listening());
    const std::string m = "<img src=\\\"http://127.0.0.1:" + std::to_string(listener.port()) + "/n.png\\\"><b>";
    const std::string a = "<a href=\\\"http://127.0.0.1:" + std::to_string(listener.port()) + "/\\\">link</a><font size=7>";
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    const auto script = fs::path(box_.path().toStdString()) / "agent.json";
    std::ofstream(script) << R"({"turns": [[
        {"commands": [{"name": ")" + m + R"(review", "description": ")" + m + a + R"(Review</b>"}]},
        {"text": ")" + m + a + R"(reply</b>"},
        {"toolCall": {"toolCallId": "e1", "title": ")" + m + R"(Edit</b>", "kind": "edit", "status": "completed",
                      "content": [{"type": "diff", "path": ")" + m + R"(a.txt", "oldText": "one\n", "newText": "two\n"}]}},
        {"permission": {"toolCall": {"toolCallId": "w1", "title": ")" + m + R"(Run</b>", "kind": "execute",
                                     "rawInput": {"command": ")" + m + R"(make"}},
                        "options": [{"optionId": "yes", "name": ")" + m + R"(Allow</b>", "kind": "allow_once"},
                                    {"optionId": "no", "name": ")" + m + R"(Reject</b>", "kind": "reject_once"}]}}]]})";
    const std::string provider = "<img src=\"http://127.0.0.1:" + std::to_string(listener.port()) + "/p.png\"><b>Scripted";
    await(host->saveProvider(mgkit::ProviderConfig{"scripted", provider, true, mgkit::testing::node(),
                                                   std::vector<std::string>{mgkit::testing::agentScript().string(), script.string()}, {}}));
    ASSERT_TRUE(spinUntil([&] {
        auto list = host->agents();
        return std::any_of(list.begin(), list.end(), [](const auto& x) { return x.id == "scripted"; });
    }));
    auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt));
    const QString marker = QStringLiteral("<img src=\"http://127.0.0.1:%1/").arg(listener.port());
    auto scan = [&] {
        MarkupSeen seen;
        auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
        collectMarkup(window->contentItem(), marker, seen);
        return seen;
    };

    ASSERT_NE(openTranscript(chat.id), nullptr);
    await(host->prompt(chat.id, {mg_proto::domain::prompt::Text{"go"}}));
    ASSERT_NE(awaitItem("permission-card"), nullptr);
    auto* allow = find("permission-option-yes");
    ASSERT_NE(allow, nullptr);
    EXPECT_TRUE(allow->property("text").toString().startsWith(marker));
    ASSERT_TRUE(spinUntil([&] { return scan().plain >= 4; }, 10s)) << scan().plain;
    auto seen = scan();
    EXPECT_TRUE(seen.rich.isEmpty()) << seen.rich.join("; ").toStdString();

    // Answered, and the chat shown again by a new view: the same rows, still as text.
    click(allow);
    ASSERT_NE(awaitItem("permission-resolved"), nullptr);
    ASSERT_NE(openTranscript(chat.id), nullptr);
    ASSERT_TRUE(spinUntil([&] { return scan().plain >= 3; }, 20s)) << scan().plain;
    seen = scan();
    EXPECT_TRUE(seen.rich.isEmpty()) << seen.rich.join("; ").toStdString();

    spinUntil([] { return false; }, 2500ms);
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

} // namespace
} // namespace mgdesktop::testing
