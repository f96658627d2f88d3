// Agent panels over the real daemon: versioned edits, the body checks, concurrent patches, the
// user's actions and their events reaching the owning chat's agent.
#include "../acp/agent.hpp"
#include "requests.hpp"

#include <future>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/panel/panel.hpp"

namespace mgd::panels_testing {
namespace {

namespace evs = mg_proto::messages::events;

// Every test gets a fresh daemon, one client connected to it and an agent that follows a JSON
// script. Tests call chat() first, which starts the conversation, then create panels for it, edit
// them or act as the user, and compare the returned panels and error texts word for word. What
// reached the agent is read back from the agent's own record through prompt_texts().
class Panels : public ::testing::Test {
protected:
    // Registers the scripted agent as a provider and opens a chat with it. The agent must exist
    // before the provider is set, because its arguments go into the provider's configuration. A
    // second call in one test would replace agent_, and prompt_texts() would then read the new
    // agent's record.
    dom::AgentSession chat(const std::string& script = R"({"turns":[]})") {
        agent_ = std::make_unique<testing::ScriptedAgent>(scripts, json::parse(script), "scripted");
        dom::ProviderConfig config{"scripted", "Scripted", true, testing::node_binary(), agent_->args(), {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    }
    // The body is spliced in as raw JSON. The title holds escaped quotes, so the daemon stores
    // Plan "A" and the tests can see whether quotes survive on the way to the agent. With owned
    // false the ownerSessionId key is left out altogether, while the scope still names the chat.
    pnl::AgentPanel create(const std::string& chat_id, const std::string& body, bool owned = true) {
        std::string panel = R"({"scope":{"kind":"chat","sessionId":)" + q(chat_id) + R"(},"title":"Plan \"A\"","purpose":"p",)" +
                            (owned ? R"("ownerSessionId":)" + q(chat_id) + "," : std::string()) + R"("body":)" + body + "}";
        return json::from_value<pnl::AgentPanel>(client.call(make<K::PanelCreate>(R"({"panel":)" + panel + "}")));
    }
    std::string create_failure(const std::string& chat_id, const std::string& body) {
        return client.failure(make<K::PanelCreate>(R"({"panel":{"scope":{"kind":"chat","sessionId":)" + q(chat_id) +
                                                   R"(},"title":"t","purpose":"p","body":)" + body + "}}"));
    }
    // Without a version the request carries null, and the patch applies to whatever version the
    // panel is at.
    pnl::AgentPanel patch(const std::string& id, std::optional<std::uint64_t> version, const std::string& ops) {
        return json::from_value<pnl::AgentPanel>(client.call(make<K::PanelPatch>(patch_params(id, version, ops))));
    }
    // Kept apart from patch() so that calls expected to fail, and calls from other threads, send
    // the same JSON. The ops text must be a whole JSON array.
    static std::string patch_params(const std::string& id, std::optional<std::uint64_t> version, const std::string& ops) {
        return R"({"panelId":)" + q(id) + R"(,"expectedVersion":)" + (version ? std::to_string(*version) : "null") +
               R"(,"ops":)" + ops + "}";
    }
    // The value is raw JSON, so a string has to bring its own quotes: "\"s\"" picks s, while
    // "true" is a boolean.
    pnl::AgentPanel act(const std::string& id, const std::string& node_id, const std::string& value) {
        return json::from_value<pnl::AgentPanel>(client.call(
            make<K::PanelAct>(R"({"panelId":)" + q(id) + R"(,"nodeId":)" + q(node_id) + R"(,"value":)" + value + "}")));
    }
    // The texts of every prompt the agent was sent, in order.
    std::vector<std::string> prompt_texts() {
        // Counts text blocks, not prompts: one prompt with three blocks gives three entries.
        // Blocks without text and the context block that starts with the tag below are left out,
        // so tests can index what remains directly.
        std::vector<std::string> out;
        for (auto& e : agent_->events("session/prompt"))
            for (auto& block : e.find("params")->find("prompt")->as_array())
                if (auto* t = block.find("text"); t && !t->as_string().starts_with("<mossygecko-context>"))
                    out.push_back(t->as_string());
        return out;
    }

    // The order of these members matters. The client is built from the host, and destruction runs
    // backwards: the agent goes first, the folder that holds its script last.
    testing::TempDir scripts;
    Host host;
    Client client{host, host.token()};
    std::unique_ptr<testing::ScriptedAgent> agent_;
};

// Tests insert under root, a container, while h is a leaf that cannot take children.
const std::string column_body = R"({"type":"column","id":"root","children":[{"type":"heading","id":"h","text":"Hi"}]})";

// Follows one panel from version 1 to 3, then checks that refused edits leave it exactly there.
TEST_F(Panels, EditsRaiseTheVersionAndAStaleVersionIsRefused) {
    auto c = chat();
    auto p = create(c.id, column_body);
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.createdAt, p.updatedAt);
    auto changed = client.events_until("panelChanged"); // the creation's event
    (void)changed;

    // Version 1 is what the panel is at, so the insert goes through and gives version 2.
    p = patch(p.id, 1, R"([{"op":"insert","parentId":"root","node":{"type":"text","id":"t","markdown":"x"}}])");
    EXPECT_EQ(p.version, 2u);
    // No version is named, so nothing is compared. The set finds its target by the node's own id
    // and replaces the text x with y.
    p = patch(p.id, std::nullopt, R"([{"op":"set","node":{"type":"text","id":"t","markdown":"y"}}])");
    EXPECT_EQ(p.version, 3u);
    // The list of operations is empty, so the refusal can only come from the version: a stale one
    // fails even when there is nothing to apply.
    EXPECT_EQ(client.failure(make<K::PanelPatch>(patch_params(p.id, 2, "[]"))),
              "panel " + p.id + " is at version 3, not 2; get it again and reapply the change");
    EXPECT_EQ(client.failure(make<K::PanelUpdate>(R"({"panelId":)" + q(p.id) + R"(,"expectedVersion":1,"update":{"title":"n"}})")),
              "panel " + p.id + " is at version 3, not 1; get it again and reapply the change");

    // A failing second operation leaves the panel as it was.
    EXPECT_EQ(client.failure(make<K::PanelPatch>(patch_params(
                  p.id, std::nullopt, R"([{"op":"remove","id":"t"},{"op":"remove","id":"nope"}])"))),
              "no node or list item \"nope\"");
    // The first remove was valid by itself. Comparing the whole panel with the copy from version 3
    // shows that it was undone, or never stored, along with the failing one.
    auto listed = json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], p);

    struct Bad {
        std::string ops, message;
    };
    // All of these go without a version, so each refusal comes from the operation itself. The root
    // holds h and t at this point: index 3 is past its two children, and the node with the
    // repeated id would become the third child, hence body.children[2] in the message.
    for (const auto& bad : std::vector<Bad>{
             {R"([{"op":"insert","parentId":"h","node":{"type":"divider"}}])", "\"h\" is not a column, row or section"},
             {R"([{"op":"insert","parentId":"root","index":3,"node":{"type":"divider"}}])",
              "index 3 is past the end of \"root\""},
             {R"([{"op":"set","node":{"type":"divider"}}])", "set needs a node with an id"},
             {R"([{"op":"insertItem","listId":"root","item":{"id":"i","text":"x"}}])", "no list \"root\""},
             {R"([{"op":"insert","parentId":"root","node":{"type":"text","id":"h","markdown":"x"}}])",
              "body.children[2]: the id \"h\" is used twice"},
         })
        EXPECT_EQ(client.failure(make<K::PanelPatch>(patch_params(p.id, std::nullopt, bad.ops))), bad.message) << bad.ops;
}

// Each refusal has to name the place in the body where the problem lies, and none may leave a
// panel behind.
TEST_F(Panels, BodiesPastTheLimitsAndBrokenBodiesAreRefused) {
    auto c = chat();
    // The letters alone fill the limit of 262144 bytes, so any JSON around them passes it.
    std::string big(262144, 'x');
    std::string big_body = R"({"type":"text","markdown":")" + big + R"("})";
    std::string deep = R"({"type":"divider"})";
    // Wraps a divider in 40 columns, one inside the other. The text stays short, so it is the
    // depth that is refused and not the size.
    for (int i = 0; i < 40; ++i)
        deep = R"({"type":"column","children":[)" + deep + "]}";
    struct Bad {
        std::string body, message;
    };
    // The large body has 29 bytes around its letters as sent, but the message counts 39, which
    // makes 262183. The difference of 10 is the length of ,"id":null, a key the request left out.
    // In the picker case "V" is the option's title; a selection has to be a value, here "v".
    for (const auto& bad : std::vector<Bad>{
             // Measured as written, every optional key included.
             {big_body, "the panel body is " + std::to_string(big.size() + 39) + " bytes; at most 262144 fit"},
             {R"({"type":"table","columns":["a","b"],"rows":[["1","2"],["1","2","3"]]})",
              "body.rows[1]: 3 cells for 2 columns"},
             {R"({"type":"list","id":"l","items":[{"id":"i","text":"x","actions":[{"type":"text","markdown":"m"}]}]})",
              "body.items[0].actions[0]: item actions must be buttons"},
             {R"({"type":"column","children":[{"type":"image","attachmentId":"a1"}]})", "body.children[0]: no attachment a1"},
             {R"({"type":"web","id":"w","source":"page.html"})",
              "body: \"page.html\" is neither an http(s) URL nor an absolute or ~/ path"},
             {R"({"type":"picker","id":"p","label":"L","options":[{"value":"v","title":"V"}],"selected":"V"})",
              "body: selected \"V\" is not one of the options"},
         })
        EXPECT_EQ(create_failure(c.id, bad.body), bad.message);
    // Only the word is looked for, so the exact depth allowed is not fixed by this test.
    EXPECT_NE(create_failure(c.id, deep).find("nest"), std::string::npos) << create_failure(c.id, deep);
    // The scope is checked as well as the body: a workspace that does not exist cannot hold a
    // panel.
    EXPECT_EQ(client.failure(make<K::PanelCreate>(
                  R"({"panel":{"scope":{"kind":"workspace","workspaceId":"w0"},"title":"t","purpose":"p","body":{"type":"divider"}}})")),
              "no workspaces with id w0");
    EXPECT_TRUE(json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>())).empty());
}

// The bound is 1 << 20 = 1048576 bytes. One string has exactly that length and the other a single
// byte more, so a check that is off by one shows on either side.
TEST_F(Panels, TitlesAndPurposesPastTheirBoundAreRefused) {
    auto c = chat();
    const std::string most(1 << 20, 't'), over((1 << 20) + 1, 't');
    // Builds the request without sending it, so the same text serves the calls that must fail and
    // the one that must succeed.
    auto new_panel = [&](const std::string& title, const std::string& purpose) {
        return make<K::PanelCreate>(R"({"panel":{"scope":{"kind":"chat","sessionId":)" + q(c.id) + R"(},"title":)" +
                                    q(title) + R"(,"purpose":)" + q(purpose) + R"(,"body":{"type":"divider"}}})");
    };
    EXPECT_EQ(client.failure(new_panel(over, "p")), "a panel's title is at most 1048576 bytes, not 1048577");
    EXPECT_EQ(client.failure(new_panel("t", over)), "a panel's purpose is at most 1048576 bytes, not 1048577");
    EXPECT_TRUE(json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>())).empty());

    // A title of exactly 1048576 bytes is still accepted and comes back whole.
    auto p = json::from_value<pnl::AgentPanel>(client.call(new_panel(most, "p")));
    EXPECT_EQ(p.title.size(), most.size());
    // Updates are held to the same bounds as creation. The key is a parameter so that title and
    // purpose can each be sent alone.
    auto update = [&](const std::string& key) {
        return make<K::PanelUpdate>(R"({"panelId":)" + q(p.id) + R"(,"update":{)" + q(key) + ":" + q(over) + "}}");
    };
    EXPECT_EQ(client.failure(update("title")), "a panel's title is at most 1048576 bytes, not 1048577");
    EXPECT_EQ(client.failure(update("purpose")), "a panel's purpose is at most 1048576 bytes, not 1048577");
    // Version 1 and the old purpose show that neither refused update touched the stored panel.
    auto stored = json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>()));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].version, 1u);
    EXPECT_EQ(stored[0].purpose, "p");
}

// Two connections patch the same version at the same moment. One has to win and the other has to
// be told to read the panel again, otherwise an edit would be lost unnoticed.
TEST_F(Panels, TwoConcurrentPatchesOfOneVersionLetExactlyOneThrough) {
    auto c = chat();
    auto p = create(c.id, column_body);
    // A second connection, opened with the first client's key instead of a token, so that both
    // patches can be under way at once.
    Client other{host, std::nullopt, client.key()};
    for (int round = 0; round < 5; ++round) {
        auto version = p.version;
        // Gives an empty string when the patch went through and the error text when it was
        // refused. The launch policy is needed: a deferred task would only run inside get(), and
        // the two patches would then follow one another. The id, version and panel id are copied
        // into the task; only the client is held by reference.
        auto op = [&](Client& cl, const std::string& id) {
            return std::async(std::launch::async, [&cl, this, version, id, pid = p.id] {
                try {
                    cl.call(make<K::PanelPatch>(patch_params(
                        pid, version,
                        R"([{"op":"insert","parentId":"root","node":{"type":"text","id":)" + q(id) + R"(,"markdown":"x"}}])")));
                    return std::string();
                } catch (const mg_client::HostError& e) {
                    return std::string(e.what());
                }
            });
        };
        // The ids differ within a round and between rounds, for example a0 and b0, so a refusal
        // cannot come from an id used twice.
        auto a = op(client, "a" + std::to_string(round));
        auto b = op(other, "b" + std::to_string(round));
        // Both tasks are waited for before this thread uses client again, since one of them is
        // calling through it.
        auto ra = a.get(), rb = b.get();
        // True only if exactly one of the two is empty; two successes fail here just as two
        // refusals do.
        EXPECT_TRUE(ra.empty() != rb.empty()) << ra << " / " << rb;
        const std::string& refused = ra.empty() ? rb : ra;
        EXPECT_NE(refused.find("get it again and reapply the change"), std::string::npos) << refused;
        auto listed = json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>()));
        ASSERT_EQ(listed.size(), 1u);
        // One step up, not two: the refused patch did not count as a change.
        EXPECT_EQ(listed[0].version, version + 1);
        // The next round has to start from the current version, or both of its patches would be
        // stale.
        p = listed[0];
    }
    // The heading from the start plus one inserted text for each of the five rounds.
    EXPECT_EQ(std::get<pnl::PanelNode::Column>(p.body.value).children.size(), 6u);
}

// Covers the three ways an input can deliver: local stays with the panel, queue waits for the next
// prompt, and wake sends at once together with whatever is waiting.
TEST_F(Panels, ActionsBecomeEventsThatReachTheOwningChat) {
    auto c = chat(R"({"turns":[[{"stop":"end_turn"}],[{"stop":"end_turn"}]]})");
    auto p = create(c.id, R"({"type":"column","id":"root","children":[
        {"type":"button","id":"local","title":"Refresh","deliver":"local"},
        {"type":"toggle","id":"tg","label":"Dark","deliver":"queue"},
        {"type":"textField","id":"note","deliver":"queue"},
        {"type":"button","id":"go","title":"Go","deliver":"wake"},
        {"type":"heading","id":"h","text":"x"}]})");

    struct Bad {
        std::string node, value, message;
    };
    // The values are raw JSON, so "on" arrives as a string where a boolean is needed. The heading
    // h exists but takes no input, while nope does not exist at all, and the two get different
    // messages.
    for (const auto& bad : std::vector<Bad>{{"go", "false", "a button press has no value"},
                                            {"tg", "\"on\"", "a toggle takes true or false"},
                                            {"h", "null", "\"h\" is not an input"},
                                            {"nope", "null", "no input \"nope\""}})
        EXPECT_EQ(client.failure(make<K::PanelAct>(R"({"panelId":)" + q(p.id) + R"(,"nodeId":)" + q(bad.node) +
                                                   R"(,"value":)" + bad.value + "}")),
                  bad.message);

    // A local press still raises the version, but leaves nothing for the agent.
    auto after = act(p.id, "local", "null");
    EXPECT_EQ(after.version, p.version + 1);
    EXPECT_TRUE(after.pendingEvents.empty());

    // The chat is idle: queued events wait, one per control.
    act(p.id, "tg", "true");
    // The second toggle takes the place of the first. Only false is still waiting afterwards, so
    // the agent hears the final state and not each flip.
    act(p.id, "tg", "false");
    // A submitted text reaches the agent exactly as it was typed: several lines, quotes and
    // backslashes included.
    const std::string typed = "int main() {\n  puts(\"a\\\\b\");\n}";
    // Encoding the text as JSON first keeps its line breaks, quotes and backslashes intact when
    // act() splices it into the request.
    after = act(p.id, "note", json::to_text(json::Value(typed)));
    // Three actions leave two events: one for tg, with its last value, and one for note.
    ASSERT_EQ(after.pendingEvents.size(), 2u);
    EXPECT_EQ(after.pendingEvents[0].nodeId, "tg");
    EXPECT_EQ(after.pendingEvents[0].value, json::Value(false));

    // A wake press goes at once, with the waiting events in front of it.
    after = act(p.id, "go", "null");
    // The press itself is not kept as pending either, and it took the two waiting events with it.
    EXPECT_TRUE(after.pendingEvents.empty());
    // The prompt reaches the agent some time after the action is answered, so the test has to
    // wait. Waiting for at least three and then asking for exactly three also catches a block too
    // many.
    ASSERT_TRUE(testing::eventually([&] { return prompt_texts().size() >= 3; }));
    auto texts = prompt_texts();
    // The title, the labels and the ids go in as they are too; each event is a text block of its own.
    ASSERT_EQ(texts.size(), 3u);
    // The quotes of the title stand inside the quotes around it, without backslashes.
    const std::string head = "[mossy.gecko panel \"Plan \"A\"\" (" + p.id + ")] The user ";
    EXPECT_EQ(texts[0], head + "toggled \"Dark\" (tg): false");
    // The field has no label, so its id stands in for one and appears twice.
    EXPECT_EQ(texts[1], head + "submitted \"note\" (note): " + typed);
    EXPECT_EQ(texts[2], head + "pressed \"Go\" (go)");

    // The wake press delivered everything, so there is nothing left to send, nor a toggle event to
    // discard.
    EXPECT_EQ(client.failure(make<K::PanelEventsSend>(R"({"panelId":)" + q(p.id) + "}")),
              "panel " + p.id + " has no pending events");
    EXPECT_EQ(client.failure(make<K::PanelEventDiscard>(R"({"panelId":)" + q(p.id) + R"(,"nodeId":"tg"})")),
              "no pending event for \"tg\"");
}

// A fork must carry the conversation as the agent saw it, with the panel events worded as they
// were in the prompt.
TEST_F(Panels, AForkCarriesPanelEventsAsTheAgentReadThem) {
    auto c = chat(R"({"turns":[[{"text":"seen"}]]})");
    auto p = create(c.id, R"({"type":"column","id":"root","children":[
        {"type":"textField","id":"note","deliver":"queue"},
        {"type":"button","id":"go","title":"Go \"now\"","deliver":"wake"}]})");
    // The value is a JSON string whose \n escape stands for a real line break, so the submitted
    // text has two lines.
    act(p.id, "note", "\"two\\nlines\"");
    act(p.id, "go", "null");
    // Idle alone would not do, because the chat is also idle before the turn begins. Together with
    // the two texts it means that the turn was sent and has ended, so the reply can be part of the
    // fork.
    ASSERT_TRUE(testing::eventually([&] {
        auto chats = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
        return chats.size() == 1 && chats[0].activity == dom::AgentActivity::Idle && prompt_texts().size() == 2;
    }));
    auto texts = prompt_texts();
    auto forked = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionFork>(req::SessionFork{c.id, 1000})));
    ASSERT_TRUE(forked.pendingFork);
    ASSERT_EQ(forked.pendingFork->messages.size(), 2u);
    // The two event blocks were one prompt, so they make one message, joined by an empty line; the
    // agent's reply is the second.
    EXPECT_EQ(forked.pendingFork->messages[0].text, texts[0] + "\n\n" + texts[1]);
    EXPECT_EQ(forked.pendingFork->messages[1].text, "seen");
}

// Neither input names a delivery, and their events wait just as queued ones do. They leave the
// panel in two ways: an agent takes them, or the next prompt carries them.
TEST_F(Panels, QueuedEventsGoWithTheNextPromptOrToTheAgentThatTakesThem) {
    auto c = chat(R"({"turns":[[{"stop":"end_turn"}]]})");
    auto p = create(c.id, R"({"type":"column","children":[{"type":"toggle","id":"tg","label":"Dark"},
        {"type":"picker","id":"pk","label":"Size","options":[{"value":"s","title":"Small"}]}]})");
    act(p.id, "tg", "true");
    // Small is the title shown to the user; the value to send is s. The refused pick leaves no
    // event, as the single one taken next shows.
    EXPECT_EQ(client.failure(make<K::PanelAct>(R"({"panelId":)" + q(p.id) + R"(,"nodeId":"pk","value":"Small"})")),
              "\"Small\" is not an option of \"pk\"");
    // Taking removes the events from the panel: the toggle does not turn up again in the prompt
    // below.
    auto taken = json::from_value<std::vector<pnl::PanelEvent>>(
        client.call(make<K::PanelEventsTake>(R"({"panelId":)" + q(p.id) + "}")));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].label, "Dark");

    act(p.id, "pk", "\"s\"");
    // The waiting pick goes in front of the user's own words, as a block of its own.
    client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{c.id, {dom::prompt::Text{"hello"}}}));
    ASSERT_TRUE(testing::eventually([&] { return prompt_texts().size() >= 2; }));
    auto texts = prompt_texts();
    EXPECT_EQ(texts[0], "[mossy.gecko panel \"Plan \"A\"\" (" + p.id + ")] The user picked \"Size\" (pk): s");
    EXPECT_EQ(texts[1], "hello");
    auto listed = json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].pendingEvents.empty());
    // The event is gone, but the choice stays in the body, where the picker is the second child of
    // the column.
    EXPECT_EQ(*std::get<pnl::PanelNode::Picker>(std::get<pnl::PanelNode::Column>(listed[0].body.value).children[1].value)
                   .selected,
              "s");
}

// Begins with a panel that has no owner, to see what is refused until a chat adopts it.
TEST_F(Panels, PinScopeAndRemove) {
    auto c = chat();
    auto p = create(c.id, column_body, false);
    auto pinned = json::from_value<pnl::AgentPanel>(
        client.call(make<K::PanelPin>(R"({"panelId":)" + q(p.id) + R"(,"pinned":false})")));
    EXPECT_EQ(pinned.version, 2u); // the same value still counts as a change
    EXPECT_EQ(client.failure(make<K::PanelSetScope>(R"({"panelId":)" + q(p.id) +
                                                    R"(,"scope":{"kind":"project","projectId":"p0"}})")),
              "no projects with id p0");
    // There are no pending events either, yet the missing owner is what gets reported, so that
    // check comes first.
    EXPECT_EQ(client.failure(make<K::PanelEventsSend>(R"({"panelId":)" + q(p.id) + "}")),
              "panel " + p.id + " has no owner chat");
    auto adopted = json::from_value<pnl::AgentPanel>(
        client.call(make<K::PanelAdopt>(R"({"panelId":)" + q(p.id) + R"(,"sessionId":)" + q(c.id) + "}")));
    EXPECT_EQ(adopted.ownerSessionId, c.id);

    client.call(make<K::PanelRemove>(R"({"panelId":)" + q(p.id) + "}"));
    bool removed = false;
    // Events from the earlier changes may come before the removal, so up to 50 are read and the
    // others passed over. The id is compared too, since only this panel's removal counts.
    for (int i = 0; i < 50 && !removed; ++i) {
        auto e = client.next_event();
        if (auto* r = e.get<evs::PanelRemoved>())
            removed = r->panelId == p.id;
    }
    EXPECT_TRUE(removed);
    EXPECT_EQ(client.failure(make<K::PanelRemove>(R"({"panelId":)" + q(p.id) + "}")), "no panels with id " + p.id);

    // A deleted chat takes the panels scoped to it along.
    auto second = create(c.id, column_body);
    client.call(Request::make<K::SessionArchive>(req::SessionRef{c.id}));
    client.call(Request::make<K::SessionRemove>(req::SessionRef{c.id}));
    // The list is asked for repeatedly, so the panel may disappear a little after the removal of
    // the chat is answered.
    EXPECT_TRUE(testing::eventually([&] {
        return json::from_value<std::vector<pnl::AgentPanel>>(client.call(Request::make<K::PanelsList>())).empty();
    }));
    (void)second;
}

// Every panel fits, but the list of them all would pass what a client reads in one message: the
// request fails with its reason and the connection stays.
TEST_F(Panels, AListTooLargeForOneMessageFailsWithoutCostingTheConnection) {
    // Each body has 262000 letters and stays under its own limit of 262144 bytes. The letters of
    // 270 panels come to 70740000 bytes, more than the 67108864 in 64 MiB.
    auto c = chat();
    const std::string body = R"({"type":"text","markdown":")" + std::string(262000, 'x') + R"("})";
    for (int i = 0; i < 270; ++i)
        create(c.id, body);
    auto message = client.failure(Request::make<K::PanelsList>());
    // Only the start and the end are compared, which leaves the exact size open.
    EXPECT_TRUE(message.starts_with("the reply to panelsList would be ")) << message;
    EXPECT_TRUE(message.ends_with(" bytes, more than the 64 MiB a message may hold")) << message;
    // Still connected, and still answered.
    EXPECT_TRUE(client.call(Request::make<K::HostSettingsGet>()).is_object());
}

} // namespace
} // namespace mgd::panels_testing
