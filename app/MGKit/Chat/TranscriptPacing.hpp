#pragma once
// The paced reveal of one transcript: which rows, text blocks and tool calls are shown yet, which
// finished calls still look running, which groups folded, and whether the working indicator
// shows. A plain value owned by the view's pacer on the main thread; time comes in as a
// parameter (monotonic seconds), so the rules run without a clock of their own.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Chat/TextBlocks.hpp"

namespace mgkit {

struct TranscriptStep {
    enum class Kind : std::uint8_t { reveal, block, group, call, finish, fold, stopWorking };
    Kind kind = Kind::stopWorking;
    std::string id;         // row id, or the call / subagent id of `finish`
    std::int64_t index = 0; // block or call number of `block` and `call`

    static TranscriptStep reveal(std::string row) { return {Kind::reveal, std::move(row), 0}; }
    static TranscriptStep block(std::string row, std::int64_t n) { return {Kind::block, std::move(row), n}; }
    static TranscriptStep group(std::string row) { return {Kind::group, std::move(row), 0}; }
    static TranscriptStep call(std::string row, std::int64_t n) { return {Kind::call, std::move(row), n}; }
    static TranscriptStep finish(std::string id) { return {Kind::finish, std::move(id), 0}; }
    static TranscriptStep fold(std::string row) { return {Kind::fold, std::move(row), 0}; }
    static TranscriptStep stopWorking() { return {}; }

    // Steps after which drawn rows may get shorter.
    bool shrinksRows() const noexcept { return kind == Kind::finish || kind == Kind::fold; }
    friend auto operator<=>(const TranscriptStep&, const TranscriptStep&) = default;
};

struct PacedStep {
    std::vector<TranscriptStep> steps;
    double duration = 0;
    friend bool operator==(const PacedStep&, const PacedStep&) = default;
};

struct PacedTranscript {
    std::vector<ChatEntry> entries;
    // For each entry, the place of the given entry it is unchanged from, or -1 for a paced copy
    // (a reply's first blocks, a call still shown running): a caller that numbers the given
    // entries knows those are the same.
    std::vector<std::ptrdiff_t> sources;
    std::set<std::string> openGroups;
    std::set<std::string> spacedGroups;
    bool showsWorking = false;
    friend bool operator==(const PacedTranscript&, const PacedTranscript&) = default;
};

class TranscriptPacing {
public:
    static constexpr double stepDuration = 0.22;
    static constexpr double minStepDuration = 0.08;
    static constexpr double maxLag = 1.0;
    static constexpr std::int64_t all = std::numeric_limits<std::int64_t>::max();
    // Waiting paragraphs of one reply named as steps of their own; the rest are taken in the last.
    static constexpr std::int64_t maxBlockSteps = 16;

    struct RowProgress {
        std::int64_t blocks = 1;
        std::int64_t calls = 1;
        bool isGrouped = false;
        bool isOpen = true;
        static RowProgress whole() { return {all, all, true, false}; }
        friend auto operator<=>(const RowProgress&, const RowProgress&) = default;
    };

    std::set<std::string> userExpanded;
    bool isWorking = false;

    const std::optional<std::string>& key() const noexcept { return key_; }
    bool showsWorking() const noexcept { return showsWorking_; }
    const std::set<std::string>& runningShown() const noexcept { return runningShown_; }
    const std::map<TranscriptStep, double>& pendingSince() const noexcept { return pendingSince_; }
    const std::unordered_map<std::string, RowProgress>& rows() const noexcept { return rows_; }

    // What is drawn while pacing; `whole` is the unpaced view.
    PacedTranscript shown(std::span<const ChatEntry> entries, const std::string& key) const;
    // The same, taking the entries it shows whole from `earlier`, which this pacing showed of the
    // given entries less `added` entries at their front (the ones at its sources, the same as
    // the given ones there): moved, not copied. `earlier` is left for dropping.
    PacedTranscript shown(std::span<const ChatEntry> entries, const std::string& key, PacedTranscript&& earlier,
                          std::size_t added) const;
    // The same when nothing of this pacing changed for the entries after the `added` ones since
    // `earlier` was made: only those are looked at, `earlier` is taken over whole.
    PacedTranscript shownBefore(std::span<const ChatEntry> entries, const std::string& key, PacedTranscript&& earlier,
                                std::size_t added) const;
    static PacedTranscript whole(std::span<const ChatEntry> entries, bool isWorking);
    // Shows everything present at once; a new key forgets the previous transcript's rows.
    void showAll(std::span<const ChatEntry> entries, const std::string& key);
    // Entries put in front of those of the last `showAll`, as showing them all at once would take
    // them, when neither that call's latest entry nor anything since changed.
    void showAllBefore(std::span<const ChatEntry> earlier);
    // Entries put in front of observed ones with nothing pending, as observing them all would
    // take them: shown whole.
    void observeBefore(std::span<const ChatEntry> earlier);
    // Records the entries and when each of their pending steps was first seen; whether any is.
    bool observe(std::span<const ChatEntry> entries, double now);

    std::vector<TranscriptStep> pendingSteps(std::span<const ChatEntry> entries) const;
    // Observes, applies the next step (or a catch-up batch once the reveal lags a second), and
    // says how long to animate it; nothing when nothing is pending.
    std::optional<PacedStep> advance(std::span<const ChatEntry> entries, double now);

    std::size_t earlierCount(std::span<const ChatEntry> entries) const;
    ChatEntry shown(const ChatEntry& entry, const RowProgress& progress) const;
    // Whether `shown` gives the entry itself.
    bool showsWhole(const ChatEntry& entry, const RowProgress& progress) const;
    std::vector<TranscriptStep> entrySteps(std::span<const ChatEntry> entries) const;
    void apply(const TranscriptStep& step, std::span<const ChatEntry> entries);
    static std::vector<TranscriptStep> batch(const std::vector<TranscriptStep>& steps);
    static std::optional<std::string> latestGroup(std::span<const ChatEntry> entries);

private:
    RowProgress allShown(const ChatEntry& entry, const std::optional<std::string>& latest) const;
    void stepsOf(const ChatEntry& entry, const std::optional<std::string>& latest,
                 std::vector<TranscriptStep>& out) const;

    std::optional<std::string> key_;
    // Looked up for every entry each time the pacer looks: hashed, not ordered.
    std::unordered_map<std::string, RowProgress> rows_;
    std::set<std::string> runningShown_;
    std::map<TranscriptStep, double> pendingSince_;
    bool showsWorking_ = false;
    // The block scans of the replies being paced, by row: each chunk reads only its new lines.
    // A cache of what the texts hold, so copies of the state (the pacer's look-ahead) share it
    // rather than copy a reply of megabytes.
    TextBlocks::Scan& scanOf(const std::string& rowId) const;
    std::shared_ptr<std::map<std::string, TextBlocks::Scan>> scans_ =
        std::make_shared<std::map<std::string, TextBlocks::Scan>>();
    std::vector<TranscriptStep> observed(std::span<const ChatEntry> entries, double now);
};

// Whether an update is paced: the first one after the transcript starts and after each
// reconnection is shown at once.
class TranscriptCatchUp {
public:
    void start(std::int64_t connection) { caughtUp_ = connection; }
    bool paces(std::int64_t connection) {
        const bool same = caughtUp_ && *caughtUp_ == connection;
        caughtUp_ = connection;
        return same;
    }
    const std::optional<std::int64_t>& caughtUp() const noexcept { return caughtUp_; }

private:
    std::optional<std::int64_t> caughtUp_;
};

} // namespace mgkit
