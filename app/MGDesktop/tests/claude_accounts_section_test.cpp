// The Claude accounts section and the account picker, on the sandboxed daemon with a small script
// in place of the `claude` program: "auth login" records a login in the folder it runs for,
// "auth status" reports it.
#include <filesystem>
#include <fstream>

#include <QSignalSpy>
#include <QTest>
#include <QQuickWindow>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "MGUI/Settings/ClaudeAccountsSection.hpp"
#include "agent_support.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::ClaudeAccountPickerModel;
using mgui::ClaudeAccountsModel;

class AccountsFixture : public ViewFixture {
protected:
    void adjust(AppEnvironment& e) override {
        namespace fs = std::filesystem;
        const fs::path program = fs::path(box_.path().toStdString()) / "claude";
        std::ofstream(program) << "#!/bin/sh\n"
                                  "dir=\"${CLAUDE_CONFIG_DIR:-$HOME/.claude}\"\n"
                                  "case \"$1 $2\" in\n"
                                  "'auth status') cat \"$dir/login.json\" 2>/dev/null || echo '{\"loggedIn\": false}' ;;\n"
                                  "'auth login') mkdir -p \"$dir\"; echo '{\"loggedIn\": true, \"email\": \"w@example.com\", "
                                  "\"orgName\": null}' > \"$dir/login.json\" ;;\n"
                                  "'auth logout') rm -f \"$dir/login.json\" ;;\n"
                                  "esac\n";
        fs::permissions(program, fs::perms::owner_all);
        e.env.insert("MG_CLAUDE_CLI", QString::fromStdString(program.string()));
    }
    QStringList names(ClaudeAccountsModel& m) {
        QStringList out;
        for (const auto& r : m.logins()->rows()) out << r.name;
        return out;
    }
};

TEST_F(AccountsFixture, AnAccountIsAddedPickedForAChatReorderedAndRemoved) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* accounts = qobject_cast<ClaudeAccountsModel*>(awaitItem("claude-accounts-model"));
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(spinUntil([&] { return accounts->logins()->rowCount() == 1; }));
    {
        const auto& main = accounts->logins()->rows()[0];
        EXPECT_EQ(main.name, "Main login");
        EXPECT_EQ(main.email, "Not logged in");
        EXPECT_TRUE(main.isFirst && main.isMain);
        EXPECT_FALSE(main.canMoveUp || main.canMoveDown);
    }
    EXPECT_EQ(accounts->footer(), "New chats start on the first login; drag to reorder. A terminal opens with Claude's login: "
                                  "log in there with the account in your browser. Chats you switch to it use its login, "
                                  "connectors and limits; settings, plugins and history stay shared.");

    // A refused name shows the host's words; the next request starts without them.
    accounts->beginAdd();
    accounts->confirmAdd();
    ASSERT_TRUE(spinUntil([&] { return !accounts->busy(); }));
    EXPECT_FALSE(accounts->error().isEmpty());

    // Adding opens the host's login terminal in the chats.
    QSignalSpy opened(accounts, &ClaudeAccountsModel::terminalOpened);
    accounts->beginAdd();
    EXPECT_TRUE(accounts->addsAccount());
    EXPECT_EQ(accounts->name(), "");
    accounts->setName("Work");
    accounts->confirmAdd();
    EXPECT_EQ(accounts->error(), "");
    ASSERT_TRUE(spinUntil([&] { return opened.count() == 1 && accounts->logins()->rowCount() == 2; }, 30s)) << accounts->error().toStdString();
    EXPECT_EQ(opened[0][0].toString(), "local");
    ASSERT_TRUE(app_->selectedFreeTerminal());
    EXPECT_EQ(app_->selectedFreeTerminal()->terminalId, static_cast<std::uint32_t>(opened[0][1].toInt()));
    EXPECT_EQ(names(*accounts), (QStringList{"Main login", "Work"}));
    const QString workId = accounts->logins()->rows()[1].entryId;
    ASSERT_FALSE(workId.isEmpty());

    // The picker offers both logins in the host's order; its tag sets a chat's account.
    ClaudeAccountPickerModel picker;
    picker.setHost(local);
    ASSERT_EQ(picker.tags(), (QStringList{"", workId}));
    EXPECT_EQ(picker.titles()[0], "Main login");
    EXPECT_TRUE(picker.titles()[1].startsWith("Work (")) << picker.titles()[1].toStdString();
    picker.setSelection("gone");
    EXPECT_EQ(picker.selectedIndex(), -1);
    picker.select(1);
    EXPECT_EQ(picker.selection(), workId);
    const auto script = std::filesystem::path(box_.path().toStdString()) / "agent.json";
    std::ofstream(script) << "[]";
    await(local->saveProvider(mgkit::ProviderConfig{"scripted", "Scripted", true, mgkit::testing::node(),
                                                    std::vector<std::string>{mgkit::testing::agentScript().string(), script.string()},
                                                    {}}));
    const std::string chat = await(local->createSession(std::nullopt, "scripted", std::nullopt)).id;
    await(local->setAccount(chat, mgkit::ClaudeAccountText::accountId(picker.selection())));
    ASSERT_TRUE(spinUntil([&] {
        auto it = local->sessions().find(chat);
        return it != local->sessions().end() && it->second.accountId == workId.toStdString();
    }));

    // Moving the main login down puts the account first, in the section and in the picker.
    accounts->moveDown(0);
    ASSERT_TRUE(spinUntil([&] { return names(*accounts) == QStringList{"Work", "Main login"} && !accounts->busy(); }));
    EXPECT_TRUE(accounts->logins()->rows()[0].isFirst);
    EXPECT_FALSE(accounts->logins()->rows()[1].isFirst);
    EXPECT_EQ(picker.tags(), (QStringList{workId, ""}));

    // Removing waits for the confirmation; cancelling sends nothing.
    accounts->beginRemove(workId);
    EXPECT_EQ(accounts->removingName(), "Work");
    accounts->cancelRemove();
    EXPECT_EQ(accounts->removingName(), "");
    EXPECT_FALSE(accounts->busy());
    accounts->beginRemove(workId);
    accounts->confirmRemove();
    ASSERT_TRUE(spinUntil([&] { return accounts->logins()->rowCount() == 1; }));
    EXPECT_EQ(accounts->error(), "");
    EXPECT_EQ(picker.tags(), QStringList{""});
}

// In the settings window: the last login dragged by the mouse to the top becomes the first, on
// the host, and the row's context menu moves it back down.
TEST_F(AccountsFixture, ALoginDraggedToTheTopBecomesTheFirst) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* accounts = qobject_cast<ClaudeAccountsModel*>(awaitItem("claude-accounts-model"));
    ASSERT_NE(accounts, nullptr);
    for (const char* name : {"Work", "Home"}) {
        const int before = accounts->logins()->rowCount();
        accounts->beginAdd();
        accounts->setName(name);
        accounts->confirmAdd();
        ASSERT_TRUE(spinUntil([&] { return accounts->logins()->rowCount() == before + 1; }, 30s)) << accounts->error().toStdString();
    }
    ASSERT_EQ(names(*accounts), (QStringList{"Main login", "Work", "Home"}));
    window->requestActivate();
    auto* top = qobject_cast<QQuickItem*>(awaitItem("claude-account-grip-Main login"));
    auto* last = qobject_cast<QQuickItem*>(awaitItem("claude-account-grip-Home"));
    ASSERT_TRUE(top && last);
    ASSERT_TRUE(spinUntil([&] { return last->isVisible() && last->width() > 0; }));
    // The section sits low in the pane: scrolled up to it, as a person would.
    for (auto* p = top->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickFlickable")) {
            auto* content = p->property("contentItem").value<QQuickItem*>();
            p->setProperty("contentY", std::max(0.0, top->mapToItem(content, QPointF(0, 0)).y() - 80));
            break;
        }
    ASSERT_TRUE(spinUntil([&] { return last->mapToScene(QPointF(0, last->height())).y() < window->height(); }))
        << "the rows are in the window";
    // Pressed once the rows stand still: the scroll and the rows' own layout may still move them.
    auto fromNow = [&] { return last->mapToScene(QPointF(last->width() / 2, last->height() / 2)).toPoint(); };
    auto toNow = [&] { return top->mapToScene(QPointF(top->width() / 2, -4)).toPoint(); };
    QPoint from = fromNow(), to = toNow();
    ASSERT_TRUE(spinUntil([&] {
        QTest::qWait(50);
        const bool still = from == fromNow() && to == toNow();
        from = fromNow();
        to = toNow();
        return still;
    }, 10s));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / 12);
        QTest::qWait(10);
    }
    EXPECT_EQ(accounts->dragRow(), 2);
    EXPECT_EQ(accounts->dropIndex(), 0);
    EXPECT_TRUE(find("claude-account-drop-line")->property("visible").toBool());
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty()) window->grabWindow().save(dir + "/accounts-drag.png");
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    ASSERT_TRUE(spinUntil([&] { return names(*accounts) == QStringList{"Home", "Main login", "Work"}; }, 20s))
        << names(*accounts).join(",").toStdString() << " " << accounts->error().toStdString();
    EXPECT_FALSE(find("claude-account-drop-line")->property("visible").toBool());
    EXPECT_EQ(local->claudeAccounts().mainPosition, 1u);
    // The row's menu moves the first login down again.
    accounts->rowMenuAction(0, "moveDown");
    ASSERT_TRUE(spinUntil([&] { return names(*accounts) == QStringList{"Main login", "Home", "Work"}; }, 20s));
}

// A drag drops before the row under the pointer, by the rows' middles; dropping a row before
// itself or the row under it would move nothing, so no line shows and nothing is sent.
TEST(ClaudeAccountsSection, ADragDropsBeforeTheRowUnderThePointer) {
    auto owned = offlineHost();
    auto& host = *owned;
    mg_proto::claude_accounts::ClaudeAccounts record;
    record.accounts = {mgkit::ClaudeAccount{"a", "Work", std::nullopt, std::nullopt, 1},
                       mgkit::ClaudeAccount{"b", "Home", std::nullopt, std::nullopt, 2}};
    host.apply(mgkit::HostEvent::read(mg_proto::json::to_value(
        mg_proto::messages::Event{mg_proto::messages::events::ClaudeAccountsChanged{record}})));
    ClaudeAccountsModel m;
    m.setHost(&host);
    ASSERT_EQ(m.logins()->rowCount(), 3);
    const QVariantList middles{10.0, 30.0, 50.0};
    struct Case {
        int from;
        double y;
        int dropIndex;
    };
    const Case cases[] = {{0, 5, -1}, {0, 25, -1}, {0, 35, 2},  {0, 70, 3},  {2, 5, 0},
                          {2, 45, -1}, {2, 70, -1}, {1, 5, 0}, {1, 15, -1}, {1, 35, -1}, {1, 60, 3}};
    for (const auto& c : cases) {
        m.beginDrag(c.from);
        m.dragOver(middles, c.y);
        EXPECT_EQ(m.dropIndex(), c.dropIndex) << c.from << " at " << c.y;
        m.cancelDrag();
    }
    EXPECT_EQ(m.dragRow(), -1);
    // A drop that moves nothing sends nothing; a real one goes to the host (here: not connected).
    m.beginDrag(1);
    m.dragOver(middles, 40);
    m.endDrag();
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(m.error(), "");
    m.beginDrag(2);
    m.dragOver(middles, 0);
    EXPECT_EQ(m.dropIndex(), 0);
    m.endDrag();
    EXPECT_EQ(m.dropIndex(), -1);
    ASSERT_TRUE(spinUntil([&] { return !m.busy() && !m.error().isEmpty(); }));
    EXPECT_EQ(m.error(), "The connection closed.");
    // The row's menu: "Move Up" off on the first row, "Move Down" off on the last.
    EXPECT_EQ(idsOf(m.rowMenu(0)), (QStringList{"moveUp", "moveDown"}));
    EXPECT_FALSE(m.rowMenu(0)[0].toMap()["enabled"].toBool());
    EXPECT_TRUE(m.rowMenu(0)[1].toMap()["enabled"].toBool());
    EXPECT_FALSE(m.rowMenu(2)[1].toMap()["enabled"].toBool());
    EXPECT_EQ(m.rowMenu(1)[0].toMap()["title"].toString(), "Move Up");
}

TEST(ClaudeAccountsSection, AWindowPastItsResetShowsNoUsage) {
    auto owned = offlineHost();
    auto& host = *owned;
    mgkit::HostSnapshot s;
    mgkit::RateLimits limits;
    limits.windows.push_back(mgkit::RateLimitWindow{"five_hour", 0.42, 2'000});
    s.info.rateLimits = limits;
    host.restore(s, mgkit::ConnectionState::disconnected("Gone."));
    ClaudeAccountsModel m;
    std::int64_t now = 1'000;
    m.setNow([&] { return now; });
    m.setHost(&host);
    ASSERT_EQ(m.logins()->rowCount(), 1);
    EXPECT_TRUE(m.logins()->rows()[0].hasUsage);
    EXPECT_DOUBLE_EQ(m.logins()->rows()[0].usage, 0.42);
    EXPECT_EQ(m.logins()->rows()[0].usageText, "42%");
    now = 2'000;
    m.refresh();
    EXPECT_DOUBLE_EQ(m.logins()->rows()[0].usage, 0.0);
    EXPECT_EQ(m.logins()->rows()[0].usageText, "0%");
    // Without the host every request fails at once with its words.
    m.logIn("");
    ASSERT_TRUE(spinUntil([&] { return !m.busy(); }));
    EXPECT_EQ(m.error(), "The connection closed.");
}

} // namespace
} // namespace mgdesktop::testing
