#pragma once
// Journal fixtures in the JSON shape the daemon writes and sends.

#include <string>
#include <vector>

#include "MGKit/Protocol/JsonValue.hpp"
#include "MGKit/Records/Prompts.hpp"

namespace mgkit::testing {

// One journal item of chat "c1" at seq, stamped seq * 1000 ms, with the body given as JSON.
inline JournalItem item(std::int64_t seq, const std::string& body, const std::string& session = "c1") {
    auto text = R"({"sessionId":")" + session + R"(","seq":)" + std::to_string(seq) + R"(,"at":)" +
                std::to_string(seq * 1000) + R"(,"body":)" + body + "}";
    return JSONValue::parse(text).decode<JournalItem>();
}

// An agent update item; `members` are the update object's members after "sessionUpdate".
inline JournalItem update(std::int64_t seq, const std::string& kind, const std::string& members = "") {
    std::string u = R"({"sessionUpdate":")" + kind + "\"" + (members.empty() ? "" : "," + members) + "}";
    return item(seq, R"({"kind":"update","update":)" + u + "}");
}

inline JournalItem chunk(std::int64_t seq, const std::string& text, const std::string& kind = "agent_message_chunk") {
    return update(seq, kind, R"("content":{"type":"text","text":)" + JSONValue(text).text() + "}");
}

inline JournalItem prompt(std::int64_t seq, const std::string& text) {
    return item(seq, R"({"kind":"userPrompt","content":[{"type":"text","text":)" + JSONValue(text).text() + "}]}");
}

inline JournalItem turnEnded(std::int64_t seq, const std::string& reason = "end_turn") {
    return item(seq, R"({"kind":"turnEnded","stopReason":")" + reason + "\"}");
}

} // namespace mgkit::testing
