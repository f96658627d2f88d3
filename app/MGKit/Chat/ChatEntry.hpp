/*
 * Plain values compared member by member, so two folds of a journal can be checked for
 * differences. ChatEntry wraps them in one variant, and readers pick the alternative with `as` or
 * `is`. The types are recursive: a subagent holds a list of ChatEntry while ChatEntry holds a
 * subagent by value, which dictates the order of the definitions. Fields that are filled in later,
 * such as an answer or a finishing time, are optional and stay unset until then.
 */
#pragma once
// The values a chat transcript is made of: one entry per message, thought, tool call, group of
// calls, subagent, media item, plan, prompt to the user or notice, each built from the journal.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "MGKit/Protocol/JsonValue.hpp"
#include "MGKit/Chat/SharedText.hpp"
#include "MGKit/Records/Prompts.hpp"

namespace mgkit {

// Both ends belong to the range, so {5, 5} holds exactly one number.
struct SeqRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool contains(std::int64_t seq) const noexcept { return seq >= first && seq <= last; }
    friend bool operator==(const SeqRange&, const SeqRange&) = default;
};

// The end is the time of the last chunk joined in, so a thought that came as one chunk lasts 0
// seconds.
struct ThoughtEntry {
    std::string id;
    std::string text;
    std::int64_t startedAt = 0;
    std::int64_t endedAt = 0;
    double seconds() const noexcept { return static_cast<double>(endedAt - startedAt) / 1000.0; }
    friend bool operator==(const ThoughtEntry&, const ThoughtEntry&) = default;
};

namespace toolcontent {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Media {
    std::string attachmentId;
    std::string mimeType;
    friend bool operator==(const Media&, const Media&) = default;
};
struct Diff {
    std::string path;
    // An absent old text and an empty one are different values and compare unequal.
    std::optional<std::string> oldText;
    std::string newText;
    friend bool operator==(const Diff&, const Diff&) = default;
};
} // namespace toolcontent

using ToolContent = std::variant<toolcontent::Text, toolcontent::Media, toolcontent::Diff>;

struct McpTool {
    std::string server;
    std::string tool;
    friend bool operator==(const McpTool&, const McpTool&) = default;
};

struct RunningActivity {
    std::string id;
    std::string title;
    std::optional<std::int64_t> startedAt;
    friend bool operator==(const RunningActivity&, const RunningActivity&) = default;
};

// Created at the first update that names its id and changed in place by later ones. The status is
// kept as the agent's own word, not as an enum, so unknown values survive.
struct ToolCallEntry {
    std::string id;
    std::string title;
    std::string kind;
    std::optional<std::string> toolName;
    std::string status;
    std::vector<ToolContent> contents;
    JSONValue rawInput;
    // In milliseconds, as seconds() divides by 1000. It stays 0 in a call made by running(), which
    // sets no time.
    std::int64_t startedAt = 0;
    std::optional<std::int64_t> finishedAt;

    static constexpr const char* bashTool = "Bash";
    // A warm-up row of a running call, before the agent has said anything about it.
    static ToolCallEntry running(std::string id, std::string title, std::string kind);

    bool isRunning() const noexcept;
    std::optional<double> seconds() const noexcept;
    std::optional<McpTool> mcpTool() const;
    std::string outputText() const;
    friend bool operator==(const ToolCallEntry&, const ToolCallEntry&) = default;
};

// Comes from two places: a media chunk of a message, with no source, or the content of a tool
// call, with the id of the entry it was taken from.
struct MediaEntry {
    std::string id;
    std::string attachmentId;
    std::string mimeType;
    std::optional<std::string> sourceId; // the tool call whose content it shows
    bool isVideo() const noexcept;
    friend bool operator==(const MediaEntry&, const MediaEntry&) = default;
};

struct PlanStep {
    std::string content;
    std::string status;
    friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

struct PermissionOption {
    std::string id;
    std::string name;
    std::string kind;
    // Tests only the beginning of the kind, so each kind that starts with "allow" counts.
    bool isAllow() const noexcept;
    friend bool operator==(const PermissionOption&, const PermissionOption&) = default;
};

// The id is the prompt's, by which the later resolution finds this entry again and fills in the
// answer.
struct PermissionEntry {
    std::string id;
    std::string toolTitle;
    JSONValue rawInput;
    std::vector<PermissionOption> options;
    std::optional<PromptAnswer> answer;

    static constexpr const char* commandHeadline = "Run a command";
    std::optional<std::string> command() const;
    std::string headline() const;
    friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

struct QuestionOption {
    std::string value;
    std::string title;
    std::optional<std::string> detail;
    // The value doubles as the identity, so two options of one field with the same value cannot be
    // told apart by id.
    const std::string& id() const noexcept { return value; }
    friend bool operator==(const QuestionOption&, const QuestionOption&) = default;
};

// The alternative held by `kind` decides the sort of input; only the two choice kinds carry
// options. A default-made field is a Single without options, since that alternative comes first.
struct QuestionField {
    struct Single {
        std::vector<QuestionOption> options;
        friend bool operator==(const Single&, const Single&) = default;
    };
    struct Multiple {
        std::vector<QuestionOption> options;
        friend bool operator==(const Multiple&, const Multiple&) = default;
    };
    struct Text {
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Toggle {
        friend bool operator==(const Toggle&, const Toggle&) = default;
    };
    using Kind = std::variant<Single, Multiple, Text, Toggle>;

    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    Kind kind;
    friend bool operator==(const QuestionField&, const QuestionField&) = default;
};

struct QuestionEntry {
    std::string id;
    std::string message;
    std::vector<QuestionField> fields;
    std::optional<PromptAnswer> answer;
    friend bool operator==(const QuestionEntry&, const QuestionEntry&) = default;
};

struct TerminalAskEntry {
    std::string id;
    std::uint32_t terminalId = 0;
    std::string title;
    std::string message;
    std::optional<PromptAnswer> answer;
    friend bool operator==(const TerminalAskEntry&, const TerminalAskEntry&) = default;
};

// The fold uses info for the agent's notices, stopped for a cancelled turn and error for a journal
// error.
enum class NoticeKind : std::uint8_t { info, stopped, error };

// Both names are needed ahead: SubagentEntry may hold a vector of the still incomplete ChatEntry,
// but ChatEntry's variant needs SubagentEntry complete.
struct SubagentEntry;
class ChatEntry;

namespace entry {
struct User {
    std::string id;
    std::vector<PromptContent> content;
    friend bool operator==(const User&, const User&) = default;
};
struct DeclinedPrompt {
    std::string id;
    std::vector<PromptContent> content;
    friend bool operator==(const DeclinedPrompt&, const DeclinedPrompt&) = default;
};
// The id comes from the chunk that opened the message and stays as the text grows, while
// `seqs.last` moves on with each chunk. When a message is split around a notice, the splitting
// chunk's number lies in the ranges of both halves.
struct Assistant {
    std::string id;
    SharedText text; // shared by the entry's copies: a reply can run to megabytes
    SeqRange seqs;
    friend bool operator==(const Assistant&, const Assistant&) = default;
};
// Made by `grouped` for two or more calls in a row; a lone call stays a ToolCallEntry.
struct ToolGroup {
    std::string id;
    std::vector<ToolCallEntry> calls;
    friend bool operator==(const ToolGroup&, const ToolGroup&) = default;
};
struct Plan {
    std::string id;
    std::vector<PlanStep> steps;
    friend bool operator==(const Plan&, const Plan&) = default;
};
struct Notice {
    std::string id;
    std::string text;
    NoticeKind kind = NoticeKind::info;
    friend bool operator==(const Notice&, const Notice&) = default;
};
} // namespace entry

struct SubagentEntry {
    std::string id;
    std::string title;
    std::optional<std::string> description;
    std::string state;
    std::optional<std::string> stopReason;
    // Empty after the subagent's updates are folded, and filled in a later step from the items
    // tagged with its id.
    std::vector<ChatEntry> entries; // its own transcript
    // Stays at the first sighting when the subagent resumes, whereas `startedAt` moves to the
    // resumption.
    std::int64_t startSeq = 0;
    std::int64_t startedAt = 0;
    std::optional<std::int64_t> finishedAt;

    bool isRunning() const noexcept { return state == "running"; }
    // Looks at the stop reason alone; an unset one makes this and isStopped false.
    bool isFailed() const noexcept { return stopReason == "error"; }
    bool isStopped() const noexcept { return stopReason == "cancelled"; }
    std::optional<double> seconds() const noexcept;
    // A description that is present but empty still wins over the title.
    const std::string& summary() const noexcept { return description ? *description : title; }
    // Only declared here, because comparing the nested entries needs ChatEntry to be complete.
    friend bool operator==(const SubagentEntry&, const SubagentEntry&);
};

class ChatEntry {
public:
    using Case = std::variant<entry::User, entry::DeclinedPrompt, entry::Assistant, ThoughtEntry, ToolCallEntry,
                              entry::ToolGroup, SubagentEntry, MediaEntry, entry::Plan, PermissionEntry, QuestionEntry,
                              TerminalAskEntry, entry::Notice>;

    // Turns any alternative into an entry implicitly. The first condition keeps ChatEntry itself
    // out: otherwise copying a non-const entry would prefer this template to the copy constructor.
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, ChatEntry> && std::is_constructible_v<Case, T &&>)
    ChatEntry(T&& value) : v_(std::forward<T>(value)) {}

    const Case& value() const noexcept { return v_; }
    Case& value() noexcept { return v_; }
    template <class T>
    const T* as() const noexcept { return std::get_if<T>(&v_); }
    // Lets the fold change an entry in place. The pointer dies when the entry takes another
    // alternative or the vector holding it reallocates.
    template <class T>
    T* as() noexcept { return std::get_if<T>(&v_); }
    template <class T>
    bool is() const noexcept { return std::holds_alternative<T>(v_); }

    const std::string& id() const noexcept;
    // A tool call that grows into a group keeps its row.
    const std::string& rowId() const noexcept;
    bool isUser() const noexcept { return is<entry::User>(); }
    bool isMedia() const noexcept { return is<MediaEntry>(); }
    bool shows(std::int64_t seq) const;
    std::vector<std::string> runningIds() const;
    std::vector<RunningActivity> runningActivities() const;
    const SubagentEntry* subagent() const noexcept { return as<SubagentEntry>(); }

    friend bool operator==(const ChatEntry& a, const ChatEntry& b) { return a.v_ == b.v_; }

private:
    Case v_;
};

// Written out member by member, so a new field of SubagentEntry must be added here or changes to
// it go unnoticed. Comparing `entries` descends through the nested transcripts.
inline bool operator==(const SubagentEntry& a, const SubagentEntry& b) {
    return a.id == b.id && a.title == b.title && a.description == b.description && a.state == b.state &&
           a.stopReason == b.stopReason && a.entries == b.entries && a.startSeq == b.startSeq &&
           a.startedAt == b.startedAt && a.finishedAt == b.finishedAt;
}

} // namespace mgkit
