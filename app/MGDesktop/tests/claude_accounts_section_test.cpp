// The Claude accounts section and the account picker, on the sandboxed daemon with a small script
// in place of the `claude` program: "auth login" records a login in the folder it runs for,
// "auth status" reports it.
#include <filesystem>
#include <fstream>

#include <QSignalSpy>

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
