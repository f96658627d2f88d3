// The transcript window on chats of the real mgd played by the scripted ACP agent: the reply
// streams in and the view stays pinned to the bottom; a code block copies its code; a tool
// call and its diff show; a permission card's option is a button whose click lets the agent go
// on; scrolling up offers the jump to the latest row, which pins again; and the program renders
// the window to a PNG.
#include <filesystem>
#include <fstream>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>

#include "MGDesktop/App/LocalPairing.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "agent_support.hpp"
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
    ASSERT_GT(f->property("contentHeight").toDouble(), f->height());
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
QStringList warningsSeen;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warningsSeen << text;
}

TEST(TranscriptRowView, ARowThatAppearsMeasuresItselfWithoutABindingLoop) {
    warningsSeen.clear();
    const auto before = qInstallMessageHandler(keepWarning);
    {
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.loadData(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 600; height: 400; visible: true
                Column { width: 500
                    Repeater { model: 3
                        TranscriptRow {
                            required property int modelData
                            objectName: "row-" + modelData
                            rowId: "r" + modelData; entryId: "e" + modelData; view: "assistantMessage"
                            details: ({ text: "A reply with a list:\n\n- one\n- two\n\nand `code`." })
                            isParked: false; parkedHeight: 0; heldHeight: -1; estimatedHeight: -1; appears: true; isRevealed: false
                            isStreaming: false; isThinking: false; isGroupOpen: false; canFork: false; forkSeq: undefined
                            moves: true; width: 500 } } } })");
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
    qInstallMessageHandler(before);
    for (const auto& w : warningsSeen) EXPECT_FALSE(w.contains("Binding loop")) << w.toStdString();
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
