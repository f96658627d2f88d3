// The project emoji picker against the real daemon, with a script in place of the Claude program.
#include "fixture.hpp"
#include "../acp/agent.hpp"
#include "../workspaces/slow_program.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/project.hpp"
#include "mgd/project_emojis/keywords.hpp"

namespace mgd::projects_testing {
namespace {

namespace json = mg_proto::json;

// Answers by the project name in the prompt (the last argument), and keeps its arguments.
fs::path picker_script(const fs::path& dir) {
    auto path = dir / "pick-emoji";
    std::ofstream(path) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args").string() << "\"\n"
                           "case \"$(eval echo \\${$#})\" in\n"
                           "  *alpha*) printf '\\360\\237\\232\\200\\n' ;;\n"   // 🚀
                           "  *beta-game*) printf '  NONE \\n' ;;\n"
                           "  *gamma-web*) printf '\\360\\237\\216\\256 game\\n' ;;\n"
                           "  *) echo 'no account' >&2; exit 3 ;;\n"
                           "esac\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

class Emojis : public ::testing::Test {
protected:
    dom::Project add(const std::string& name) {
        fs::create_directories(dir / name);
        return json::from_value<dom::Project>(
            client.call(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir / name).string()})));
    }
    // The project's first change that the picker made.
    dom::Project picked(const std::string& id) {
        for (;;) {
            auto e = client.next_event();
            if (e.name() != "projectChanged")
                continue;
            auto p = json::from_value<dom::Project>(e.data());
            if (p.id == id && p.emojiSource != dom::EmojiSource::Pending)
                return p;
        }
    }
    dom::Project stored(const std::string& id) {
        for (auto& p : json::from_value<std::vector<dom::Project>>(client.call(Request::make<K::ProjectsList>())))
            if (p.id == id)
                return p;
        throw std::runtime_error("no project " + id);
    }

    TempDir dir;
    fs::path script = picker_script(dir.path());
    Host host{{"--emoji-cli", script.string()}};
    Client client{host, host.token()};
};

TEST_F(Emojis, TheProgramsAnswerNoneOrTheKeywordsOldestFirst) {
    struct Case {
        std::string name;
        std::optional<std::string> emoji;
    };
    const std::vector<Case> cases{
        {"alpha", "🚀"},                // one emoji from the program
        {"beta-game", std::nullopt},     // "none": the keywords are not asked
        {"gamma-web", "🌐"},             // an emoji and a word: the keywords
        {"my-game-server", "🎮"},        // the program fails: the keywords, first row first
        {"ServerApi", std::nullopt},     // ... which may find nothing
    };
    std::vector<dom::Project> added;
    for (const auto& c : cases)
        added.push_back(add(c.name));
    std::vector<std::string> order;
    std::map<std::string, dom::Project> seen;
    while (seen.size() < cases.size()) {
        auto e = client.next_event();
        if (e.name() != "projectChanged")
            continue;
        auto p = json::from_value<dom::Project>(e.data());
        if (p.emojiSource == dom::EmojiSource::Host && !seen.contains(p.id)) {
            seen[p.id] = p;
            order.push_back(p.name);
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(order[i], cases[i].name);
        EXPECT_EQ(seen[added[i].id].emoji, cases[i].emoji) << cases[i].name;
        EXPECT_EQ(stored(added[i].id).emoji, cases[i].emoji) << cases[i].name;
    }

    std::ifstream in(dir / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{
                        "-p", "--model", "haiku", "--tools", "", "--no-session-persistence", "--strict-mcp-config",
                        "--setting-sources", "user",
                        "A software project's folder is named \"ServerApi\". Reply with exactly one emoji that clearly "
                        "fits this name, or with the word none if nothing clearly fits. Reply with nothing else."}));
}

TEST_F(Emojis, WithoutTheHostSettingOnlyQueuedProjectsArePickedAndTheUsersChoiceStays) {
    dom::HostSettings settings;
    settings.pickProjectEmojis = false;
    client.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    auto older = add("alpha");
    auto queued = add("gamma-web");
    auto mine = add("my-game-server");
    client.call(Request::make<K::ProjectSetEmoji>(req::ProjectSetEmoji{mine.id, "🦎"}));
    client.call(Request::make<K::ProjectAutoEmoji>(req::ProjectRef{queued.id}));
    // Oldest first, were the setting ignored, the older project would go first.
    EXPECT_EQ(picked(queued.id).emoji, "🌐");
    EXPECT_EQ(stored(older.id).emojiSource, dom::EmojiSource::Pending);
    EXPECT_EQ(stored(mine.id).emoji, "🦎");
    EXPECT_EQ(stored(mine.id).emojiSource, dom::EmojiSource::User);
}

// A project that waits while the host does not pick gets its emoji as soon as the setting is
// turned on, with no other project added to wake the picker.
TEST_F(Emojis, TurningTheSettingOnPicksForProjectsAlreadyWaiting) {
    dom::HostSettings settings;
    settings.pickProjectEmojis = false;
    client.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    auto waiting = add("alpha");
    // Time for the picker to look at the new project and go back to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(stored(waiting.id).emojiSource, dom::EmojiSource::Pending);
    EXPECT_FALSE(fs::exists(dir / "args")) << "the program ran while picking was off";

    settings.pickProjectEmojis = true;
    client.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    EXPECT_EQ(picked(waiting.id).emoji, "🚀");
    EXPECT_EQ(stored(waiting.id).emojiSource, dom::EmojiSource::Host);
}

// A request that comes while the project's pick runs asks about the project as it is then: the
// pick that began before it stores nothing, and the project is picked again. The program reads
// its answer as it starts, then waits on the gate; each run notes its pids once.
TEST(EmojiRequests, ARequestDuringAPickIsAnsweredByANewPick) {
    TempDir dir;
    const fs::path slow = dir.path() / "slow";
    const auto hold = workspaces_testing::slow_program(slow, "hold", "");
    const fs::path answer = dir.path() / "answer";
    const fs::path program = dir.path() / "pick-emoji";
    std::ofstream(program) << "#!/bin/sh\nanswer=$(cat " << workspaces_testing::quote(answer.string()) << ")\n"
                           << workspaces_testing::quote(hold.string()) << "\nprintf '%s\\n' \"$answer\"\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(answer) << "\xf0\x9f\x9a\x80\n"; // 🚀
    const auto runs = [&] { return workspaces_testing::pids_in(slow / "pids").size() / 2; };
    const auto let_one_on = [&] { std::ofstream(slow / "gate") << "\n"; };

    // Written before the project comes, so its first pick is the one the request meets.
    Host host{{"--emoji-cli", program.string()}};
    Client client{host, host.token()};
    fs::create_directories(dir.path() / "qzx");
    const auto project =
        json::from_value<dom::Project>(client.call(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir.path() / "qzx").string()})));
    ASSERT_TRUE(testing::eventually([&] { return runs() == 1; }, std::chrono::seconds(30))) << "the first pick never ran";

    std::ofstream(answer) << "\xf0\x9f\xa6\x8e\n"; // 🦎
    client.call(Request::make<K::ProjectAutoEmoji>(req::ProjectRef{project.id}));
    let_one_on();
    ASSERT_TRUE(testing::eventually([&] { return runs() == 2; }, std::chrono::seconds(30)))
        << "the project was not picked again\n" << host.process().err();
    let_one_on();
    for (;;) {
        auto e = client.next_event();
        if (e.name() != "projectChanged")
            continue;
        auto p = json::from_value<dom::Project>(e.data());
        if (p.id != project.id || p.emojiSource == dom::EmojiSource::Pending)
            continue;
        EXPECT_EQ(p.emoji, "🦎") << "the pick that began before the request was stored";
        break;
    }
    // The stale answer stays out of the store too, and nothing asks a third time.
    const auto listed = json::from_value<std::vector<dom::Project>>(client.call(Request::make<K::ProjectsList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].emoji, "🦎");
    EXPECT_EQ(listed[0].emojiSource, dom::EmojiSource::Host);
    EXPECT_EQ(runs(), 2u);
}

TEST(KeywordEmoji, PiecesOfTheNameMatchWholeKeywords) {
    struct Case {
        const char* name;
        std::optional<std::string> emoji;
    };
    const Case cases[] = {
        {"my-game-server", "🎮"}, {"iOS_App", "📱"},       {"ServerApi", std::nullopt}, {"API", "🖥️"},
        {"rust.lang", "🦀"},      {"Kotlin app", "🤖"},    {"team-wiki", "📝"},         {"", std::nullopt},
        {"gamer", std::nullopt},  {"café·web", "🌐"},      {"webé", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(project_emojis::keyword_emoji(c.name), c.emoji) << c.name;
}

} // namespace
} // namespace mgd::projects_testing
