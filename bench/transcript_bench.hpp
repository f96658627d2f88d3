#pragma once
// What the transcript view benchmarks share: journal items of chat "c1" as the host sends them,
// an agent's reply chunk, and the window that shows a TranscriptView.
#include <cstdint>
#include <string>

#include "MGKit/Model/HostModel.hpp"

namespace transcript_bench {

inline mgkit::JournalItem item(std::int64_t seq, const std::string& body) {
    auto text = R"({"sessionId":"c1","seq":)" + std::to_string(seq) + R"(,"at":)" + std::to_string(seq * 1000) +
                R"(,"body":)" + body + "}";
    return mgkit::JSONValue::parse(text).decode<mgkit::JournalItem>();
}

inline std::string chunk(const std::string& text) {
    return R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":)" +
           mgkit::JSONValue(text).text() + "}}}";
}

inline constexpr const char* window = R"(import QtQuick
import MossyGecko.UI
Window {
    width: 1000; height: 800; visible: true
    property alias view: transcript
    TranscriptView { id: transcript; anchors.fill: parent }
})";

} // namespace transcript_bench
