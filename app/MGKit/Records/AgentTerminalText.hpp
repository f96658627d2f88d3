/*
 * Fixed wording is kept as compile-time C strings, while functions build the texts that need a
 * code, a name or a title. The functions that choose a text for an answer or an activity return
 * these same constants, so a change here reaches them too.
 */
#pragma once
// The texts and symbols the screens showing agents' terminals share.

#include <cstdint>
#include <string>

#include "MGKit/Records/Prompts.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgkit::AgentTerminalText {

inline constexpr const char* symbol = "terminal";
inline constexpr const char* agentSymbol = "sparkles";
inline constexpr const char* open = "Open terminal";
inline constexpr const char* done = "Done";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* close = "Close Terminal";
inline constexpr const char* closeSymbol = "xmark";
inline constexpr const char* closed = "Terminal closed";
inline constexpr const char* typingSymbol = "keyboard";
inline constexpr const char* typing = "Agent typing";
inline constexpr const char* running = "Running";
inline constexpr const char* idle = "At the prompt";

// The sign is kept, so -1 gives "Exited -1".
std::string exited(std::int32_t code);
std::string openedBy(const std::string& name);
std::string askTitle(const std::string& terminalTitle);
// What an answered terminal-ask card says.
std::string outcome(const PromptAnswer& answer, const std::string& terminalTitle);

} // namespace mgkit::AgentTerminalText

namespace mgkit {
// An activity kind outside the four known ones reads as "At the prompt".
std::string label(const TerminalActivity& activity);
} // namespace mgkit
