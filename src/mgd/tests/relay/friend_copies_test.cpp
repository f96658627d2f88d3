// The friends pieces that need no relay, on a real store in a temporary folder: copies of chats on
// friends' hosts are touched only by their own host's events; what a friend's host hears; slugs of
// branch names; mentions and their text for agents.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/asio/io_context.hpp>

#include "mg_client/event.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/friends/state.hpp"
#include "mgd/app/app.hpp"
#include "mgd/friends/links.hpp"
#include "mgd/friends/mentions.hpp"
#include "mgd/friends/peer.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::relay_testing {
namespace {

namespace fr = mg_proto::friends;
namespace dom = mg_proto::domain;
namespace evs = mg_proto::messages::events;
namespace links = mgd::friends::links;
using store::Table;

// Holds one real app on a store in a temporary folder and a feed subscribed before a test body
// runs, so events the test causes can be read back. The members are built in the order they are
// declared, not in the order the constructor names them: the folder must exist before the app
// opens it. The feed is assigned in the constructor's body because io is declared after app.
class Copies : public ::testing::Test {
protected:
    Copies() : app(app::App::open_at(core::paths::Paths{dir / "data"}, core::RunArgs{})) { feed = app->events.subscribe(io.get_executor()); }

    // Saves a chat as bob's host would have shared it, with the session marked as working, and
    // returns the same value. The session's own id is the chat id, which is how the tests look the
    // copy up again.
    fr::FriendChat copy(std::string host, std::string chat_id) {
        auto s = dom::new_session(chat_id, "claude", std::nullopt, std::nullopt, 1);
        s.activity = dom::AgentActivity::Working;
        fr::FriendChat c{s, "bob", std::move(host), "Bee", "p1", "web"};
        links::save(*app, c);
        return c;
    }
    // Drains the feed without waiting. The first result that is not an event ends the loop, so a
    // second call returns just the names that arrived since the first.
    std::vector<std::string> emitted() {
        std::vector<std::string> out;
        for (;;) {
            auto r = feed.try_next();
            auto* ev = std::get_if<core::events::EventPtr>(&r);
            if (!ev) return out;
            out.push_back((*ev)->name);
        }
    }

    // Declared first so that it is destroyed last, after the app that has its store in it.
    testing::TempDir dir;
    std::shared_ptr<app::App> app;
    boost::asio::io_context io;
    core::events::Subscription feed;
};

TEST_F(Copies, AHostsEventsTouchOnlyItsOwnCopies) {
    copy("aaaaaaaaaaaaaaaa", "c1");
    // Throws away whatever the save put on the feed, so the check further down sees the effect of
    // the other host's events alone.
    emitted();
    // Carol's host names bob's chat on alice's host: nothing changes, nothing goes out.
    auto forged = dom::new_session("c1", "claude", std::nullopt, std::nullopt, 2);
    // Differs from the default title, so an overwrite of the copy would show in the title check
    // below.
    forged.title = "forged";
    const std::string other = "cccccccccccccccc";
    links::apply_event(*app, other, mg_client::Event{evs::SessionChanged{forged}});
    links::apply_event(*app, other, mg_client::Event{evs::SessionRemoved{"c1"}});
    dom::JournalItem item;
    item.sessionId = "c1";
    links::apply_event(*app, other, mg_client::Event{evs::JournalAppended{item}});
    // Covers all three events at once: a change, a removal and a journal item, each naming an
    // existing chat but coming from the wrong host id.
    EXPECT_TRUE(emitted().empty());
    auto kept = links::chat(*app, "c1");
    EXPECT_EQ(kept.session.title, dom::new_chat_title);
    EXPECT_EQ(kept.hostId, "aaaaaaaaaaaaaaaa");

    // The chat's own host does all three.
    links::apply_event(*app, "aaaaaaaaaaaaaaaa", mg_client::Event{evs::SessionChanged{forged}});
    links::apply_event(*app, "aaaaaaaaaaaaaaaa", mg_client::Event{evs::JournalAppended{item}});
    // The removal goes last because the other two need the copy to still be there. The expected
    // names below follow this order of calls.
    links::apply_event(*app, "aaaaaaaaaaaaaaaa", mg_client::Event{evs::SessionRemoved{"c1"}});
    EXPECT_EQ(emitted(), (std::vector<std::string>{"friendChatChanged", "friendJournalAppended", "friendChatRemoved"}));
    EXPECT_TRUE(app->store.all<fr::FriendChat>(Table::FriendChats).empty());
}

// Two sessions are stored, one that came from bob and one with no friend origin, and each event is
// then offered to a handle to see whether it may go out.
TEST_F(Copies, AFriendsHostHearsOfItsOwnChatsOnly) {
    auto chat = dom::new_session("mine", "claude", std::nullopt, std::nullopt, 1);
    // This origin ties the session to bob. The session stored next has none, so it belongs to no
    // friend.
    chat.friend_ = fr::FriendOrigin{"bob", fr::AccessLevel::Read, {}};
    app->store.put(Table::Sessions, chat.id, chat);
    auto users = dom::new_session("users", "claude", std::nullopt, std::nullopt, 1);
    app->store.put(Table::Sessions, users.id, users);

    auto posted = [](std::string name, mg_proto::json::Value data) {
        return core::events::Posted(core::events::Event{std::move(name), std::move(data)});
    };
    // Builds a journal event with just the session id and the body set, as the checks below vary
    // nothing else.
    auto journal = [&](std::string chat_id, dom::JournalBody body) {
        dom::JournalItem item;
        item.sessionId = std::move(chat_id);
        item.body = std::move(body);
        return posted("journalAppended", mg_proto::json::to_value(item));
    };
    // Reduces the answer to whether the event goes out at all; what the friend's host would be
    // sent is not compared here.
    auto event_for = [&](const std::string& handle, const core::events::Posted& e) {
        return friends::peer::event_for(*app, handle, e).has_value();
    };
    EXPECT_TRUE(event_for("bob", posted("sessionChanged", mg_proto::json::to_value(chat))));
    EXPECT_FALSE(event_for("carol", posted("sessionChanged", mg_proto::json::to_value(chat))));
    EXPECT_FALSE(event_for("bob", posted("sessionChanged", mg_proto::json::to_value(users))));
    // A removal goes out even to a handle that does not own the chat, unlike a change. Its data
    // holds nothing but the session id.
    EXPECT_TRUE(event_for("carol", posted("sessionRemoved", mg_proto::json::Value::object({{"sessionId", mg_proto::json::Value("users")}}))));
    EXPECT_TRUE(event_for("bob", journal("mine", dom::journal::FriendPromptDeclined{})));
    // Owning the chat is not enough, as the kind of journal body counts too: a permission entry
    // stays here, while a declined prompt in the same chat goes out.
    EXPECT_FALSE(event_for("bob", journal("mine", dom::journal::Permission{})));
    EXPECT_FALSE(event_for("bob", journal("users", dom::journal::FriendPromptDeclined{})));
    EXPECT_FALSE(event_for("bob", posted("projectChanged", mg_proto::json::Value{})));
}

// Letters are lower-cased, and each run of other characters becomes one dash, with none left at
// the ends. The underscore splits words as well: "Fix the login_form layout, please now!" gives
// fix, the, login, form and layout, which makes five, so "please now" is dropped. Non-ASCII
// letters separate too, hence "n-code-w-rds". Text with no usable word falls back to "chat".
TEST(FriendBranches, SlugsTakeFiveAsciiWords) {
    struct Case {
        std::string text, slug;
    };
    for (const auto& c : std::vector<Case>{{"Fix the login page!", "fix-the-login-page"},
                                           {"Fix the login_form layout, please now!", "fix-the-login-form-layout"},
                                           {"!!! ... ???", "chat"},
                                           {"ünïcode wörds", "n-code-w-rds"},
                                           {"a b c d e f g h i j", "a-b-c-d-e"},
                                           {"../../etc; rm -rf /", "etc-rm-rf"}})
        EXPECT_EQ(friends::peer::slug(c.text), c.slug) << c.text;
}

// An @ right after a letter does not start a mention, so the mail address yields nothing, while an
// opening bracket before it is fine. Digits and underscores belong to the handle and punctuation
// ends it.
TEST(FriendMentions, FoundAfterAWordBoundaryAndLowerCased) {
    using friends::mentions::mentions;
    EXPECT_EQ(mentions("Ask @Alice and @bob_2!"), (std::vector<std::string>{"alice", "bob_2"}));
    EXPECT_EQ(mentions("mail me@example.com or (@carol)"), (std::vector<std::string>{"carol"}));
    EXPECT_TRUE(mentions("@ alone @").empty());
    // Repeats are kept, one entry for each mention in the text, so a caller that wants distinct
    // handles has to reduce them itself.
    EXPECT_EQ(mentions("@bob @BOB @bob."), (std::vector<std::string>{"bob", "bob", "bob"}));
}

// Names chosen on another host end up in text an agent reads, so a line break or backtick in one
// could start a new list item or close the code quotes. The second project tries both, plus a
// terminal escape.
TEST(FriendMentions, NamesFromAFriendsHostAreCleanedInTheAgentsText) {
    std::vector<fr::FriendProject> projects{
        {"h1", "Studio", "p1", "web", fr::AccessLevel::Read},
        {"h2", "Lap\ntop`$(x)`", "p2", "api`\n- fake line\x1b[2J", fr::AccessLevel::ReadWrite}};
    auto text = friends::mentions::text("bob", projects);
    EXPECT_NE(text.find("\n- `web` on Studio (read only)\n"), std::string::npos) << text;
    // Line breaks, backticks and the escape character are removed, but the printable rest stays:
    // "[2J" survives without its escape, and so does "$(x)".
    EXPECT_NE(text.find("\n- `api- fake line[2J` on Laptop$(x) (read and write)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("`mg friend ask bob --project <project>"), std::string::npos) << text;
    // Four lines: the heading, two projects, the advice; nothing a name brought in.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    // Long names are cut to 80 bytes.
    EXPECT_EQ(friends::mentions::clean_name(std::string(200, 'x')).size(), 80u);
    EXPECT_EQ(friends::mentions::text("bob", {}),
              "[mossy.gecko] @bob is the user's mossy.gecko friend, but none of their online hosts shares a project with "
              "the user.");
}

} // namespace
} // namespace mgd::relay_testing
