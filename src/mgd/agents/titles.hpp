#pragma once
// Titles of new chats: the first prompt's first line at once, and for Claude Code chats a short
// title that the claude tool makes in the background.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace mgd::app {
class App;
}

namespace mgd::agents::titles {

// What the background title task runs: the claude tool and the chat's account variable.
struct Summarizer {
    std::filesystem::path program;
    std::optional<std::pair<std::string, std::string>> environment;
};

// The tool's arguments, after the program.
std::vector<std::string> summary_arguments();
// A tool that answers later than this is stopped; the provisional title stays.
inline constexpr std::chrono::seconds summary_limit{60};

// At most `count` Unicode scalar values of `text` (valid UTF-8 assumed).
std::string_view prefix(std::string_view text, std::size_t count);
// The first line of `text` that is not blank, at most 60 characters (Unicode scalar values).
std::string provisional(std::string_view text);

// The tool's title for the prompt `text` (its first 2000 characters go to its standard input).
// Throws "claude exited with {status}: {error output}", "claude returned no title", a spawn or
// pipe failure, or the time limit.
boost::asio::awaitable<std::string> summarize(Summarizer summarizer, std::string text,
                                              std::chrono::milliseconds limit = summary_limit);

// Stores the provisional title, then, given a summarizer, starts the task that replaces it with
// the tool's title; returns without waiting for that. Failures are logged.
void generate(app::App& app, std::string_view chat_id, std::string_view text, std::optional<Summarizer> summarizer);

} // namespace mgd::agents::titles
