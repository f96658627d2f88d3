#pragma once
// The state marks shown for chats and workspaces, the stack of marks a row shows, and the shared
// colours of marks and lanes (named here; the views map each name to one colour).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mgkit {

enum class StateIcon { doing, monitoring, needsInput, review, done, failed, scheduledRun, merged, removed, idle,
                       sleeping, orchestrator };

// The words an icon stands for: "Working", "Needs input", "Asleep", ...
std::string_view label(StateIcon icon);

enum class PaletteColor { yellow, blue, green, yellowStrong, blueStrong, greenStrong, orange, red };

// Each distinct icon once, most pressing first, whatever the order and repeats of the input.
class StateStack {
public:
    StateStack() = default;
    explicit StateStack(std::initializer_list<StateIcon> icons) : StateStack(std::vector<StateIcon>(icons)) {}
    explicit StateStack(const std::vector<StateIcon>& icons);

    const std::vector<StateIcon>& icons() const { return icons_; }
    // The icons' words in stack order, joined with ", "; empty for an empty stack.
    std::string label() const;
    friend bool operator==(const StateStack&, const StateStack&) = default;

private:
    std::vector<StateIcon> icons_;
};

} // namespace mgkit
