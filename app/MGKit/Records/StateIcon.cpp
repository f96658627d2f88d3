/*
 * Holds the looks of the state marks in one table and the palette's colours in another, both
 * indexed by enum value. The free functions each read one column of a mark's row, and the reverse
 * lookup searches the same rows by raw name. StateStack puts a chat's marks in order of urgency
 * when built, then works out from the clock alone which one to show, so it needs no timer state.
 */
#include "MGKit/Records/StateIcon.hpp"

#include <algorithm>
#include <array>

#include "MGKit/Records/StateIconLane.hpp"

namespace mgkit {

namespace {

// The views point at string literals, so what the accessors return stays valid for the whole run.
struct IconStyle {
    std::string_view raw, label, symbol, laneSymbol;
    PaletteColor color, strong;
    std::optional<StateAnimation> animation;
    std::optional<mg_proto::domain::WorkspaceStatus> lane;
};

using P = PaletteColor;
using A = StateAnimation;
using L = mg_proto::domain::WorkspaceStatus;
// Rows must stand in the order of the StateIcon enum, since `style` indexes by its value. A new
// icon needs a row at the same position, a higher array size, and entries in `allStateIcons` and
// in the priority list of StateStack.
constexpr std::array<IconStyle, 12> styles{{
    {"doing", "Working", "hammer.fill", "hammer.circle.fill", P::yellow, P::yellowStrong, A::tap, L::Doing},
    {"monitoring", "Monitoring", "waveform.path.ecg", "waveform.path.ecg", P::yellow, P::yellowStrong, A::trace, L::Doing},
    {"needsInput", "Needs input", "hand.raised.fill", "hand.raised.fill", P::orange, P::orange, A::wave, std::nullopt},
    {"review", "Review", "magnifyingglass", "magnifyingglass.circle.fill", P::blue, P::blueStrong, std::nullopt, L::Review},
    {"done", "Done", "checkmark", "checkmark.circle.fill", P::green, P::greenStrong, std::nullopt, L::Done},
    {"failed", "Failed", "xmark", "xmark", P::red, P::red, std::nullopt, std::nullopt},
    {"scheduledRun", "Scheduled run", "clock.fill", "clock.fill", P::secondary, P::secondary, std::nullopt, std::nullopt},
    {"merged", "Merged", "arrow.triangle.pull", "arrow.triangle.pull", P::purple, P::purple, std::nullopt, std::nullopt},
    {"removed", "Removed", "xmark.bin.fill", "xmark.bin.fill", P::gray, P::gray, std::nullopt, std::nullopt},
    {"idle", "Idle", "moon.fill", "moon.fill", P::secondary, P::secondary, std::nullopt, std::nullopt},
    {"sleeping", "Asleep", "moon.zzz.fill", "moon.zzz.fill", P::secondary, P::secondary, std::nullopt, std::nullopt},
    {"orchestrator", "Orchestrator", "crown.fill", "crown.fill", P::amber, P::amber, std::nullopt, std::nullopt},
}};

// Does no bounds check, so the icon must be one of the enum's named values.
const IconStyle& style(StateIcon icon) { return styles[static_cast<std::size_t>(icon)]; }

} // namespace

std::string_view label(StateIcon icon) { return style(icon).label; }
std::string_view rawValue(StateIcon icon) { return style(icon).raw; }
std::string_view symbol(StateIcon icon) { return style(icon).symbol; }
std::string_view laneSymbol(StateIcon icon) { return style(icon).laneSymbol; }
PaletteColor color(StateIcon icon) { return style(icon).color; }
PaletteColor strongColor(StateIcon icon) { return style(icon).strong; }
std::optional<StateAnimation> animation(StateIcon icon) { return style(icon).animation; }
std::optional<mg_proto::domain::WorkspaceStatus> lane(StateIcon icon) { return style(icon).lane; }

// The match is exact and minds case: "needsInput" is found, "Needs input" is a label and gives
// none.
std::optional<StateIcon> stateIconNamed(std::string_view raw) {
    for (auto icon : allStateIcons)
        if (rawValue(icon) == raw) return icon;
    return std::nullopt;
}

std::optional<std::uint32_t> rgb(PaletteColor color, bool dark) {
    struct Pair {
        std::uint32_t light, dark;
    };
    // Indexed by PaletteColor, so the pairs keep the enum's order. `secondary` comes last in the
    // enum and has no pair.
    static constexpr std::array<Pair, 12> values{{
        {0xFFCC00, 0xFFD60A}, // yellow
        {0x007AFF, 0x0A84FF}, // blue
        {0x28CD41, 0x32D74B}, // green
        {0xE0A500, 0xFFD60A}, // yellowStrong
        {0x0055B3, 0x0A84FF}, // blueStrong
        {0x1C902E, 0x32D74B}, // greenStrong
        {0xFF9500, 0xFF9F0A}, // orange
        {0xFF3B30, 0xFF453A}, // red
        {0xFFAB00, 0xFFB50A}, // amber
        {0xAF52DE, 0xBF5AF2}, // purple
        {0x59ADC4, 0x6AC4DC}, // teal
        {0x8E8E93, 0x98989D}, // gray
    }};
    // Must come before the lookup: `secondary` has the value 12, one past the end of the array.
    if (color == PaletteColor::secondary) return std::nullopt;
    const auto& p = values[static_cast<std::size_t>(color)];
    return dark ? p.dark : p.light;
}

std::string StateStack::label() const {
    std::string out;
    for (auto icon : icons_) {
        if (!out.empty()) out += ", ";
        out += mgkit::label(icon);
    }
    return out;
}

// Depends on the given time and the stack's size only, so stacks of equal size are at the same
// position at any moment.
StateIcon StateStack::shown(std::int64_t unixMs) const {
    const auto n = static_cast<std::int64_t>(icons_.size());
    // An empty stack answers idle, which also keeps the remainder below from dividing by zero.
    if (n == 0) return StateIcon::idle;
    const auto since = unixMs - cycleStartMs;
    // Whole intervals, cut toward zero as the cycle counts them; the index stays non-negative.
    const auto k = since / cycleIntervalMs;
    // C++ gives a negative remainder for a negative k, so n is added before the second remainder.
    // With three icons, 4,000 ms after the start gives k = 2 and index 2; 2,000 ms before it gives
    // k = -1, then (-1 + 3) % 3 = 2.
    return icons_[static_cast<std::size_t>(((k % n) + n) % n)];
}

StateStack::StateStack(const std::vector<StateIcon>& icons) {
    // Most pressing first. The constructor walks this list rather than the input, which both sorts
    // the icons and keeps one of each; an icon left out of it would vanish from stacks.
    static constexpr std::array priority{StateIcon::needsInput, StateIcon::failed,       StateIcon::doing,
                                         StateIcon::monitoring, StateIcon::review,       StateIcon::done,
                                         StateIcon::idle,       StateIcon::sleeping,     StateIcon::scheduledRun,
                                         StateIcon::merged,     StateIcon::removed,      StateIcon::orchestrator};
    for (auto icon : priority)
        if (std::find(icons.begin(), icons.end(), icon) != icons.end()) icons_.push_back(icon);
}

} // namespace mgkit
