#pragma once
// A prompt: the ordered parts of one message to a chat's agent.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "mg_proto/friends/project.hpp"
#include "mg_proto/domain/fork_context.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/panel/event.hpp"

namespace mg_proto::domain {

namespace prompt {

struct Text {
    std::string text;
    static constexpr std::string_view json_name = "Text";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::Text";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("text", &Text::text)};
    }
    friend bool operator==(const Text&, const Text&) = default;
};

struct Image {
    std::string attachmentId;
    static constexpr std::string_view json_name = "Image";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::Image";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("attachmentId", &Image::attachmentId)};
    }
    friend bool operator==(const Image&, const Image&) = default;
};

struct File {
    std::string attachmentId;
    static constexpr std::string_view json_name = "File";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::File";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("attachmentId", &File::attachmentId)};
    }
    friend bool operator==(const File&, const File&) = default;
};

struct Fork {
    ForkContext fork;
    static constexpr std::string_view json_name = "Fork";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::Fork";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("fork", &Fork::fork)};
    }
    friend bool operator==(const Fork&, const Fork&) = default;
};

struct PanelEvent {
    panel::PanelEvent event;
    static constexpr std::string_view json_name = "PanelEvent";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::PanelEvent";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("event", &PanelEvent::event)};
    }
    friend bool operator==(const PanelEvent&, const PanelEvent&) = default;
};

struct FriendMention {
    std::string handle;
    std::vector<friends::FriendProject> projects;
    static constexpr std::string_view json_name = "FriendMention";
    static constexpr std::string_view json_expecting = "struct variant PromptContent::FriendMention";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendMention::handle), required("projects", &FriendMention::projects)};
    }
    friend bool operator==(const FriendMention&, const FriendMention&) = default;
};

} // namespace prompt

using PromptContent =
    std::variant<prompt::Text, prompt::Image, prompt::File, prompt::Fork, prompt::PanelEvent, prompt::FriendMention>;

} // namespace mg_proto::domain

// Readers that fall back take a type they do not know as its "text".
MG_JSON_UNION_FALLBACK(mg_proto::domain::PromptContent, "PromptContent", "type", 0, "text", "image", "file", "fork", "panelEvent",
              "friendMention");

namespace mg_proto::domain {

// A stored prompt (the `limit_retry_prompts` documents): the bare array in compact text.
std::string write_prompt(const std::vector<PromptContent>& prompt);
std::vector<PromptContent> read_prompt(std::string_view document);

// A schedule's prompt mapped for a new run: every image and file part gets the id that
// `copy_attachment(id)` returns for its copy into the run's chat; the other parts are copied
// unchanged. The first copy that throws stops the mapping with its error; copies already made stay.
template <class CopyAttachment>
std::vector<PromptContent> map_run_prompt(const std::vector<PromptContent>& prompt, CopyAttachment&& copy_attachment) {
    std::vector<PromptContent> mapped;
    mapped.reserve(prompt.size());
    for (const auto& part : prompt) {
        if (const auto* image = std::get_if<prompt::Image>(&part))
            mapped.emplace_back(prompt::Image{copy_attachment(image->attachmentId)});
        else if (const auto* file = std::get_if<prompt::File>(&part))
            mapped.emplace_back(prompt::File{copy_attachment(file->attachmentId)});
        else
            mapped.push_back(part);
    }
    return mapped;
}

} // namespace mg_proto::domain
