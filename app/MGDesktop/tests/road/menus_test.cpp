// A menu entry whose action removes the row the menu was opened on, in the real main window
// against the real mgd: the action runs once, nothing of QML complains, and every menu made is
// gone again.
#include <mutex>

#include <QQuickItem>

#include "road/road_fixture.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// What QML complains of while the test runs: a script error of a view reads as a warning.
std::mutex heardLock;
std::vector<std::string> heard;
QtMessageHandler before = nullptr;
void listen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg && (text.contains(QLatin1String(".qml")) || text.contains(QLatin1String("TypeError")))) {
        std::lock_guard lock(heardLock);
        heard.push_back(text.toStdString());
    }
    if (before) before(type, context, text);
}

class Menus : public Road {
protected:
    void SetUp() override {
        heard.clear();
        before = qInstallMessageHandler(listen);
    }
    void TearDown() override {
        Road::TearDown();
        qInstallMessageHandler(before);
    }
    void sendToInbox(const std::string& chat, const std::string& title) {
        namespace json = mg_proto::json;
        const auto& pairing = *app_->daemon().lastPairing();
        // Messages come from agents, which the app is not: a connection of their own sends them.
        mgd::rpc_testing::Client agent("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        const auto params = json::to_text(json::Value::object({{"sessionId", chat}, {"title", title}, {"body", "b"}}));
        agent.call(mg_proto::messages::read_nested_request(json::parse(R"({"method":"inboxSend","params":)" + params + "}"),
                                                           json::ReadContext{}));
    }
    // The context menus alive in the window, shown or not.
    std::size_t menusAlive() const { return window_->findChildren<QObject*>("context-menu").size(); }
    std::vector<std::string> warnings() const {
        std::lock_guard lock(heardLock);
        return heard;
    }
};

TEST_F(Menus, AnEntryThatRemovesItsOwnRowRunsOnceAndLeavesNoErrorNorMenu) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
    const auto chat = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
    for (const char* title : {"First", "Second", "Third"}) sendToInbox(chat, title);
    // A schedule's run, whose message opens the run.
    const auto project = await(host_->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    const auto schedule = await(host_->createSchedule(scriptedSchedule("Nightly", project.id, mg_proto::schedule::NewWorktreeTarget{},
                                                                       mg_proto::schedule::DailyFrequency{"03:00", {}})));
    const auto run = await(host_->runScheduleNow(schedule.id, true));
    ASSERT_TRUE(run.has_value());
    sendToInbox(run->id, "Ran");
    auto rows = [&] {
        std::vector<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName().startsWith("inbox-row-") && onScreen(i)) out.push_back(i);
            for (auto* c : i->childItems()) walk(c);
        };
        walk(window_->contentItem());
        return out;
    };
    ASSERT_TRUE(click("sidebar-inbox"));
    ASSERT_TRUE(spinUntil([&] { return rows().size() == 4; }, 20s));
    const auto messages = [&] { return app_->hosts()->directory().inboxItems().size(); };
    const auto all = messages();

    struct Entry {
        const char* name;
        std::function<QString()> row;     // the row the menu opens on
        const char* entry;                // the entry chosen
        const char* title;                // as it reads
        std::function<bool()> done;       // what the action did, once
    };
    // The inbox shown again, and its first row once it stands.
    const auto inboxFront = [&] {
        EXPECT_TRUE(click("sidebar-inbox"));
        EXPECT_TRUE(spinUntil([&] { return app_->detailRoute() == "inbox" && !rows().empty(); }));
        return rows().empty() ? QString() : rows().front()->objectName();
    };
    const Entry entries[] = {
        {"the inbox's Open Run", inboxFront, "inbox-open", "Open Run", [&] { return app_->showsSchedules(); }},
        {"the inbox's Delete", inboxFront, "inbox-delete", "Delete", [&] { return messages() == all - 1; }},
        {"the inbox's Open Chat", inboxFront, "inbox-open", "Open Chat", [&] { return app_->detailRoute() != "inbox"; }},
        {"the Chats list's Archive", [&] { return QStringLiteral("free-chat-row"); }, "free-chat-archive", "Archive",
         [&] { return host_->sessions().at(chat).archived; }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(click(e.row(), Qt::RightButton));
        auto* entry = shown(e.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->property("text").toString().toStdString(), e.title);
        shot(e.entry);
        ASSERT_TRUE(click(e.entry));
        ASSERT_TRUE(spinUntil(e.done, 20s));
        ASSERT_TRUE(spinUntil([&] { return !popupShown() && menusAlive() == 0; }, 10s)) << menusAlive() << " menus left";
        // Whatever the close left queued has run.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
        EXPECT_EQ(warnings(), std::vector<std::string>{});
        std::lock_guard lock(heardLock);
        heard.clear();
    }
    EXPECT_EQ(messages(), all - 1) << "an entry ran twice";
}

} // namespace
} // namespace mgdesktop::testing
