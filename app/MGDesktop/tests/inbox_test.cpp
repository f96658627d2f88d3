// The inbox screen: offscreen over the built-in sample (three unread and two read messages, with
// and without titles), and its actions on the app's own daemon with messages a chat sent.
#include <filesystem>
#include <fstream>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Inbox/InboxModel.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "agent_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

std::vector<std::string> rowIds(const InboxModel& inbox) {
    std::vector<std::string> out;
    auto* rows = inbox.rows();
    for (int i = 0; i < rows->rowCount(); ++i) out.push_back(rows->index(i).data(InboxRows::ItemIdRole).toString().toStdString());
    return out;
}

struct SampleInbox : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    InboxModel* inbox = nullptr;

    void SetUp() override {
        app->startWithSamples();
        app->showInbox();
        prepareEngine(*engine);
        engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
        engine->load(mainWindowUrl());
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        ASSERT_TRUE(spinUntil([&] { return find("inbox-view") != nullptr; }, 10s));
        inbox = find("inbox-view")->findChild<InboxModel*>();
        ASSERT_NE(inbox, nullptr);
    }
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    bool shows(const QString& name) const {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        return item && item->isVisible();
    }
    void TearDown() override {
        engine.reset();
        app.reset();
    }
};

TEST_F(SampleInbox, ListsTheUnreadNewestFirstAndTheReadOnesOnRequest) {
    EXPECT_EQ(rowIds(*inbox), (std::vector<std::string>{"local/inbox-chat", "local/inbox-question", "local/inbox-finding"}));
    EXPECT_TRUE(shows("inbox-row-local/inbox-chat"));
    EXPECT_FALSE(shows("inbox-empty"));
    EXPECT_EQ(find("inbox-show-read")->property("text").toString(), "Show Read (2)");
    EXPECT_TRUE(find("inbox-mark-all-read")->property("enabled").toBool());
    EXPECT_TRUE(shows("inbox-no-message-placeholder"));

    inbox->toggleShowRead();
    EXPECT_TRUE(app->showsReadInbox());
    EXPECT_EQ(rowIds(*inbox).size(), 5u);
    EXPECT_EQ(rowIds(*inbox).back(), "local/inbox-read");
    EXPECT_EQ(find("inbox-show-read")->property("text").toString(), "Hide Read");

    // A selected read message stays listed after show-read is off again.
    inbox->open(4);
    EXPECT_EQ(app->commandError(), "");
    inbox->toggleShowRead();
    EXPECT_EQ(rowIds(*inbox).back(), "local/inbox-read");
    EXPECT_EQ(rowIds(*inbox).size(), 4u);
    ASSERT_TRUE(spinUntil([&] { return shows("inbox-message-body"); }, 5s));
    EXPECT_EQ(find("inbox-message-title")->property("text").toString(), "npm audit found a high severity advisory");
    EXPECT_EQ(find("inbox-open-chat")->property("text").toString(), "Open Run");
    EXPECT_EQ(inbox->menu(3).first().toMap().value("title").toString(), "Open Run");
    EXPECT_EQ(inbox->menu(3).at(1).toMap().value("title").toString(), "Mark as Unread");
    const auto readEntry = [&](int row) {
        for (const auto& e : inbox->menu(row))
            if (e.toMap().value("id").toString().startsWith("mark")) return e.toMap().value("objectName").toString();
        return QString();
    };
    EXPECT_EQ(readEntry(3), "inbox-mark-unread");
    EXPECT_EQ(readEntry(0), "inbox-mark-read");
    // A divider before the one destructive entry; the toolbar's button has its envelope.
    QStringList drawn;
    for (const auto& e : inbox->menu(3)) {
        const auto m = e.toMap();
        drawn << (m.value("separator").toBool() ? QStringLiteral("-") : m.value("title").toString() + (m.value("destructive").toBool() ? " (destructive)" : ""));
    }
    EXPECT_EQ(drawn, (QStringList{"Open Run", "Mark as Unread", "-", "Delete (destructive)"}));
    EXPECT_EQ(find("inbox-mark-all-read")->property("symbol").toString(), "envelope.open");
}

TEST_F(SampleInbox, AFailedMarkReadKeepsTheSelectionAndShowsTheError) {
    // The sample hosts have no connection: marking read fails, the message stays selected.
    inbox->open(2);
    ASSERT_TRUE(spinUntil([&] { return !app->commandError().isEmpty(); }, 5s));
    EXPECT_EQ(app->commandError(), "The connection closed.");
    ASSERT_TRUE(app->selectedInboxMessage().has_value());
    EXPECT_EQ(app->selectedInboxMessage()->messageId, "inbox-finding");
    ASSERT_TRUE(spinUntil([&] { return shows("inbox-message-body"); }, 5s));
    // Without a title there is no title line; the row's headline is the body's first line.
    EXPECT_FALSE(shows("inbox-message-title"));
    EXPECT_EQ(inbox->rows()->index(2).data(InboxRows::HeadlineRole).toString(),
              "Issue #212 reports that relay reconnects drop queued prompts.");

    // A failed delete of the selected message leaves the selection cleared.
    app->setCommandError({});
    inbox->trigger(2, "delete");
    EXPECT_FALSE(app->selectedInboxMessage().has_value());
    ASSERT_TRUE(spinUntil([&] { return !app->commandError().isEmpty(); }, 5s));
    EXPECT_TRUE(inbox->detail().isEmpty());
}

TEST_F(SampleInbox, OpenChatGoesWhereTheSendingChatLives) {
    struct Case {
        int row;
        std::string route;
    };
    // A chat in a workspace opens as its tab; a schedule run opens in the schedules section.
    for (const auto& c : {Case{0, "workspace"}, Case{1, "schedules"}}) {
        app->showInbox();
        ASSERT_TRUE(spinUntil([&] { return find("inbox-view") != nullptr; }, 10s));
        find("inbox-view")->findChild<InboxModel*>()->openChat(c.row);
        EXPECT_EQ(app->detailRoute().toStdString(), c.route) << c.row;
    }
    EXPECT_EQ(app->selectedRun()->sessionId, "run-dependencies-earlier");
}

// ---- on the app's own daemon ----

struct LiveInbox : ViewFixture {
    mgkit::HostModel* host = nullptr;
    std::string chatId;
    InboxModel inbox;
    std::unique_ptr<mgd::rpc_testing::Client> sender;

    void SetUp() override {
        ViewFixture::SetUp();
        host = localHost();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(saveScriptedAgent(*host, std::filesystem::path(box_.path().toStdString()) / "agent.json", R"({"turns": []})"));
        chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
        const auto& pairing = *app_->daemon().lastPairing();
        // Messages come from agents, which the app is not: a connection of their own sends them.
        sender = std::make_unique<mgd::rpc_testing::Client>("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        inbox.setAppModel(app_.get());
    }
    void send(const std::string& title, const std::string& body) {
        namespace json = mg_proto::json;
        const auto params = json::to_text(json::Value::object({{"sessionId", chatId}, {"title", title}, {"body", body}}));
        sender->call(mg_proto::messages::read_nested_request(
            json::parse(R"({"method":"inboxSend","params":)" + params + "}"), json::ReadContext{}));
    }
    void TearDown() override {
        sender.reset();
        inbox.setAppModel(nullptr);
        ViewFixture::TearDown();
    }
};

TEST_F(LiveInbox, MarksReadAndUnreadDeletesAndMarksAllRead) {
    send("First", "one");
    send("Second", "two");
    send("Third", "three");
    ASSERT_TRUE(spinUntil([&] { return inbox.rows()->rowCount() == 3; }, 10s));
    EXPECT_TRUE(inbox.canMarkAllRead());
    auto item = [&](int row) { return *app_->hosts()->directory().inboxItem({"local", rowIds(inbox)[std::size_t(row)].substr(6)}); };

    // Opening an unread message selects it and marks it read; it stays listed while selected.
    auto opened = item(0);
    await(inbox.openItem(opened));
    ASSERT_TRUE(spinUntil([&] { return host->inbox().at(opened.message.id).read; }, 10s));
    EXPECT_EQ(inbox.rows()->rowCount(), 3);
    EXPECT_EQ(inbox.detail().value("title").toString(), opened.message.title.value_or("").c_str());
    EXPECT_EQ(inbox.showReadTitle(), "Show Read (1)");

    await(inbox.setRead(item(0), false));
    ASSERT_TRUE(spinUntil([&] { return !host->inbox().at(opened.message.id).read; }, 10s));

    // Deleting the selected message clears the selection; the others stay.
    await(inbox.removeItem(item(0)));
    EXPECT_FALSE(app_->selectedInboxMessage().has_value());
    ASSERT_TRUE(spinUntil([&] { return inbox.rows()->rowCount() == 2; }, 10s));
    EXPECT_TRUE(inbox.detail().isEmpty());

    inbox.markAllRead();
    ASSERT_TRUE(spinUntil([&] { return app_->hosts()->directory().unreadInboxCount() == 0; }, 10s));
    EXPECT_FALSE(inbox.canMarkAllRead());
    EXPECT_TRUE(inbox.showsEmpty());
    EXPECT_EQ(inbox.showReadTitle(), "Show Read (2)");
    EXPECT_EQ(app_->commandError(), "");
}

} // namespace
} // namespace mgdesktop::testing
