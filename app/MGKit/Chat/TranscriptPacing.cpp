/*
 * Lets the view of a chat trail behind its real entries, so that new rows, paragraphs, tool calls
 * and finishes appear step by step. What has been shown is kept as the progress of each row, the
 * ids still shown as running, and whether the working sign is up. `showAll` starts a chat under
 * its key; after that `advance` compares the entries with this progress, picks the next step or a
 * batch and applies it, and `shown` builds the entries to display. For a key other than the one
 * held, everything is shown at once.
 */
#include "MGKit/Chat/TranscriptPacing.hpp"

#include <algorithm>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/TextBlocks.hpp"

namespace mgkit {

namespace {

// Any status but these two counts as finished, a failed or unfamiliar one too.
bool finished(const std::string& status) { return status != "pending" && status != "in_progress"; }

// A call that has ended, but whose finish step has not been applied, keeps looking as if it ran:
// the status is put back and the end time removed, on a copy.
ToolCallEntry runningLook(ToolCallEntry call, const std::set<std::string>& runningShown) {
    if (finished(call.status) && runningShown.contains(call.id)) {
        call.status = "in_progress";
        call.finishedAt.reset();
    }
    return call;
}

const ChatEntry* withRow(std::span<const ChatEntry> entries, const std::string& rowId) {
    for (const auto& e : entries)
        if (e.rowId() == rowId)
            return &e;
    return nullptr;
}

} // namespace

// How many entries stand before the first row with known progress. With rows C and D known, the
// entries A B C D give 2: A and B were put in front of what is paced. Unknown rows after that
// point are new ones waiting for their reveal. When no row is known the count is 0, so all entries
// are new.
std::size_t TranscriptPacing::earlierCount(std::span<const ChatEntry> entries) const {
    if (rows_.empty())
        return 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (rows_.contains(entries[i].rowId()))
            return i;
    return 0;
}

TextBlocks::Scan& TranscriptPacing::scanOf(const std::string& rowId) const {
    // Few replies are paced at once; past that the scans start over.
    auto& scans = *scans_;
    // With five scans held, asking for a sixth row drops them all. That costs a fresh read of the
    // text, never a wrong result, but a reference returned earlier must not be used after such a
    // call.
    if (scans.size() > 4 && !scans.contains(rowId)) scans.clear();
    return scans[rowId];
}

// One entry as far as its progress goes. `showsWhole` answers whether this would leave the entry
// as it is, so the two must be changed together.
ChatEntry TranscriptPacing::shown(const ChatEntry& entry, const RowProgress& progress) const {
    if (const auto* said = entry.as<entry::Assistant>()) {
        if (progress.blocks == all)
            return entry;
        // The shown blocks are the start of the text: a copy sharing it, however long.
        auto copy = *said;
        // Only the length of the scan's prefix is used. For "One", a blank line and "Two", the
        // blocks start at 0 and 5, so one block shown keeps the first 5 bytes.
        copy.text = said->text.prefix(
            scanOf(entry.rowId()).prefix(said->text, static_cast<std::size_t>(std::max<std::int64_t>(0, progress.blocks))).size());
        return copy;
    }
    if (const auto* call = entry.as<ToolCallEntry>())
        return runningLook(*call, runningShown_);
    if (const auto* group = entry.as<entry::ToolGroup>()) {
        // The entry may hold fewer calls than were shown before, so the count is held to what is
        // there.
        const auto taken = static_cast<std::size_t>(
            std::clamp<std::int64_t>(progress.calls, 0, static_cast<std::int64_t>(group->calls.size())));
        std::vector<ToolCallEntry> calls;
        calls.reserve(taken);
        for (std::size_t i = 0; i < taken; ++i)
            calls.push_back(runningLook(group->calls[i], runningShown_));
        // A group's only shown call looks like a plain tool call until the group step has been
        // applied.
        if (calls.size() == 1 && !progress.isGrouped)
            return std::move(calls.front());
        return entry::ToolGroup{group->id, std::move(calls)};
    }
    if (const auto* sub = entry.as<SubagentEntry>()) {
        if (sub->isRunning() || !runningShown_.contains(sub->id))
            return entry;
        auto copy = *sub;
        copy.state = "running";
        copy.stopReason.reset();
        copy.finishedAt.reset();
        return copy;
    }
    return entry;
}

// True only when `shown` would give the entry unchanged, which lets callers skip the copy. A reply
// whose blocks are counted is never whole, even with all of them shown, since its progress is not
// `all`.
bool TranscriptPacing::showsWhole(const ChatEntry& entry, const RowProgress& progress) const {
    if (entry.is<entry::Assistant>())
        return progress.blocks == all;
    auto callWhole = [this](const ToolCallEntry& call) { return !(finished(call.status) && runningShown_.contains(call.id)); };
    if (const auto* call = entry.as<ToolCallEntry>())
        return callWhole(*call);
    if (const auto* group = entry.as<entry::ToolGroup>()) {
        const auto n = static_cast<std::int64_t>(group->calls.size());
        // A single ungrouped call fails here because `shown` turns it into a plain call, not a
        // group.
        if (std::clamp<std::int64_t>(progress.calls, 0, n) != n || (n == 1 && !progress.isGrouped))
            return false;
        return std::all_of(group->calls.begin(), group->calls.end(), callWhole);
    }
    if (const auto* sub = entry.as<SubagentEntry>())
        return sub->isRunning() || !runningShown_.contains(sub->id);
    return true;
}

// The view without pacing: each entry is its own source, and only a group at the very end, media
// aside, is open.
PacedTranscript TranscriptPacing::whole(std::span<const ChatEntry> entries, bool isWorking) {
    PacedTranscript out;
    out.entries.assign(entries.begin(), entries.end());
    out.sources.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) out.sources[i] = std::ptrdiff_t(i);
    if (auto latest = latestGroup(entries))
        out.openGroups.insert(*latest);
    out.showsWorking = isWorking;
    return out;
}

PacedTranscript TranscriptPacing::shown(std::span<const ChatEntry> entries, const std::string& key) const {
    return shown(entries, key, PacedTranscript{}, 0);
}

// Builds the view, moving rows over from `earlier` where it can. `added` is how many entries were
// put in front since that view was made. A moved row is not compared with its entry, so the
// entries that `earlier` showed whole must not have changed. `earlier` is used up.
PacedTranscript TranscriptPacing::shown(std::span<const ChatEntry> entries, const std::string& key, PacedTranscript&& earlier,
                                        std::size_t added) const {
    if (!key_ || *key_ != key)
        return whole(entries, isWorking);
    // Where each given entry stands in `earlier`, if it was shown whole there.
    std::vector<std::ptrdiff_t> before;
    // Places are usable only when there is one for each row; otherwise nothing is reused and each
    // row is built anew.
    if (earlier.sources.size() == earlier.entries.size() && !earlier.entries.empty()) {
        before.assign(entries.size(), -1);
        // A source is an entry's index at the time of the earlier view: source 3 with 2 entries
        // added in front is entry 5 now. A source of -1 marks a row shown in part, which is built
        // again.
        for (std::size_t k = 0; k < earlier.sources.size(); ++k)
            if (const auto at = earlier.sources[k]; at >= 0 && std::size_t(at) + added < entries.size())
                before[std::size_t(at) + added] = std::ptrdiff_t(k);
    }
    PacedTranscript out;
    out.entries.reserve(entries.size());
    out.sources.reserve(entries.size());
    auto add = [&](std::size_t i, const RowProgress& progress) {
        const auto& e = entries[i];
        const bool whole = showsWhole(e, progress);
        out.sources.push_back(whole ? std::ptrdiff_t(i) : -1);
        if (whole && !before.empty() && before[i] >= 0)
            out.entries.push_back(std::move(earlier.entries[std::size_t(before[i])]));
        else
            out.entries.push_back(shown(e, progress));
    };
    const auto n = earlierCount(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (i < n) {
            add(i, RowProgress::whole());
            continue;
        }
        auto row = rows_.find(e.rowId());
        // Not revealed yet, so left out. The view can therefore be shorter than the entries, and
        // its places must be read through `sources`.
        if (row == rows_.end())
            continue;
        add(i, row->second);
        if (e.is<entry::ToolGroup>()) {
            if (row->second.isOpen)
                out.openGroups.insert(e.id());
            if (row->second.isGrouped && row->second.calls == 1)
                out.spacedGroups.insert(e.id());
        }
    }
    out.showsWorking = showsWorking_;
    return out;
}

TranscriptPacing::RowProgress TranscriptPacing::allShown(const ChatEntry& e, const std::optional<std::string>& latest) const {
    RowProgress p;
    const auto* said = e.as<entry::Assistant>();
    // The latest reply may still grow, so its blocks are counted instead of set to `all`: with 3
    // blocks now, a fourth one waits for its own step, while text added to the third shows at
    // once.
    p.blocks = said && latest == said->id ? std::int64_t(scanOf(e.rowId()).starts(said->text).size()) : all;
    const auto* group = e.as<entry::ToolGroup>();
    p.calls = group ? static_cast<std::int64_t>(group->calls.size()) : 1;
    p.isGrouped = group != nullptr;
    p.isOpen = latest == e.id();
    return p;
}

// Puts the `added` entries in front of an earlier view without walking the later ones. Those are
// taken over as they stand, so `earlier` must be the view of the entries after the added ones at
// the present progress.
PacedTranscript TranscriptPacing::shownBefore(std::span<const ChatEntry> entries, const std::string& key,
                                              PacedTranscript&& earlier, std::size_t added) const {
    if (!key_ || *key_ != key || added > entries.size() || earlier.sources.size() != earlier.entries.size())
        return shown(entries, key, std::move(earlier), added);
    // The entries before the first row this pacing knows are shown whole, as `shown` takes them.
    const auto n = earlierCount(entries);
    // The shortcut holds when the first entry is already known, or no row is known (0), or when
    // exactly the added ones are unknown (`added`). Any other split is built in full.
    if (n != 0 && n != added) return shown(entries, key, std::move(earlier), added);
    auto out = n == 0 ? shown(entries.first(added), key) : whole(entries.first(added), showsWorking_);
    // `whole` opens the last group it is given, but here later entries follow, and `shown` leaves
    // groups before the known rows closed.
    if (n != 0) out.openGroups.clear();
    // The earlier view's places are of the entries after these.
    const auto taken = earlier.sources.size();
    out.entries.reserve(out.entries.size() + taken);
    out.sources.reserve(out.sources.size() + taken);
    for (std::size_t k = 0; k < taken; ++k) {
        const auto at = earlier.sources[k];
        out.sources.push_back(at >= 0 ? at + std::ptrdiff_t(added) : -1);
        out.entries.push_back(std::move(earlier.entries[k]));
    }
    out.openGroups.merge(earlier.openGroups);
    out.spacedGroups.merge(earlier.spacedGroups);
    out.showsWorking = showsWorking_;
    return out;
}

void TranscriptPacing::showAll(std::span<const ChatEntry> entries, const std::string& key) {
    // Progress belongs to one chat, so a new key drops all that was kept for the last one.
    if (!key_ || *key_ != key) {
        rows_.clear();
        runningShown_.clear();
        scans_->clear();
        key_ = key;
    }
    const auto latest = ChatTranscript::latestId(entries);
    for (const auto& e : entries) rows_[e.rowId()] = allShown(e, latest);
    for (const auto& e : entries)
        for (auto& id : e.runningIds())
            runningShown_.insert(std::move(id));
    showsWorking_ = isWorking;
    // The waiting times start over, or an old one could make the next step count as lagging.
    pendingSince_.clear();
}

void TranscriptPacing::showAllBefore(std::span<const ChatEntry> earlier) {
    // The latest entry is among the later ones, so none of these is it.
    for (const auto& e : earlier) {
        // Without a latest id, replies are shown in full and groups are closed. The rows are known
        // from here on, so `earlierCount` no longer counts them.
        rows_[e.rowId()] = allShown(e, std::nullopt);
        for (auto& id : e.runningIds()) runningShown_.insert(std::move(id));
    }
}

// Does for entries put in front what `observed` does for them, but works out no steps.
void TranscriptPacing::observeBefore(std::span<const ChatEntry> earlier) {
    for (const auto& e : earlier) {
        rows_[e.rowId()] = RowProgress::whole();
        for (auto& id : showsWhole(e, RowProgress::whole()) ? e.runningIds() : shown(e, RowProgress::whole()).runningIds())
            runningShown_.insert(std::move(id));
    }
}

bool TranscriptPacing::observe(std::span<const ChatEntry> entries, double now) { return !observed(entries, now).empty(); }

// Brings the records up to date, then lists the waiting steps. The order matters: rows in front
// are marked first so that they need no reveal, and running ids are noted before the steps are
// worked out. A call that was never shown running gets no finish step.
std::vector<TranscriptStep> TranscriptPacing::observed(std::span<const ChatEntry> entries, double now) {
    const auto n = earlierCount(entries);
    for (std::size_t i = 0; i < n; ++i)
        rows_[entries[i].rowId()] = RowProgress::whole();
    for (const auto& e : entries) {
        auto row = rows_.find(e.rowId());
        if (row == rows_.end())
            continue;
        // A row shown whole is its entry: no copy of it (of every row of a long chat, each time
        // the pacer looks).
        for (auto& id : showsWhole(e, row->second) ? e.runningIds() : shown(e, row->second).runningIds())
            runningShown_.insert(std::move(id));
    }
    // The working sign goes up at once, but comes down only through its own step.
    if (isWorking)
        showsWorking_ = true;
    auto steps = pendingSteps(entries);
    // Rebuilt on each look: a step still waiting keeps the time it was first seen, a new one gets
    // `now`, and one no longer waiting is dropped.
    std::map<TranscriptStep, double> next;
    for (const auto& s : steps) {
        auto held = pendingSince_.find(s);
        next.emplace_hint(next.end(), s, held == pendingSince_.end() ? now : held->second);
    }
    pendingSince_ = std::move(next);
    return steps;
}

// Lists the steps from what is shown of the entry to its present state, in the order they must be
// applied. An unknown row gets its reveal first and the rest counted from a fresh progress.
void TranscriptPacing::stepsOf(const ChatEntry& entry, const std::optional<std::string>& latest,
                               std::vector<TranscriptStep>& out) const {
    const auto& rowId = entry.rowId();
    RowProgress p;
    if (auto row = rows_.find(rowId); row != rows_.end())
        p = row->second;
    else
        out.push_back(TranscriptStep::reveal(rowId));

    if (const auto* said = entry.as<entry::Assistant>()) {
        // Of a long run of waiting paragraphs the first few and the last stand for all: one is
        // revealed at a time, a batch ends on the last, the oldest waits in front, and a reply of
        // megabytes no longer made tens of thousands of steps on every chunk.
        if (p.blocks != all)
            for (std::int64_t n = p.blocks, count = std::int64_t(scanOf(rowId).starts(said->text).size()); n < count; ++n) {
                // With 1 block shown of 100 and a limit of 4, the steps are 1, 2, 3, 4 and then
                // 99. Applying 99 shows all 100 blocks, the skipped ones included.
                if (n == p.blocks + maxBlockSteps && n < count - 1) n = count - 1;
                out.push_back(TranscriptStep::block(rowId, n));
            }
    } else if (const auto* call = entry.as<ToolCallEntry>()) {
        if (finished(call->status) && runningShown_.contains(call->id))
            out.push_back(TranscriptStep::finish(call->id));
    } else if (const auto* group = entry.as<entry::ToolGroup>()) {
        const auto c = static_cast<std::int64_t>(group->calls.size());
        const auto s = std::min(c, p.calls);
        // The group step comes before the calls it makes room for. With 1 of 3 calls shown, the
        // steps are group, call 1, call 2; a lone call is never turned into a group.
        if (p.calls < c && !p.isGrouped)
            out.push_back(TranscriptStep::group(rowId));
        for (auto i = s; i < c; ++i)
            out.push_back(TranscriptStep::call(rowId, i));
        // Only calls already shown can finish here; the others are first noted as running, if they
        // still are, when their own step is applied.
        for (std::int64_t i = 0; i < s; ++i) {
            const auto& shownCall = group->calls[static_cast<std::size_t>(i)];
            if (finished(shownCall.status) && runningShown_.contains(shownCall.id))
                out.push_back(TranscriptStep::finish(shownCall.id));
        }
        const bool allDone = std::all_of(group->calls.begin(), group->calls.end(),
                                         [](const ToolCallEntry& k) { return finished(k.status); });
        const bool expanded = std::any_of(group->calls.begin(), group->calls.end(),
                                          [&](const ToolCallEntry& k) { return userExpanded.contains(k.id); });
        // A group folds once it is no longer the latest entry, all its calls have ended, and the
        // user has none of them expanded.
        if (p.isOpen && latest != group->id && allDone && !expanded)
            out.push_back(TranscriptStep::fold(rowId));
    } else if (const auto* sub = entry.as<SubagentEntry>()) {
        if (!sub->isRunning() && runningShown_.contains(sub->id))
            out.push_back(TranscriptStep::finish(sub->id));
    }
}

std::vector<TranscriptStep> TranscriptPacing::entrySteps(std::span<const ChatEntry> entries) const {
    std::vector<TranscriptStep> out;
    const auto latest = ChatTranscript::latestId(entries);
    for (std::size_t i = earlierCount(entries); i < entries.size(); ++i)
        stepsOf(entries[i], latest, out);
    return out;
}

std::vector<TranscriptStep> TranscriptPacing::pendingSteps(std::span<const ChatEntry> entries) const {
    auto steps = entrySteps(entries);
    // Comes only when no entry has a step left, so the working sign goes last.
    if (steps.empty() && showsWorking_ && !isWorking)
        steps.push_back(TranscriptStep::stopWorking());
    return steps;
}

// Takes the steps up to the first fold, and a fold only by itself. Block, finish, fold, reveal
// gives block and finish; a list that starts with the fold gives just the fold.
std::vector<TranscriptStep> TranscriptPacing::batch(const std::vector<TranscriptStep>& steps) {
    if (steps.empty())
        return {};
    if (steps.front().kind == TranscriptStep::Kind::fold)
        return {steps.front()};
    auto fold = std::find_if(steps.begin(), steps.end(),
                             [](const TranscriptStep& s) { return s.kind == TranscriptStep::Kind::fold; });
    return {steps.begin(), fold};
}

// Applies one step, or a batch once the oldest waiting step is `maxLag` old, and returns what was
// applied and how long it should take. None when nothing waits.
std::optional<PacedStep> TranscriptPacing::advance(std::span<const ChatEntry> entries, double now) {
    auto steps = observed(entries, now);
    if (steps.empty())
        return std::nullopt;
    double oldest = now;
    bool seen = false;
    for (const auto& s : steps)
        if (auto t = pendingSince_.find(s); t != pendingSince_.end()) {
            oldest = seen ? std::min(oldest, t->second) : t->second;
            seen = true;
        }
    const bool lagging = now - oldest >= maxLag;
    auto chosen = lagging ? batch(steps) : std::vector<TranscriptStep>{steps.front()};
    // Applied in list order: a reveal creates the row that the block, group and call steps after
    // it look up.
    for (const auto& s : chosen)
        apply(s, entries);
    double duration = stepDuration;
    // A longer queue moves faster: 8 waiting steps take a quarter of `stepDuration` each, 3 take
    // two thirds, but never less than `minStepDuration`. A batch takes the full duration.
    if (!lagging && steps.size() > 2)
        duration = std::max(2 * stepDuration / static_cast<double>(steps.size()), minStepDuration);
    return PacedStep{std::move(chosen), duration};
}

// Changes the progress only; the entries are read to find out what runs. Steps for a row that is
// not known are ignored, apart from its reveal.
void TranscriptPacing::apply(const TranscriptStep& step, std::span<const ChatEntry> entries) {
    using K = TranscriptStep::Kind;
    auto row = rows_.find(step.id);
    const bool known = row != rows_.end();
    switch (step.kind) {
    case K::reveal: {
        rows_[step.id] = RowProgress{};
        // Only what the fresh row shows is noted as running, so a call hidden in a group is left
        // to its own step.
        if (const auto* e = withRow(entries, step.id))
            for (auto& id : shown(*e, RowProgress{}).runningIds())
                runningShown_.insert(std::move(id));
        break;
    }
    case K::block:
        if (known)
            row->second.blocks = step.index + 1;
        break;
    case K::group:
        if (known)
            row->second.isGrouped = true;
        break;
    case K::call:
        if (known) {
            // The index counts from 0 and the progress is a count, so showing call 2 makes it 3.
            row->second.calls = step.index + 1;
            if (const auto* e = withRow(entries, step.id))
                if (const auto* group = e->as<entry::ToolGroup>();
                    group && step.index >= 0 && static_cast<std::size_t>(step.index) < group->calls.size()) {
                    const auto& c = group->calls[static_cast<std::size_t>(step.index)];
                    if (!finished(c.status))
                        runningShown_.insert(c.id);
                }
        }
        break;
    case K::finish:
        // The id here is that of a call or a subagent, not of a row.
        runningShown_.erase(step.id);
        break;
    case K::fold:
        if (known)
            row->second.isOpen = false;
        break;
    case K::stopWorking:
        showsWorking_ = false;
        break;
    }
}

// The group at the end of the chat, with media after it skipped. A group followed by a reply gives
// none.
std::optional<std::string> TranscriptPacing::latestGroup(std::span<const ChatEntry> entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->isMedia())
            continue;
        if (const auto* group = it->as<entry::ToolGroup>())
            return group->id;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace mgkit
