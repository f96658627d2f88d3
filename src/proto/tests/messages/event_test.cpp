/*
 * Checks the JSON form of the Event variant in both directions: one pass over a default-built
 * value of each kind, then exact texts for small payloads, then texts that must be refused. Two
 * writing routes (directly to text, or through a json value) and two reading routes (from text, or
 * from parsed content) are compared, so they can't drift apart. The helpers build expected values
 * from event_names and from the variant itself, which ties name order to variant order. The
 * refusal table compares whole error messages, so a changed word fails it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/event.hpp"

namespace json = mg_proto::json;
namespace events = mg_proto::messages::events;
using mg_proto::messages::Event;
using mg_proto::messages::event_name;
using mg_proto::messages::event_names;

namespace { namespace MG_UNITY_ID {

// Takes the two-step route, parse and then from_content, so a failure in either step ends up as
// the returned message. Input that reads without error gives "ok", which equals none of the
// expected errors. An exception other than json::Error passes through and fails the calling test.
std::string read_error(std::string_view text) {
    try {
        json::from_content<Event>(json::parse(text));
    } catch (const json::Error& e) {
        return e.message();
    }
    return "ok";
}

// Rebuilds the list of names that ends an "unknown variant" message, in table order: "one of
// `agentsChanged`, `projectChanged`, ...". Because it is built from event_names, a new kind needs
// no edit in the rows that use it.
std::string all_names() {
    std::string s = "one of ";
    for (std::size_t i = 0; i < event_names.size(); ++i) s += (i ? ", `" : "`") + std::string(event_names[i]) + "`";
    return s;
}

// The fold over the comma operator runs left to right, so the element at position i holds
// alternative i. Each alternative has to be default constructible for this to compile.
template <std::size_t... I>
std::vector<Event> one_of_each(std::index_sequence<I...>) {
    std::vector<Event> out;
    (out.emplace_back(std::in_place_index<I>), ...);
    return out;
}

TEST(Event, EveryKindWritesNameThenDataAndReadsBack) {
    auto all = one_of_each(std::make_index_sequence<std::variant_size_v<Event>>{});
    // A fixed count, so adding or removing a kind fails here first. The index row in Refusals uses
    // the same number: 33 is the first index out of range there.
    ASSERT_EQ(all.size(), 33u);
    EXPECT_EQ(event_names.front(), "agentsChanged");
    EXPECT_EQ(event_names.back(), "friendJournalAppended");
    for (const auto& e : all) {
        std::string text = json::to_text(e);
        std::string prefix = R"({"name":")" + std::string(event_name(e)) + R"(","data":)";
        // Comparing only the prefix pins name before data without spelling out the payload of each
        // kind.
        EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
        EXPECT_EQ(json::to_text(json::to_value(e)), text);
        EXPECT_EQ(json::from_text<Event>(text), e) << text;
        EXPECT_EQ(json::from_content<Event>(json::parse(text)), e) << text;
        // Data first, with keys of no meaning around: the same event.
        auto v = json::parse(text);
        // A reference into v, so the edits below change the value that is read back. The keys go
        // from name, data to data, name by the swap, then data, trace, name by the insert, then
        // later is appended at the end.
        auto& o = v.as_object();
        std::swap(o[0], o[1]);
        o.insert(o.begin() + 1, json::Member("trace", json::Value(1)));
        o.emplace_back("later", json::Value::array({}));
        EXPECT_EQ(json::from_content<Event>(v), e) << json::to_text(v);
        // Without data every kind is refused.
        EXPECT_EQ(read_error(R"({"name":")" + std::string(event_name(e)) + R"("})"), "missing field `data`");
        // The array form, by name and by index.
        std::string data = json::to_text(json::parse(text).find("data")[0]);
        EXPECT_EQ(json::from_text<Event>(R"([")" + std::string(event_name(e)) + R"(",)" + data + "]"), e);
        // The index form uses the position in the variant, so reordering the alternatives changes
        // what a number means: projectRemoved is 2 today.
        EXPECT_EQ(json::from_content<Event>(json::parse("[" + std::to_string(e.index()) + "," + data + "]")), e);
        // Removed kinds carry exactly one key.
        if (event_name(e).ends_with("Removed")) {
            // Kept in a named variable because d refers into it and is used in the statements that
            // follow.
            auto written = json::parse(text);
            const auto& d = *written.find("data");
            ASSERT_TRUE(d.is_object()) << text;
            EXPECT_EQ(d.as_object().size(), 1u) << text;
        }
    }
}

TEST(Event, SmallPayloads) {
    // Full texts pin the key names, which don't always follow the kind: friendChatRemoved writes
    // sessionId. The terminal id 4294967295 is the largest u32; one more is refused in the
    // Refusals test.
    struct {
        Event event;
        std::string text;
    } cases[] = {
        {events::ProjectRemoved{"p1"}, R"({"name":"projectRemoved","data":{"projectId":"p1"}})"},
        {events::WorkspaceRemoved{"w1"}, R"({"name":"workspaceRemoved","data":{"workspaceId":"w1"}})"},
        {events::FolderRemoved{"f1"}, R"({"name":"folderRemoved","data":{"folderId":"f1"}})"},
        {events::SessionRemoved{"s1"}, R"({"name":"sessionRemoved","data":{"sessionId":"s1"}})"},
        {events::TerminalRemoved{4294967295u}, R"({"name":"terminalRemoved","data":{"terminalId":4294967295}})"},
        {events::PanelRemoved{"x"}, R"({"name":"panelRemoved","data":{"panelId":"x"}})"},
        {events::ScheduleRemoved{"x"}, R"({"name":"scheduleRemoved","data":{"scheduleId":"x"}})"},
        {events::InboxMessageRemoved{"m"}, R"({"name":"inboxMessageRemoved","data":{"messageId":"m"}})"},
        {events::FriendChatRemoved{"c"}, R"({"name":"friendChatRemoved","data":{"sessionId":"c"}})"},
        // The three Changed kinds that carry no single record.
        {events::AgentsChanged{}, R"({"name":"agentsChanged","data":[]})"},
        {events::ViewsChanged{}, R"({"name":"viewsChanged","data":{"views":[]}})"},
        {events::SessionCommandsChanged{"s1", {}}, R"({"name":"sessionCommandsChanged","data":{"sessionId":"s1","commands":[]}})"},
    };
    // Each row is used both ways, so its text must be exactly what is written as well as readable.
    for (const auto& c : cases) {
        EXPECT_EQ(json::to_text(c.event), c.text);
        EXPECT_EQ(json::from_text<Event>(c.text), c.event) << c.text;
    }
    // A removal with a further key reads; the key is dropped.
    EXPECT_EQ(json::from_text<Event>(R"({"name":"folderRemoved","data":{"folderId":"f","extra":[1]}})"), Event{events::FolderRemoved{"f"}});
    // Both array forms of one event read alike.
    EXPECT_EQ(json::from_content<Event>(json::parse(R"(["projectRemoved",{"projectId":"p"}])")),
              json::from_content<Event>(json::parse(R"([2,{"projectId":"p"}])")));
    // The one-key object form of a name.
    EXPECT_EQ(json::from_text<Event>(R"({"name":{"projectRemoved":null},"data":{"projectId":"p"}})"), Event{events::ProjectRemoved{"p"}});
    // An empty map counts as unit just as null does. Any other content is not assumed to pass: the
    // value 1 in this place is refused below.
    EXPECT_EQ(json::from_text<Event>(R"({"name":{"projectRemoved":{}},"data":{"projectId":"p"}})"), Event{events::ProjectRemoved{"p"}});
}

TEST(Event, Refusals) {
    // The rows also fix which error wins. With data given twice, the duplicate is reported
    // although the first data already lacks projectId. The one-key object form of a name, accepted
    // under the name key, is refused as the first element of an array. Arrays that are too short
    // and too long have different messages.
    struct {
        std::string text;
        // A std::string rather than a literal pointer, since some rows append the result of
        // all_names() at run time.
        std::string error;
    } cases[] = {
        {"{}", "missing field `name`"},
        {R"({"data":{"projectId":"p"},"other":1})", "missing field `name`"},
        {R"({"name":"projectRemoved"})", "missing field `data`"},
        {R"({"name":"projectRemoved","name":"projectRemoved","data":{"projectId":"p"}})", "duplicate field `name`"},
        {R"({"data":{},"name":"projectRemoved","data":{}})", "duplicate field `data`"},
        {R"({"name":"ProjectChanged","data":{}})", "unknown variant `ProjectChanged`, expected " + all_names()},
        {R"({"name":5,"data":{}})", "invalid type: integer `5`, expected string or map"},
        {R"({"name":{},"data":{}})", "invalid value: map, expected map with a single key"},
        {R"({"name":{"projectRemoved":null,"folderRemoved":null},"data":{}})", "invalid value: map, expected map with a single key"},
        {R"({"name":{"projectRemoved":1},"data":{"projectId":"p"}})", "invalid type: integer `1`, expected unit"},
        {R"("projectRemoved")", "invalid type: string \"projectRemoved\", expected adjacently tagged enum Event"},
        {R"({"name":"projectRemoved","data":["p"]})", "invalid type: sequence, expected struct variant Event::ProjectRemoved"},
        {R"({"name":"sessionCommandsChanged","data":null})", "invalid type: null, expected struct variant Event::SessionCommandsChanged"},
        {R"({"name":"sessionCommandsChanged","data":{"sessionId":"s"}})", "missing field `commands`"},
        {R"({"name":"projectRemoved","data":{"projectId":"p","projectId":"q"}})", "duplicate field `projectId`"},
        {R"({"name":"projectRemoved","data":{"projectId":7}})", "invalid type: integer `7`, expected a string"},
        {R"({"name":"terminalRemoved","data":{"terminalId":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"name":"terminalRemoved","data":{"terminalId":-1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"name":"terminalRemoved","data":{"terminalId":"7"}})", "invalid type: string \"7\", expected u32"},
        {R"({"name":"terminalRemoved","data":{"terminalId":1.5}})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"name":"projectChanged","data":null})", "invalid type: null, expected struct Project"},
        {R"({"name":"agentsChanged","data":null})", "invalid type: null, expected a sequence"},
        {R"({"name":"panelChanged","data":{"id":"p"}})", "missing field `scope`"},
        {"[]", "invalid length 0, expected adjacently tagged enum Event"},
        {R"(["projectRemoved"])", "invalid length 1, expected adjacently tagged enum Event"},
        {R"(["projectRemoved",{"projectId":"p"},1])", "invalid length 3, expected 2 elements in sequence"},
        {R"([true,{}])", "invalid type: boolean `true`, expected variant identifier"},
        {R"([{"projectRemoved":null},{}])", "invalid type: map, expected variant identifier"},
        {R"([33,{}])", "invalid value: integer `33`, expected variant index 0 <= i < 33"},
        {R"(["nope",{}])", "unknown variant `nope`, expected " + all_names()},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

} } // namespace
