#pragma once
// The choices the settings offer for archiving idle chats, and their titles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mgkit::ArchiveAfter {

using Choice = std::optional<std::uint64_t>; // seconds; none is never

std::vector<Choice> options();
// The choices with a value set elsewhere appended, so it still shows as the current one.
std::vector<Choice> options(Choice including);
std::string title(Choice value);

} // namespace mgkit::ArchiveAfter
