// The providers list and its editor: the editor's rules on an offline host, and a custom agent
// added through the settings window on the sandboxed daemon.
#include <filesystem>
#include <fstream>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include "MGUI/Settings/ProvidersView.hpp"
#include "agent_support.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::EnvironmentListModel;
using mgui::ProviderEditorModel;

// The order of the members matters: `providers` is built from `*host`, and members are initialised
// in declaration order and destroyed in reverse, so the model goes before the host it refers to.
struct OfflineHost {
    std::unique_ptr<mgkit::HostModel> host = offlineHost();
    mgkit::ProvidersModel providers{*host};
};

// Gives the names in the order the editor's model holds them, so a comparison with a list checks
// the sorting as well as the content.
QStringList keys(ProviderEditorModel& e) {
    QStringList out;
    for (const auto& x : e.environment()->entries()) out << x.key;
    return out;
}

TEST(ProviderEditor, OpensWithTheProvidersValuesAndSortsItsVariablesByCodePoint) {
    OfflineHost h;
    mgkit::ProviderConfig c{"codex", "Codex", false, std::string("/opt/codex"), std::vector<std::string>{}, {{"b", "1"}, {"A", "2"}, {"a", "3"}}};
    ProviderEditorModel e(h.providers, c, false, false);
    // The code points are 65 for "A", 97 for "a" and 98 for "b", so the capital comes first and
    // the two cases stay apart.
    EXPECT_EQ(keys(e), (QStringList{"A", "a", "b"}));
    EXPECT_EQ(e.title(), "Codex");
    EXPECT_EQ(e.property("command").toString(), "/opt/codex");
    EXPECT_TRUE(e.property("overridesArguments").toBool()); // an empty list is an override
    EXPECT_EQ(e.property("arguments").toString(), "");
    EXPECT_EQ(e.commandHeader(), "Command on Bee");
    // Without a name the title falls back to a fixed text. The arguments are nullopt here, not the
    // empty list above, and that difference alone turns the override off.
    ProviderEditorModel custom(h.providers, mgkit::ProviderConfig{"", "", true, std::nullopt, std::nullopt, {}}, true, false);
    EXPECT_EQ(custom.title(), "Custom ACP Agent");
    EXPECT_FALSE(custom.property("overridesArguments").toBool());
}

TEST(ProviderEditor, BuildsTheConfigurationItSends) {
    struct Case {
        const char* what;
        std::vector<EnvironmentListModel::Entry> env;
        QString command;
        bool overrides;
        QString arguments;
        std::optional<mgkit::ProviderConfig> expected; // none: refused
    };
    // Fixes the id, the name and the custom flag to those the editor is opened with, so a row's
    // expectation differs only in the three parts under test.
    auto config = [](std::optional<std::string> command, std::optional<std::vector<std::string>> args,
                     std::map<std::string, std::string> env) {
        return mgkit::ProviderConfig{"x", "X", true, std::move(command), std::move(args), std::move(env)};
    };
    // The rows pin where trimming applies. "K" and " K\t" both trim to "K" and are refused as
    // duplicates, while "k" and "K" stay two names. Values and argument lines are not trimmed:
    // "--acp\n\nrun  this" gives two arguments, the second with both its spaces, since only line
    // breaks separate arguments.
    const Case cases[] = {
        {"a key of spaces", {{"  ", "v"}}, "", false, "", std::nullopt},
        {"keys equal once trimmed", {{"K", "1"}, {" K\t", "2"}}, "", false, "", std::nullopt},
        {"keys that differ in case", {{"k", "1"}, {"K", "2"}}, "", false, "", config({}, {}, {{"k", "1"}, {"K", "2"}})},
        {"a key trimmed, its value kept", {{"  API_KEY ", "  secret "}}, "", false, "", config({}, {}, {{"API_KEY", "  secret "}})},
        {"a command of blanks is none", {}, " \n\t ", false, "", config({}, {}, {})},
        {"a command trimmed", {}, "  /bin/agent\n", false, "", config("/bin/agent", {}, {})},
        {"an empty override", {}, "", true, "", config({}, std::vector<std::string>{}, {})},
        {"hidden lines not sent", {}, "", false, "--a\n--b", config({}, {}, {})},
        {"lines as typed, empty ones dropped", {}, "", true, "--acp\n\nrun  this", config({}, std::vector<std::string>{"--acp", "run  this"}, {})},
    };
    OfflineHost h;
    for (const auto& c : cases) {
        // A fresh editor for each row, so that nothing typed for one row is carried into the next.
        ProviderEditorModel e(h.providers, config({}, {}, {}), false, false);
        // The entries go in as a list, because a map could not hold the repeated names that
        // `build()` has to refuse.
        e.environment()->setEntries(c.env);
        e.setProperty("command", c.command);
        e.setProperty("overridesArguments", c.overrides);
        e.setProperty("arguments", c.arguments);
        const auto built = e.build();
        // A refusal has to give both no configuration and the message. The `continue` keeps the
        // row from reaching the comparison below, which dereferences `expected`.
        if (!c.expected) {
            EXPECT_FALSE(built.config) << c.what;
            EXPECT_EQ(built.error, "Each environment variable needs a unique name.") << c.what;
            continue;
        }
        ASSERT_TRUE(built.config) << c.what;
        EXPECT_EQ(*built.config, *c.expected) << c.what;
    }
}

TEST(ProviderEditor, EachSaveStartsWithoutTheLastMessage) {
    OfflineHost h;
    ProviderEditorModel e(h.providers, mgkit::ProviderConfig{"x", "X", true, std::nullopt, std::nullopt, {}}, false, false);
    // The new row has an empty name, so the first save fails the editor's own check and its
    // message is set.
    e.environment()->add();
    e.save();
    EXPECT_EQ(e.error(), "Each environment variable needs a unique name.");
    // With a name the same row passes the check, so the second save gets as far as the host, which
    // is offline and answers with an error of its own.
    e.environment()->setKey(0, "KEY");
    e.save();
    // The host's answer is shown, not the message of the earlier check.
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "The connection closed.");
}

TEST_F(ViewFixture, ACustomAgentAddedInTheSettingsShowsInTheListAndStartsAChat) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    auto* manage = awaitItem("manage-providers");
    ASSERT_NE(manage, nullptr);
    EXPECT_TRUE(manage->property("visible").toBool());
    click(manage);
    auto* list = qobject_cast<mgui::ProvidersListModel*>(awaitItem("providers-list-model"));
    ASSERT_NE(list, nullptr);
    // The count taken below is the baseline for the added row, so the list must have finished
    // loading first; a count taken too early would make `before + 1` wrong.
    ASSERT_TRUE(spinUntil([&] { return !list->busy() && list->rows()->rowCount() > 0; }));
    EXPECT_EQ(list->error(), "");
    const int before = list->rows()->rowCount();

    // A query matching the id alone still finds the provider; one space finds every one.
    list->setQuery("CLAUDE");
    EXPECT_GE(list->rows()->rowCount(), 1);
    list->setQuery(" ");
    EXPECT_EQ(list->rows()->rowCount(), before);
    // The filter is cleared because later steps count the rows and look for the new id among them,
    // and a query left in place could hide it.
    list->setQuery("");

    click(find("add-custom-provider"));
    auto* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->creating());
    EXPECT_TRUE(spinUntil([&] { return find("provider-id") != nullptr; }, 5s));
    const auto script = std::filesystem::path(box_.path().toStdString()) / "agent.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // an agent can read it.
    std::ofstream(script) << "[]";
    editor->setProperty("id", "scripted");
    editor->setProperty("name", "Scripted");
    editor->setProperty("command", QString::fromStdString(mgkit::testing::node()));
    // Without the override the argument lines would not be sent. With it, each line is one
    // argument: first the agent's script, then the JSON file made above.
    editor->setProperty("overridesArguments", true);
    editor->setProperty("arguments", QString::fromStdString(mgkit::testing::agentScript().string() + "\n" + script.string()));
    editor->environment()->add();
    editor->environment()->setKey(0, "SCRIPTED_TOKEN");
    editor->environment()->setValue(0, "very-secret");
    click(find("save-provider"));
    // The editor goes away once the save succeeds. Its error is read only when the wait fails, and
    // then the editor is still there.
    ASSERT_TRUE(spinUntil([&] { return list->editor() == nullptr; })) << editor->error().toStdString();

    // The list shows it in place, without the value of its variable.
    ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == before + 1; }));
    QStringList ids;
    for (int i = 0; i < list->rows()->rowCount(); ++i) ids << list->rows()->get(i)["id"].toString();
    EXPECT_TRUE(ids.contains("scripted")) << ids.join(", ").toStdString();
    // Each row is turned into JSON as a whole, so the value would be found under whatever key it
    // appeared.
    for (int i = 0; i < list->rows()->rowCount(); ++i)
        EXPECT_FALSE(QJsonDocument::fromVariant(list->rows()->get(i)).toJson().contains("very-secret"));
    // The value is kept out of the rows only: the configuration behind them still has it.
    const auto stored = std::find_if(list->providers()->providers().begin(), list->providers()->providers().end(),
                                     [](const auto& p) { return p.config.id == "scripted"; });
    ASSERT_NE(stored, list->providers()->providers().end());
    EXPECT_EQ(stored->config.env.at("SCRIPTED_TOKEN"), "very-secret");

    // New Chat offers it, and a chat starts on it.
    ASSERT_TRUE(spinUntil([&] {
        // The agents are held in a local, so that `begin()` and `end()` belong to the same
        // container.
        auto a = local->agents();
        return std::any_of(a.begin(), a.end(), [](const auto& x) { return x.id == "scripted"; });
    }));
    auto chat = await(local->createSession(std::nullopt, "scripted", std::nullopt));
    EXPECT_EQ(chat.agentId, "scripted");
    EXPECT_TRUE(spinUntil([&] { return find("providers-in-new-chat")->property("text").toString().contains("Scripted"); }, 5s));

    // Reopened, it can be reset, which is not offered for a new agent.
    list->configure("scripted");
    ASSERT_NE(list->editor(), nullptr);
    EXPECT_FALSE(list->editor()->creating());
    EXPECT_EQ(list->editor()->title(), "Scripted");
    // The variable's name comes back from the saved configuration, since this editor was opened
    // anew.
    EXPECT_EQ(keys(*list->editor()), QStringList{"SCRIPTED_TOKEN"});
    list->closeEditor();
    click(find("providers-done"));
}

} // namespace
} // namespace mgdesktop::testing
