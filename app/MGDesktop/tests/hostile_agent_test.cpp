// An agent on the app's own daemon whose every text is markup aimed at a local listener: a
// sub-agent, a background task, a question's fields, a panel with every kind of element and an
// inbox message. The transcript, the panel and the inbox show the tags as characters in plain
// text items, nothing reaches the listener, and the app, torn down and started again on the
// same data, shows it all again the same way.
#include <filesystem>
#include <fstream>

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGDesktop/Inbox/InboxModel.hpp"
#include "agent_support.hpp"
#include "listener_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace fs = std::filesystem;
namespace json = mg_proto::json;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

// "@M" stands for the markup, as JSON string content.
const char* agentTurns = R"({"turns": [[
    {"update": {"sessionUpdate": "subagent_spawned", "sessionId": "X", "title": "@MExplore</b>", "task": "@MFind</b>"}},
    {"update": {"sessionUpdate": "subagent_update", "sessionId": "X", "state": {"state": "running"}, "description": "@MLooking</b>"}},
    {"update": {"sessionUpdate": "async_task_spawned", "asyncTaskId": "t1", "name": "@Mnpm test</b>", "taskType": "bash",
                "description": "@MWatch</b>"}},
    {"text": "@Mreply</b>"},
    {"elicitation": {"message": "@MWhich one?</b>", "requestedSchema": {"type": "object", "properties": {
        "pick": {"type": "string", "title": "@MPick</b>", "description": "@MOne of them</b>",
                 "oneOf": [{"const": "a", "title": "@MFirst</b>", "description": "@MThe first</b>"},
                           {"const": "b", "title": "@MSecond</b>"}]},
        "many": {"type": "array", "title": "@MMany</b>", "items": {"anyOf": [{"const": "x", "title": "@MEx</b>"}]}},
        "note": {"type": "string", "title": "@MNote</b>", "description": "@MA note</b>"},
        "sure": {"type": "boolean", "title": "@MSure</b>"}}}}}]]})";

// Every kind of panel element but an image (which needs a stored attachment; the hostile sample
// set covers its caption), each text of it markup.
const char* panelChildren = R"(
    {"type": "heading", "text": "@MHeading</b>"},
    {"type": "text", "markdown": "@MText</b>"},
    {"type": "section", "id": "s", "title": "@MSection</b>", "children": [
        {"type": "row", "id": "r", "children": [{"type": "button", "id": "go", "title": "@MGo</b>", "style": "primary"}]}]},
    {"type": "list", "id": "l", "items": [{"id": "i1", "text": "@MItem</b>", "detail": "@MDetail</b>",
        "badge": {"text": "@MBadge</b>", "tone": "warning"}, "checked": false,
        "actions": [{"type": "button", "id": "i1-act", "title": "@MAct</b>"}]}]},
    {"type": "table", "columns": ["@MColumn</b>"], "rows": [["@MCell</b>"]]},
    {"type": "keyValue", "rows": [{"key": "@MKey</b>", "value": "@MValue</b>"}]},
    {"type": "progress", "value": 1, "total": 2, "label": "@MProgress</b>"},
    {"type": "code", "text": "@MCode</b>", "language": "@M</b>"},
    {"type": "divider"},
    {"type": "link", "title": "@MLink</b>", "target": {"kind": "url", "url": "http://127.0.0.1:@P/link"}},
    {"type": "textField", "id": "f", "label": "@MLabel</b>", "placeholder": "@MPlaceholder</b>",
     "submitTitle": "@MSend</b>", "value": "@MValue</b>"},
    {"type": "toggle", "id": "t", "label": "@MToggle</b>", "on": true},
    {"type": "picker", "id": "p", "label": "@MPicker</b>", "selected": "b",
     "options": [{"value": "a", "title": "@MOption A</b>"}, {"value": "b", "title": "@MOption B</b>"}]})";

class HostileAgent : public ViewFixture {
protected:
    CountingListener listener;
    std::string chatId;

    void SetUp() override {
        ASSERT_TRUE(listener.listening());
        ViewFixture::SetUp();
    }
    std::string port() const { return std::to_string(listener.port()); }
    // The markup as JSON string content: an image and a link at the listener, a font, bold.
    std::string markup() const {
        return "<img src=\\\"http://127.0.0.1:" + port() + "/n.png\\\"><a href=\\\"http://127.0.0.1:" + port() +
               "/\\\">link</a><font size=7>big</font><b>";
    }
    QString marker() const { return QStringLiteral("<img src=\"http://127.0.0.1:%1/").arg(listener.port()); }
    std::string filled(const char* text) const { return replaced(replaced(text, "@M", markup()), "@P", port()); }

    MarkupSeen scan() const {
        MarkupSeen seen;
        for (auto* root : engine_->rootObjects())
            if (auto* window = qobject_cast<QQuickWindow*>(root)) collectMarkup(window->contentItem(), marker(), seen);
        return seen;
    }
    // The window's texts once at least `least` of them hold the markup: none of them rich.
    void expectPlain(int least, const char* where) {
        EXPECT_TRUE(spinUntil([&] { return scan().plain >= least; }, 20s)) << where << ": " << scan().plain;
        const auto seen = scan();
        EXPECT_TRUE(seen.rich.isEmpty()) << where << ": " << seen.rich.join("; ").toStdString();
    }
    std::string agentLog() const {
        std::ifstream in(fs::path(box_.path().toStdString()) / "agent.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QString textOf(const char* name) {
        auto* item = awaitItem(name);
        return item ? item->property("text").toString() : QString();
    }

    void expectTranscript() {
        auto* root = load(transcriptWindowUrl());
        ASSERT_NE(root, nullptr);
        root->setProperty("chatId", QString::fromStdString(chatId));
        ASSERT_NE(awaitItem("question-card"), nullptr) << agentLog();
        ASSERT_NE(awaitItem("chat-background-tasks"), nullptr);
        // The sub-agent's row, the task's, the reply, the question's message, fields and options.
        expectPlain(10, "transcript");
    }
    void expectPanel() {
        ASSERT_NE(load(QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml"))), nullptr);
        ASSERT_NE(awaitItem("agent-panel"), nullptr);
        ASSERT_NE(awaitItem("panel-field-f"), nullptr);
        EXPECT_TRUE(textOf("panel-submit-f").startsWith(marker()));
        expectPlain(12, "panel");
    }
    // Once opened, the message is read, and read ones show on request.
    void expectInbox(bool read) {
        app_->showInbox();
        ASSERT_NE(load(mainWindowUrl()), nullptr);
        auto* view = awaitItem("inbox-view");
        ASSERT_NE(view, nullptr);
        auto* inbox = view->findChild<InboxModel*>();
        ASSERT_NE(inbox, nullptr);
        if (read) inbox->toggleShowRead();
        ASSERT_TRUE(spinUntil([&] { return inbox->rows()->rowCount() == 1; }, 20s));
        inbox->open(0);
        ASSERT_TRUE(spinUntil([&] { return textOf("inbox-message-title").startsWith(marker()); }, 20s))
            << textOf("inbox-message-title").toStdString();
        expectPlain(2, "inbox");
    }
};

TEST_F(HostileAgent, TheMarkupShowsAsTextFetchesNothingAndTheAppStartsAgainOnIt) {
    WarningsCaught warnings;
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    const auto dir = fs::path(box_.path().toStdString());
    ASSERT_TRUE(saveScriptedAgent(*host, dir / "agent.json", filled(agentTurns), dir / "agent.log"));
    chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    await(host->prompt(chatId, {mg_proto::domain::prompt::Text{"go"}}));
    ASSERT_TRUE(spinUntil([&] { return agentLog().find("elicitation") != std::string::npos; }, 30s)) << agentLog();

    // The panel and the message come as the agent's tools send them: a connection of its own.
    const auto& pairing = *app_->daemon().lastPairing();
    {
        mgd::rpc_testing::Client agent("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        auto send = [&](const std::string& method, const std::string& params) {
            return agent.call(mg_proto::messages::read_nested_request(
                json::parse(R"({"method":")" + method + R"(","params":)" + params + "}"), json::ReadContext{}));
        };
        send("panelCreate", R"({"panel":{"scope":{"kind":"chat","sessionId":")" + chatId + R"("},"ownerSessionId":")" + chatId +
                                R"(","title":")" + markup() + R"(Board</b>","purpose":")" + markup() +
                                R"(","body":{"type":"column","id":"root","children":[)" + filled(panelChildren) + "]}}}");
        send("inboxSend", R"({"sessionId":")" + chatId + R"(","title":")" + markup() + R"(Done</b>","body":")" + markup() +
                              R"(All tests pass</b>"})");
    }

    expectTranscript();
    expectPanel();
    expectInbox(false);

    // Everything stored; the app and its daemon go, and start again on the same data.
    restart();
    ASSERT_NE(localHost(), nullptr);
    expectTranscript();
    expectPanel();
    expectInbox(true);

    spinUntil([] { return false; }, 2500ms);
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
    // Every kind of element lays itself out at its own height, once.
    const auto loops = warnings.containing("Binding loop");
    EXPECT_TRUE(loops.isEmpty()) << loops.join("\n").toStdString();
}

} // namespace
} // namespace mgdesktop::testing
