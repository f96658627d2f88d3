#pragma once
// What the transcript view benchmarks share: journal items of chat "c1" as the host sends them,
// an agent's reply chunk, the hostile replies' texts, and the window that shows a TranscriptView.
#include <cstddef>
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

// Prose in paragraphs of five lines, `bytes` long.
inline std::string prose(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 100);
    for (int line = 0; out.size() < bytes; ++line) {
        out += "Line " + std::to_string(line) + " of a very long reply, with *some* words and `code` in it.";
        out += line % 5 == 4 ? "\n\n" : "\n";
    }
    out.resize(bytes);
    return out;
}

// A Markdown table of `rows` body rows and `columns` columns.
inline std::string table(int rows, int columns) {
    std::string t = "|";
    for (int c = 0; c < columns; ++c) t += " head " + std::to_string(c) + " |";
    t += "\n|";
    for (int c = 0; c < columns; ++c) t += "---|";
    t += "\n";
    for (int r = 0; r < rows; ++r) {
        t += "|";
        for (int c = 0; c < columns; ++c) t += " cell " + std::to_string(r) + "." + std::to_string(c) + " |";
        t += "\n";
    }
    return t;
}

inline constexpr const char* window = R"(import QtQuick
import MossyGecko.UI
Window {
    width: 1000; height: 800; visible: true
    property alias view: transcript
    TranscriptView { id: transcript; anchors.fill: parent }
})";

} // namespace transcript_bench
