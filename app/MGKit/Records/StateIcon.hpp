#pragma once
// The state marks shown for chats and workspaces, the stack of marks a row shows, and the shared
// colours of marks and lanes: each palette colour is a pair of 24-bit sRGB values, one for the
// light and one for the dark appearance.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mgkit {

enum class StateIcon { doing, monitoring, needsInput, review, done, failed, scheduledRun, merged, removed, idle,
                       sleeping, orchestrator };
inline constexpr StateIcon allStateIcons[] = {
    StateIcon::doing,  StateIcon::monitoring, StateIcon::needsInput, StateIcon::review,
    StateIcon::done,   StateIcon::failed,     StateIcon::scheduledRun, StateIcon::merged,
    StateIcon::removed, StateIcon::idle,      StateIcon::sleeping,   StateIcon::orchestrator};

// The words an icon stands for: "Working", "Needs input", "Asleep", ...
std::string_view label(StateIcon icon);
// "doing", "needsInput", ...; and back (none for any other text).
std::string_view rawValue(StateIcon icon);
std::optional<StateIcon> stateIconNamed(std::string_view raw);
// The glyph in rows, and the glyph of a status lane's header (circled for the three lanes).
std::string_view symbol(StateIcon icon);
std::string_view laneSymbol(StateIcon icon);
// The mark of a workspace driven by an orchestrator.
inline constexpr std::string_view orchestratedSymbol = "arrow.turn.left.up";

// `secondary` is the views' secondary text colour; it has no values of its own.
enum class PaletteColor { yellow, blue, green, yellowStrong, blueStrong, greenStrong, orange, red, amber, purple,
                          teal, gray, secondary };
// 0xRRGGBB for the appearance; none for `secondary`.
std::optional<std::uint32_t> rgb(PaletteColor color, bool dark);
PaletteColor color(StateIcon icon);
PaletteColor strongColor(StateIcon icon);

// How an animated icon moves: a tap (working), a trace (monitoring), a wave (needs input).
enum class StateAnimation { tap, trace, wave };
std::optional<StateAnimation> animation(StateIcon icon);

// Each distinct icon once, most pressing first, whatever the order and repeats of the input. A
// stack of several cycles through them, one every 1.6 seconds, in step with the wall clock.
class StateStack {
public:
    static constexpr std::int64_t cycleIntervalMs = 1600;
    // 2001-01-01 00:00:00 UTC, in milliseconds since the Unix epoch: every stack counts its
    // cycles from there, so all of them change at the same moments.
    static constexpr std::int64_t cycleStartMs = 978307200000;

    StateStack() = default;
    explicit StateStack(std::initializer_list<StateIcon> icons) : StateStack(std::vector<StateIcon>(icons)) {}
    explicit StateStack(const std::vector<StateIcon>& icons);

    const std::vector<StateIcon>& icons() const { return icons_; }
    bool isEmpty() const { return icons_.empty(); }
    bool cycles() const { return icons_.size() > 1; }
    bool isIdle() const { return icons_.size() == 1 && icons_.front() == StateIcon::idle; }
    // The icons' words in stack order, joined with ", "; empty for an empty stack.
    std::string label() const;
    // The icon shown at that moment (milliseconds since the Unix epoch); a moment before the
    // cycle start counts backwards without a negative index. Not for an empty stack.
    StateIcon shown(std::int64_t unixMs) const;
    friend bool operator==(const StateStack&, const StateStack&) = default;

private:
    std::vector<StateIcon> icons_;
};

} // namespace mgkit
