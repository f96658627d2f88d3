// The composer's views offscreen on the app's own daemon with the scripted agent, found by their
// identifiers and driven with keys: typing and Return send a prompt the agent answers, "/" shows
// the agent's commands and Return completes one, a staged file shows its chip, a reply is written
// in its sheet, and the new-chat composer starts a chat. MG_COMPOSER_SHOT=FILE saves a picture.
#include <filesystem>
#include <fstream>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Chat/NewChatComposer.hpp"
#include "agent_support.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace journal = mg_proto::domain::journal;

int endedTurns(const mgkit::HostModel& m, const std::string& id) {
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return 0;
    int n = 0;
    for (const auto& i : it->second) n += std::holds_alternative<journal::TurnEnded>(i.body);
    return n;
}

struct ComposerViewFixture : ViewFixture {
    mgkit::HostModel* host = nullptr;
    std::string chatId;

    void scriptedChat(const std::string& turns) {
        host = localHost();
        ASSERT_NE(host, nullptr);
        const auto script = std::filesystem::path(box_.path().toStdString()) / "agent.json";
        std::ofstream(script) << turns;
        mgkit::ProviderConfig config{"scripted", "Scripted", true, mgkit::testing::node(),
                                     std::vector<std::string>{mgkit::testing::agentScript().string(), script.string()},
                                     {}};
        await(host->saveProvider(config));
        ASSERT_TRUE(spinUntil([&] {
            auto a = host->agents();
            return std::any_of(a.begin(), a.end(), [](const auto& x) { return x.id == "scripted"; });
        }));
        chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst()); }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window(), c.toLatin1());
    }
    void shot() {
        const auto file = qEnvironmentVariable("MG_COMPOSER_SHOT");
        if (!file.isEmpty()) window()->grabWindow().save(file);
    }
};

TEST_F(ComposerViewFixture, TypingAndReturnSendAPromptThatTheAgentAnswers) {
    scriptedChat(R"({"turns": [[{"commands": [{"name": "help", "description": "Show help"},
                                             {"name": "hello", "description": "Say hello"},
                                             {"name": "the", "description": "Other"}]},
                                {"text": "Answered."}], [{"text": "Second."}]]})");
    auto* root = load(QUrl("qrc:/MossyGecko/Desktop/ComposerWindow.qml"));
    ASSERT_NE(root, nullptr);
    root->setProperty("chatId", QString::fromStdString(chatId));
    auto* view = awaitItem("composer-view");
    ASSERT_NE(view, nullptr);
    auto* chat = view->property("controller").value<mgkit::ChatController*>();
    ASSERT_TRUE(spinUntil([&] { return chat->composer() != nullptr; }));
    auto* composer = chat->composer();
    auto* field = qobject_cast<QQuickItem*>(find("composer-field"));
    ASSERT_NE(field, nullptr);
    window()->requestActivate();
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));

    EXPECT_TRUE(find("composer-field-placeholder")->property("visible").toBool());
    EXPECT_EQ(find("composer-field-placeholder")->property("text").toString(), "Ask Claude\u2026");
    auto* send = find("send-button");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->property("enabled").toBool());
    type("hello");
    EXPECT_EQ(composer->text(), "hello");
    EXPECT_TRUE(composer->isFocused());
    EXPECT_FALSE(find("composer-field-placeholder")->property("visible").toBool());
    EXPECT_TRUE(send->property("enabled").toBool());
    QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(composer->text(), "hello\n") << "Shift+Return breaks the line";
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*host, chatId) == 1; }, 60s));
    EXPECT_EQ(composer->text(), "");
    EXPECT_EQ(field->property("text").toString(), "");

    // The agent's commands: "/" lists them, Down moves the highlight, Return completes.
    await(host->loadCommands(chatId));
    ASSERT_TRUE(spinUntil([&] { return host->commands(chatId).size() == 3; }, 10s));
    type("/he");
    auto* list = find("slash-commands");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->property("visible").toBool(); }, 5s));
    ASSERT_NE(awaitItem("slash-command-hello"), nullptr);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(composer->suggestionHighlight(), 1);
    // A staged file shows its chip while the list is open.
    const auto notes = box_.path() + "/notes.txt";
    std::ofstream(notes.toStdString()) << "some notes";
    composer->stage(QStringList{notes});
    auto* chip = awaitItem("pending-attachment-notes.txt");
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return composer->content().isUploaded(); }, 30s));
    shot();
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(composer->text(), "/hello ");
    EXPECT_FALSE(list->property("visible").toBool());
    // Escape with no turn running and no list is left to the field.
    EXPECT_FALSE(chat->escape());

    // Remove the chip by its button.
    click(find("pending-attachment-remove"));
    EXPECT_TRUE(composer->attachments().empty());
}

TEST_F(ComposerViewFixture, AReplyIsWrittenInItsSheetAndWaitsAsAChip) {
    scriptedChat(R"({"turns": []})");
    auto* root = load(QUrl("qrc:/MossyGecko/Desktop/ComposerWindow.qml"));
    ASSERT_NE(root, nullptr);
    root->setProperty("chatId", QString::fromStdString(chatId));
    auto* view = awaitItem("composer-view");
    auto* chat = view->property("controller").value<mgkit::ChatController*>();
    ASSERT_TRUE(spinUntil([&] { return chat->composer() != nullptr; }));
    auto* composer = chat->composer();
    chat->reply("the quoted passage");
    auto* sheet = awaitItem("reply-sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    auto* save = awaitItem("reply-save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->property("enabled").toBool()) << "an empty reply cannot be saved";
    composer->replyDraft()->composer()->setText("why this?");
    EXPECT_TRUE(save->property("enabled").toBool());
    click(save);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    ASSERT_EQ(composer->replies().size(), 1u);
    EXPECT_EQ(composer->replies()[0].text, "why this?");
    EXPECT_NE(awaitItem("reply-chip"), nullptr);
    // Cancel drops a new draft and leaves the saved reply.
    chat->reply("another");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    click(find("reply-cancel"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    EXPECT_EQ(composer->replies().size(), 1u);
}

TEST_F(ComposerViewFixture, TheNewChatComposerStartsAChat) {
    scriptedChat(R"({"turns": [[{"text": "Hi."}]]})");
    const auto project = await(host->addProject(gitRepository(box_.path() + "/repo").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspacesIn(project.id).empty(); }));
    const auto workspace = host->workspacesIn(project.id).front();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*engine_);
    engine_->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow { width: 900; height: 600; visible: true
            property alias composer: composer
            NewChatComposer { id: composer; anchors.fill: parent } })");
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    auto* view = find("new-chat-composer");
    ASSERT_NE(view, nullptr);
    view->setProperty("host", QVariant::fromValue(host));
    view->setProperty("workspaceId", QString::fromStdString(workspace.id));
    EXPECT_EQ(find("new-chat-title")->property("text").toString(), "What should we do in main?");
    EXPECT_FALSE(find("new-chat-account-picker")->property("visible").toBool());
    auto* model = view->property("model").value<mgkit::NewChatComposerModel*>();
    model->setAgentId("scripted");
    EXPECT_FALSE(find("new-chat-send")->property("enabled").toBool());
    model->composer()->setText("start here");
    EXPECT_TRUE(find("new-chat-send")->property("enabled").toBool());
    QSignalSpy opened(view, SIGNAL(opened(QString)));
    click(find("new-chat-send"));
    ASSERT_TRUE(spinUntil([&] { return opened.count() == 1; }, 30s));
    const auto id = opened.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*host, id) == 1; }, 60s));
    EXPECT_EQ(model->composer()->text(), "");
}

} // namespace
} // namespace mgdesktop::testing
