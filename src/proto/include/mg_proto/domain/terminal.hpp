#pragma once
// Terminals on the wire: the description of a live terminal, the reply of a read or a wait of
// its output, why a wait ended and how a terminal ask ended. Screen bytes travel in frames.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class TerminalWaitReason { Matched, Quiet, Prompt, Exited, Timeout };
enum class TerminalAskOutcome { Entered, Done, Cancelled, Closed };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::TerminalWaitReason, "matched", "quiet", "prompt", "exited", "timeout");
MG_JSON_ENUM(mg_proto::domain::TerminalAskOutcome, "entered", "done", "cancelled", "closed");

namespace mg_proto::domain {

struct Terminal {
    std::uint32_t id = 0;
    std::optional<std::string> workspaceId; // none: a terminal of a chat outside any workspace
    std::string title;
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    std::optional<std::int32_t> exitCode; // none while the process runs
    std::optional<std::string> drivenBy;  // the chat whose agent drives it
    // A command other than the shell holds the foreground, and the process has not ended.
    bool running = false;
    bool agentTyping = false; // the agent's last input is less than 3 seconds old
    std::optional<std::string> agentCommand;

    static constexpr std::string_view json_name = "Terminal";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Terminal::id),
                          optional("workspaceId", &Terminal::workspaceId),
                          required("title", &Terminal::title),
                          required("cols", &Terminal::cols),
                          required("rows", &Terminal::rows),
                          optional("exitCode", &Terminal::exitCode),
                          optional("drivenBy", &Terminal::drivenBy),
                          required("running", &Terminal::running),
                          required("agentTyping", &Terminal::agentTyping),
                          optional("agentCommand", &Terminal::agentCommand)};
    }
    friend bool operator==(const Terminal&, const Terminal&) = default;
};

struct TerminalOutput {
    std::string text;
    bool screen = false; // text is the screen rather than the output stream
    bool alternateScreen = false;
    std::uint64_t offset = 0; // output bytes since the start; the next `after`
    bool atPrompt = false;
    std::optional<std::int32_t> exitCode;
    std::optional<TerminalWaitReason> reason; // none for reads, set for waits

    static constexpr std::string_view json_name = "TerminalOutput";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("text", &TerminalOutput::text),
                          required("screen", &TerminalOutput::screen),
                          required("alternateScreen", &TerminalOutput::alternateScreen),
                          required("offset", &TerminalOutput::offset),
                          required("atPrompt", &TerminalOutput::atPrompt),
                          optional("exitCode", &TerminalOutput::exitCode),
                          optional("reason", &TerminalOutput::reason)};
    }
    friend bool operator==(const TerminalOutput&, const TerminalOutput&) = default;
};

} // namespace mg_proto::domain
