/*
 * Builds the terminal texts that depend on a value and picks the wording for a finished ask or a
 * terminal's current activity, falling back on the header's constants where no value is needed.
 */
#include "MGKit/Records/AgentTerminalText.hpp"

namespace mgkit::AgentTerminalText {

std::string exited(std::int32_t code) { return "Exited " + std::to_string(code); }
std::string openedBy(const std::string& name) { return "Opened by " + name; }
std::string askTitle(const std::string& terminalTitle) { return "Run the prepared command in " + terminalTitle; }

std::string outcome(const PromptAnswer& answer, const std::string& terminalTitle) {
    using mg_proto::domain::TerminalAskOutcome;
    const auto* t = std::get_if<mg_proto::domain::answer::Terminal>(&answer);
    // Any other kind of answer in the variant reads as cancelled, so callers need not check the
    // kind first.
    if (!t) return "Cancelled";
    switch (t->outcome) {
    case TerminalAskOutcome::Entered: return "Ran in " + terminalTitle;
    case TerminalAskOutcome::Done: return done;
    case TerminalAskOutcome::Closed: return closed;
    case TerminalAskOutcome::Cancelled: return "Cancelled";
    }
    // An outcome outside the four cases ends up here and gets the same words as a cancelled ask.
    return "Cancelled";
}

} // namespace mgkit::AgentTerminalText

namespace mgkit {

std::string label(const TerminalActivity& activity) {
    switch (activity.kind) {
    // The exit code is read for this kind alone; code 1 gives "Exited 1".
    case TerminalActivity::exited: return AgentTerminalText::exited(activity.exitCode);
    case TerminalActivity::agentTyping: return AgentTerminalText::typing;
    case TerminalActivity::running: return AgentTerminalText::running;
    case TerminalActivity::idle: return AgentTerminalText::idle;
    }
    return AgentTerminalText::idle;
}

} // namespace mgkit
