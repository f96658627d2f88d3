#pragma once
// Which of a chat's entries the transcript builds: the page window of recent user turns (kept
// reaching back to a row that must stay in it), and while a long chat opens only its last
// screenfuls. All windows are tails of the full entry list, so the newest entry is always built.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit::TranscriptWindow {

inline constexpr std::size_t turnsPerPage = 15;
inline constexpr std::size_t entriesPerPage = 60;
inline constexpr std::size_t screenfulCharacters = 2500;
inline constexpr std::size_t rowCharacters = 150;

std::span<const ChatEntry> page(std::span<const ChatEntry> entries, int pages, const std::optional<std::string>& pageStartId);
// The tail of the page that is built.
std::span<const ChatEntry> shown(std::span<const ChatEntry> page, std::optional<int> builtScreenfuls);
// How many trailing entries of the page fit in `screenfuls` screenfuls.
std::size_t screenfulRows(std::span<const ChatEntry> page, int screenfuls);

} // namespace mgkit::TranscriptWindow
