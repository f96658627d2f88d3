// The host snapshot's JSON form: sixteen keys without a friends state, every other key required.
#include <gtest/gtest.h>

#include "MGKit/Records/HostSnapshot.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;

// Folds both outcomes into one string, so a test can compare success and an exact failure message
// with the same EXPECT_EQ. The decoded record is dropped. Only json::Error is caught, so another
// exception type would escape and fail the calling test.
std::string readError(const std::string& text) {
    try {
        decodeRecordText<HostSnapshot>(text);
        return "reads";
    } catch (const json::Error& e) {
        return e.message();
    }
}

// Works on the parsed value, so only a top-level member goes; the same key deeper in the document
// stays. A key that isn't there leaves the members as they were.
std::string without(const std::string& text, std::string_view key) {
    auto v = json::parse(text);
    std::erase_if(v.as_object(), [&](const auto& m) { return m.key == key; });
    return json::to_text(v);
}

HostSnapshot sample() {
    HostSnapshot s;
    s.info.hostId = "h";
    s.info.hostName = "Studio";
    Project p;
    p.id = "p";
    p.name = "app";
    s.projects.push_back(p);
    AgentSession chat;
    chat.id = "c";
    chat.title = "Chat";
    s.sessions.push_back(chat);
    s.journals["c"] = {JournalItem{"c", 1, 2, mg_proto::domain::journal::TurnEnded{"end_turn"}}};
    s.sessionCommands["c"] = {AvailableCommand{"review", "Review", std::nullopt}};
    s.layouts.push_back(LayoutDocument{"project:p", json::Value(), std::nullopt});
    // The length has to be given because the first byte is zero and would otherwise end the
    // string. The eight bytes are 00, 01, a space and the five letters.
    s.attachments["a"] = QByteArray("\x00\x01 bytes", 8);
    return s;
}

TEST(HostSnapshotJson, EmptySnapshotHasSixteenKeys) {
    const auto text = encodeRecordText(HostSnapshot{});
    const auto v = json::parse(text);
    EXPECT_EQ(v.as_object().size(), 16u);
    EXPECT_EQ(v.find("friends"), nullptr);
    EXPECT_EQ(readError(text), "reads");
}

TEST(HostSnapshotJson, FriendsMayBeMissingOrNullAndNothingElse) {
    const auto text = encodeRecordText(sample());
    auto withNull = json::parse(text);
    // The encoder leaves this key out when there is no friends state, so the null form has to be
    // added by hand.
    withNull.as_object().emplace_back("friends", json::Value());
    EXPECT_EQ(readError(json::to_text(withNull)), "reads");
    EXPECT_FALSE(decodeRecord<HostSnapshot>(withNull).friends);
    for (const auto* key : {"info", "projects", "workspaces", "folders", "sessions", "terminals", "journals", "sessionCommands",
                            "layouts", "panels", "schedules", "inbox", "views", "preferences", "unityStates", "attachments"})
        EXPECT_EQ(readError(without(text, key)), "missing field `" + std::string(key) + "`") << key;
    // The space and the exclamation mark are outside the base64 alphabet, so decoding must fail
    // and not yield partial bytes. Only the failure is checked, not its wording.
    auto badBytes = json::parse(text);
    for (auto& m : badBytes.as_object())
        if (m.key == "attachments") m.value = json::Value::object({{"a", "not base64!"}});
    EXPECT_NE(readError(json::to_text(badBytes)), "reads");
}

TEST(HostSnapshotJson, ReadsBackWhatItWrites) {
    const auto s = sample();
    const auto back = decodeRecordText<HostSnapshot>(encodeRecordText(s));
    EXPECT_EQ(back.info, s.info);
    EXPECT_EQ(back.projects, s.projects);
    EXPECT_EQ(back.sessions, s.sessions);
    EXPECT_EQ(back.journals, s.journals);
    EXPECT_EQ(back.sessionCommands, s.sessionCommands);
    EXPECT_EQ(back.layouts, s.layouts);
    EXPECT_EQ(back.attachments, s.attachments);
    EXPECT_EQ(back.preferences, s.preferences);
    EXPECT_FALSE(back.friends);
    // Comparing the two texts also covers the fields without a comparison above, such as folders
    // and panels, as far as they are written.
    EXPECT_EQ(encodeRecordText(back), encodeRecordText(s));
    // Pins the base64 form with its padding: 00 01 20 gives AAEg, the next three bytes give Ynl0,
    // and the last two give ZXM=.
    EXPECT_NE(encodeRecordText(s).find(R"("attachments":{"a":"AAEgYnl0ZXM="})"), std::string::npos);
}

} } // namespace
} // namespace mgkit
