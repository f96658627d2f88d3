#pragma once
// Tool calls in which an agent runs the system's own `mg` command-line tool (through its shell
// tool) or loads the system's skill, recognised and parsed into subcommand, arguments and long
// options. The shell line is split the way a POSIX shell does for the common cases.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

namespace ShellCommandLine {
// The simple commands of a line, each as its words; commands without words are left out.
std::vector<std::vector<std::string>> commands(std::string_view line);
} // namespace ShellCommandLine

struct MGCommand {
    std::vector<std::string> subcommand;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options; // by name without "--"; "" for a bare option

    // The command of the line that runs `mg`; none when no command does.
    static std::optional<MGCommand> parse(std::string_view shell);
    std::string name() const;
    friend bool operator==(const MGCommand&, const MGCommand&) = default;
};

struct MGSkill {
    friend bool operator==(const MGSkill&, const MGSkill&) = default;
};

using MGCall = std::variant<MGSkill, MGCommand>;

std::optional<MGCall> mgCall(const ToolCallEntry& call);

} // namespace mgkit
