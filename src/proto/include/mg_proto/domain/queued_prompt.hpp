#pragma once
// A prompt a chat holds and has not handed to its agent yet; its place in its list says where it waits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct QueuedPrompt {
    std::string id;
    std::vector<PromptContent> content;

    static constexpr std::string_view json_name = "QueuedPrompt";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &QueuedPrompt::id), required("content", &QueuedPrompt::content)};
    }
    friend bool operator==(const QueuedPrompt&, const QueuedPrompt&) = default;
};

// Takes every entry with `id` (compared byte for byte) out of `list` and gives the first of them;
// nothing, and the list unchanged, when no entry has it.
std::optional<QueuedPrompt> take_queued(std::vector<QueuedPrompt>& list, std::string_view id);

} // namespace mg_proto::domain
