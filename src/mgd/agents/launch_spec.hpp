#pragma once
// What starts one chat's agent process: a program and its arguments (never a shell line) and the
// variables added to the process environment.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mgd::agents::registry {

struct AgentSpec {
    std::string id;   // the agent id that was resolved
    std::string name; // its display name
    // The program: absolute, relative with a folder part, or a bare name searched on PATH when
    // the process starts. Empty when nothing can run this agent.
    std::filesystem::path command;
    std::vector<std::string> args;
    // On top of the agent process's environment; a later source of the same name wins.
    std::map<std::string, std::string> env;

    friend bool operator==(const AgentSpec&, const AgentSpec&) = default;
};

} // namespace mgd::agents::registry
