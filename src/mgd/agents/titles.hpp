#pragma once
// Titles of new chats: the first prompt's first line at once, and for Claude Code chats a short
// title that the claude tool makes in the background.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mgd::app {
class App;
}

namespace mgd::agents::titles {

// What the background title task runs: the claude tool and the chat's account variable.
struct Summarizer {
    std::filesystem::path program;
    std::optional<std::pair<std::string, std::string>> environment;
};

// The first line of `text`, at most 60 characters (Unicode scalar values).
std::string provisional(std::string_view text);

// Stores the provisional title; a failure is logged ("setting chat title failed"). The summary by
// the claude tool is not made on this host yet, so `summarizer` is only accepted.
void generate(app::App& app, std::string_view chat_id, std::string_view text, std::optional<Summarizer> summarizer);

} // namespace mgd::agents::titles
