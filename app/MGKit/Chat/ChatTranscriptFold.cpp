// A chat's journal folded into transcript entries: chunks joined into messages and thoughts,
// updates merged into their tool calls and subagents, notices held until the paragraph they
// interrupt is written, resumed subagents moved to where they resumed, subagent transcripts
// filled in, and consecutive tool calls grouped.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/TextBlocks.hpp"

namespace mgkit::ChatTranscript {

namespace {

namespace journal = mg_proto::domain::journal;

// The pointer reaches into `value` and is valid only as long as that is; a member that is absent
// or no string gives null.
const std::string* stringMember(const Json& value, std::string_view key) {
    const auto* m = member(value, key);
    return m && m->is_string() ? &m->as_string() : nullptr;
}

// The subagent an item was produced by, when the host tagged it.
const std::string* subagentTag(const JournalItem& item) {
    // Only updates can carry the tag, so prompts, errors and turn ends belong to the chat's own
    // transcript.
    const auto* update = std::get_if<journal::Update>(&item.body);
    if (!update || !hasMembers(update->update))
        return nullptr;
    return stringMember(update->update, mg_proto::domain::subagent_marker);
}

// The shared null gives a missing member something to refer to, so lookups can be chained without
// a test at each step.
const Json& memberOrNull(const Json& value, std::string_view key) {
    static const Json null;
    const auto* m = member(value, key);
    return m ? *m : null;
}

// A chunk without text gives an empty string, which appendChunk still treats as a chunk: it may
// open an entry.
std::string chunkText(const Json& update) {
    const auto* t = stringMember(memberOrNull(update, "content"), "text");
    return t ? *t : std::string();
}

// Folds one transcript in a single pass, items in journal order. The maps remember entries by
// index, since pointers would not survive the vector's growth; until finish, `entries_` may
// therefore only grow at its end.
class Fold {
public:
    void add(const JournalItem& item) {
        // Must come before the item is handled, so that the held notices stand ahead of whatever
        // entry the item adds.
        if (!held_.empty() && !keepsNoticesHeld(item))
            releaseHeld();
        std::visit([&](const auto& body) { handle(item, body); }, item.body);
    }

    // Gives the entries away, so it can only be the last call on a fold.
    Folded finish() && {
        Folded out{relocated(std::move(entries_)), !held_.empty()};
        return out;
    }

private:
    // Numbers from the journal keep an id the same when the journal is folded again.
    std::string seqId(const char* prefix, const JournalItem& item) const { return prefix + std::to_string(item.seq); }

    void handle(const JournalItem& item, const journal::UserPrompt& body) {
        entries_.emplace_back(entry::User{seqId("user-", item), body.content});
    }
    void handle(const JournalItem& item, const journal::FriendPromptDeclined& body) {
        entries_.emplace_back(entry::DeclinedPrompt{seqId("declined-", item), body.content});
    }
    void handle(const JournalItem& item, const journal::Error& body) {
        entries_.emplace_back(entry::Notice{seqId("error-", item), body.message, NoticeKind::error});
    }
    void handle(const JournalItem& item, const journal::TurnEnded& body) {
        // Marks the last message or thought as complete: the next chunk opens a new entry even if
        // it directly follows. An ending other than "cancelled" leaves no visible trace.
        turnClosed_ = true;
        if (body.stopReason == "cancelled")
            entries_.emplace_back(entry::Notice{seqId("turn-", item), "Stopped", NoticeKind::stopped});
    }
    void handle(const JournalItem&, const journal::Permission& body) {
        const auto& toolCall = memberOrNull(body.request, "toolCall");
        PermissionEntry p;
        p.id = body.promptId;
        p.toolTitle = text(toolCall, "title").value_or("Tool call");
        p.rawInput = JSONValue::fromProto(memberOrNull(toolCall, "rawInput"));
        if (const auto* opts = member(body.request, "options"); opts && opts->is_array())
            for (const auto& o : opts->as_array())
                p.options.push_back(permissionOption(o));
        // Taken before the append, when the size is exactly the index the new entry will get.
        prompts_[body.promptId] = entries_.size();
        entries_.emplace_back(std::move(p));
    }
    void handle(const JournalItem&, const journal::Question& body) {
        QuestionEntry q;
        q.id = body.promptId;
        q.message = text(body.request, "message").value_or("");
        q.fields = fields(memberOrNull(body.request, "requestedSchema"));
        prompts_[body.promptId] = entries_.size();
        entries_.emplace_back(std::move(q));
    }
    void handle(const JournalItem&, const journal::TerminalAsk& body) {
        prompts_[body.promptId] = entries_.size();
        entries_.emplace_back(TerminalAskEntry{body.promptId, body.terminalId, body.title, body.message, std::nullopt});
    }
    // Fills the answer into the prompt's entry where it already stands and adds none. A resolution
    // for an unknown prompt is ignored, and a second one replaces the first.
    void handle(const JournalItem&, const journal::PromptResolved& body) {
        auto it = prompts_.find(body.promptId);
        if (it == prompts_.end())
            return;
        auto& e = entries_[it->second];
        if (auto* p = e.as<PermissionEntry>())
            p->answer = body.answer;
        else if (auto* q = e.as<QuestionEntry>())
            q->answer = body.answer;
        else if (auto* t = e.as<TerminalAskEntry>())
            t->answer = body.answer;
    }
    // Dispatches on the update's kind; an update without one, or with a kind not listed, leaves no
    // entry.
    void handle(const JournalItem& item, const journal::Update& body) {
        const auto& u = body.update;
        if (!hasMembers(u))
            return;
        const auto* kind = stringMember(u, "sessionUpdate");
        if (!kind)
            return;
        if (*kind == "agent_message_chunk") {
            // Media becomes an entry of its own, so text that follows it starts a new message.
            if (auto m = media(memberOrNull(u, "content")))
                entries_.emplace_back(MediaEntry{seqId("media-", item), m->attachmentId, m->mimeType, std::nullopt});
            else
                appendChunk(chunkText(u), item, false);
        } else if (*kind == "agent_thought_chunk") {
            appendChunk(chunkText(u), item, true);
        } else if (*kind == "tool_call" || *kind == "tool_call_update") {
            toolCall(u, item);
        } else if (*kind == "subagent_spawned" || *kind == "subagent_update") {
            subagentUpdate(u, item);
        } else if (*kind == "session_message") {
            // Shown like a prompt of the user, with the same id form. Only text blocks are kept,
            // and the entry is added even when none is left.
            entry::User user{seqId("user-", item), {}};
            if (const auto* content = member(u, "content"); content && content->is_array())
                for (const auto& element : content->as_array())
                    if (text(element, "type") == "text")
                        if (auto t = text(element, "text"))
                            user.content.emplace_back(mg_proto::domain::prompt::Text{std::move(*t)});
            entries_.emplace_back(std::move(user));
        } else if (*kind == "plan") {
            // Each plan update adds a new entry; earlier plans stay as they were.
            entry::Plan plan{seqId("plan-", item), {}};
            if (const auto* steps = member(u, "entries"); steps && steps->is_array())
                for (const auto& s : steps->as_array())
                    plan.steps.push_back(PlanStep{text(s, "content").value_or(""), text(s, "status").value_or("pending")});
            entries_.emplace_back(std::move(plan));
        } else if (*kind == "notice") {
            notice(u, item);
        }
    }

    // The message the next text chunk would extend, or null when the turn has ended or another
    // entry came last. The pointer is good only until `entries_` grows.
    const SharedText* openMessage() const {
        if (turnClosed_ || entries_.empty())
            return nullptr;
        const auto* a = entries_.back().as<entry::Assistant>();
        return a ? &a->text : nullptr;
    }

    // True for another notice, which joins the waiting ones, and for a text chunk that continues
    // the open message. A media chunk releases them, because it would add an entry behind the
    // message.
    bool keepsNoticesHeld(const JournalItem& item) const {
        const auto* update = std::get_if<journal::Update>(&item.body);
        if (!update || !hasMembers(update->update))
            return false;
        const auto* kind = stringMember(update->update, "sessionUpdate");
        if (!kind)
            return false;
        if (*kind == "notice")
            return true;
        return *kind == "agent_message_chunk" && openMessage() && !media(memberOrNull(update->update, "content"));
    }

    void releaseHeld() {
        for (auto& n : held_)
            entries_.push_back(std::move(n));
        held_.clear();
    }

    // Extends the last entry only if it is of the same sort, so a thought between two pieces of
    // text leaves two messages.
    void appendChunk(std::string chunk, const JournalItem& item, bool thought) {
        if (!turnClosed_ && !entries_.empty()) {
            auto& last = entries_.back();
            if (thought) {
                if (auto* t = last.as<ThoughtEntry>()) {
                    t->text += chunk;
                    t->endedAt = item.at;
                    turnClosed_ = false;
                    return;
                }
            } else if (auto* a = last.as<entry::Assistant>()) {
                a->text += chunk;
                a->seqs.last = item.seq;
                // More blocks than at the first held notice means the interrupted paragraph is
                // finished. If the message had 2 blocks then and this chunk starts a third, the
                // first 2 stay, the notices follow, and the rest becomes a new message.
                if (!held_.empty() && TextBlocks::starts(a->text).size() > heldBlocks_) {
                    auto prefixSize = TextBlocks::prefix(a->text, heldBlocks_).size();
                    // Copied out before the resize cuts it off. After releaseHeld `a` may dangle,
                    // as the vector can have grown, so the message must be cut first.
                    std::string rest(a->text.view().substr(prefixSize));
                    a->text.resize(prefixSize);
                    releaseHeld();
                    entries_.emplace_back(entry::Assistant{seqId("chunk-", item), std::move(rest), {item.seq, item.seq}});
                }
                turnClosed_ = false;
                return;
            }
        }
        if (thought)
            entries_.emplace_back(ThoughtEntry{seqId("chunk-", item), std::move(chunk), item.at, item.at});
        else
            entries_.emplace_back(entry::Assistant{seqId("chunk-", item), std::move(chunk), {item.seq, item.seq}});
        // Reopens the turn, so that the chunks after this one join the entry just made.
        turnClosed_ = false;
    }

    void notice(const Json& u, const JournalItem& item) {
        auto message = text(u, "message");
        if (!message)
            message = text(u, "text");
        entry::Notice n{seqId("notice-", item), message.value_or(""), NoticeKind::info};
        // Waits only behind a message that already has a block; otherwise there is no paragraph to
        // interrupt and the notice goes straight in.
        if (const auto* open = openMessage(); open && !TextBlocks::starts(*open, 1).empty()) {
            // Counted for the first notice only; those that join it wait for the same paragraph to
            // end.
            if (held_.empty())
                heldBlocks_ = TextBlocks::starts(*open).size();
            held_.emplace_back(std::move(n));
            return;
        }
        entries_.emplace_back(std::move(n));
    }

    // A first report and an update are handled alike: an update for an unknown id creates the
    // call, and a repeated report merges into the existing one. Without an id the call gets one
    // from its sequence number.
    void toolCall(const Json& u, const JournalItem& item) {
        const auto* given = stringMember(u, "toolCallId");
        std::string id = given ? *given : seqId("tool-", item);
        if (auto it = tools_.find(id); it != tools_.end())
            if (auto* call = entries_[it->second].as<ToolCallEntry>()) {
                merge(u, item.at, *call);
                return;
            }
        ToolCallEntry call;
        call.id = id;
        // These stand in for what the first payload does not say, so they are set before the
        // merge.
        call.title = "Tool";
        call.kind = "other";
        call.status = "pending";
        call.startedAt = item.at;
        merge(u, item.at, call);
        tools_[std::move(id)] = entries_.size();
        entries_.emplace_back(std::move(call));
    }

    // Finds or creates the subagent and then applies what the update carries; a missing title or
    // description leaves the earlier one in place.
    void subagentUpdate(const Json& u, const JournalItem& item) {
        const auto* given = stringMember(u, "sessionId");
        if (!given)
            given = stringMember(u, "subagentSessionId");
        std::string id = given ? *given : seqId("child-", item);
        SubagentEntry* sub = nullptr;
        if (auto it = subagents_.find(id); it != subagents_.end())
            sub = entries_[it->second].as<SubagentEntry>();
        if (!sub) {
            SubagentEntry fresh;
            fresh.id = id;
            fresh.title = "Sub-agent";
            fresh.state = "running";
            fresh.startSeq = item.seq;
            fresh.startedAt = item.at;
            subagents_[id] = entries_.size();
            entries_.emplace_back(std::move(fresh));
            // Fetched after the append, since the entry was moved into the vector.
            sub = entries_.back().as<SubagentEntry>();
        }
        if (auto t = text(u, "title"))
            sub->title = std::move(*t);
        else if (auto n = text(u, "name"))
            sub->title = std::move(*n);
        if (auto d = text(u, "description"))
            sub->description = std::move(*d);
        else if (auto t = text(u, "task"))
            sub->description = std::move(*t);
        const auto& state = memberOrNull(u, "state");
        if (auto s = text(state, "state")) {
            // A new subagent starts as "running", so its first report is no resumption. The size
            // at this moment is the index of the next entry to come; a later resumption overwrites
            // it.
            if (*s == "running" && sub->state != "running") {
                resumedAt_[id] = entries_.size();
                sub->startedAt = item.at;
            }
            // Replaced with each state, so the reason of an earlier stop is gone once the subagent
            // runs again.
            sub->stopReason = text(state, "stopReason");
            // Any other state counts as an ending, and each such report moves the finishing time
            // to its own.
            if (*s == "running")
                sub->finishedAt.reset();
            else
                sub->finishedAt = item.at;
            // Set last, because the comparison above needs the old state and the move empties `s`.
            sub->state = std::move(*s);
        }
    }

    // Done after the whole pass, since moving entries earlier would falsify the indexes in the
    // maps. Without a resumption the order is already right.
    std::vector<ChatEntry> relocated(std::vector<ChatEntry> entries) const {
        if (resumedAt_.empty())
            return entries;
        std::vector<std::pair<double, std::size_t>> keys;
        keys.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            double key = static_cast<double>(i);
            // Half a step below the recorded index puts the subagent just ahead of the first entry
            // that came after it resumed. With five entries and the one at 1 resumed at size 4,
            // its key is 3.5 and the order becomes 0, 2, 3, 1, 4.
            if (const auto* sub = entries[i].subagent())
                if (auto it = resumedAt_.find(sub->id); it != resumedAt_.end())
                    key = static_cast<double>(it->second) - 0.5;
            keys.emplace_back(key, i);
        }
        // Subagents resumed at the same point share a key, and the index in the pair then keeps
        // their old order.
        std::stable_sort(keys.begin(), keys.end());
        std::vector<ChatEntry> out;
        out.reserve(entries.size());
        for (const auto& [key, i] : keys)
            out.push_back(std::move(entries[i]));
        return out;
    }

    std::vector<ChatEntry> entries_;
    std::unordered_map<std::string, std::size_t> tools_;
    std::unordered_map<std::string, std::size_t> prompts_;
    std::unordered_map<std::string, std::size_t> subagents_;
    std::unordered_map<std::string, std::size_t> resumedAt_;
    // Set by a turn's end and cleared by the next chunk of text or thought, not by other entries.
    bool turnClosed_ = false;
    // Notices waiting behind the open message, in order of arrival.
    std::vector<ChatEntry> held_;
    // Has a meaning only while `held_` is not empty.
    std::size_t heldBlocks_ = 0;
};

// The journal's items by the subagent that produced them (the chat's own under no tag), so each
// nested transcript walks its own items instead of the whole journal again.
struct Selection {
    // Pointers into the journal, as are the map's string_view keys into its tags, so the journal
    // must outlive the selection and stay unchanged.
    std::vector<const JournalItem*> own;
    std::unordered_map<std::string_view, std::vector<const JournalItem*>> bySubagent;

    explicit Selection(std::span<const JournalItem> journal) {
        for (const auto& item : journal) {
            if (const auto* tag = subagentTag(item))
                bySubagent[*tag].push_back(&item);
            else
                own.push_back(&item);
        }
    }
    // An id without tagged items gives the shared empty list, so such a subagent simply has an
    // empty transcript.
    const std::vector<const JournalItem*>& of(const std::optional<std::string>& subagent) const {
        static const std::vector<const JournalItem*> none;
        if (!subagent)
            return own;
        auto it = bySubagent.find(*subagent);
        return it == bySubagent.end() ? none : it->second;
    }
};

// Folds one level, then calls itself for each subagent found there. `ancestors` is the path from
// the requested transcript down to this one and leaves as it came in.
Folded foldedWithin(const Selection& selection, const std::optional<std::string>& subagent,
                    std::vector<std::string>& ancestors) {
    Fold fold;
    for (const auto* item : selection.of(subagent))
        fold.add(*item);
    Folded out = std::move(fold).finish();
    // The transcript's own id must be on the path before its subagents are looked at, so that one
    // naming itself is caught.
    if (subagent)
        ancestors.push_back(*subagent);
    std::vector<ChatEntry> kept;
    kept.reserve(out.entries.size());
    for (auto& e : out.entries) {
        if (auto* sub = e.as<SubagentEntry>()) {
            // A subagent naming itself or one of its ancestors would nest without end.
            if (std::find(ancestors.begin(), ancestors.end(), sub->id) != ancestors.end())
                continue;
            // At the limit a subagent is still listed but its transcript stays empty. Starting
            // from the chat the path is empty, so eight levels are filled. Only the nested entries
            // are taken over; whether notices were held there is not passed up.
            if (ancestors.size() < maxSubagentDepth)
                sub->entries = foldedWithin(selection, sub->id, ancestors).entries;
        }
        kept.push_back(std::move(e));
    }
    // Takes the id off again, so the same subagent may still appear in a sibling's transcript.
    if (subagent)
        ancestors.pop_back();
    // Grouped after the dropping, so tool calls on both sides of a dropped subagent end up in one
    // run.
    out.entries = grouped(std::move(kept));
    return out;
}

} // namespace

// Sorts the journal once for all levels; the temporary lives until the call returns.
Folded folded(std::span<const JournalItem> journal, const std::optional<std::string>& subagent) {
    std::vector<std::string> ancestors;
    return foldedWithin(Selection(journal), subagent, ancestors);
}

std::vector<ChatEntry> entries(std::span<const JournalItem> journal) { return folded(journal).entries; }

// Collects calls until another entry ends the run. Calls a and b followed by a message give the
// group "group-a", then the media of a and b, then the message. The id follows the first call, so
// it stays the same as the group grows.
std::vector<ChatEntry> grouped(std::vector<ChatEntry> entries) {
    std::vector<ChatEntry> out;
    out.reserve(entries.size());
    std::vector<ToolCallEntry> buffer;
    auto flush = [&] {
        if (buffer.empty())
            return;
        if (buffer.size() == 1)
            out.emplace_back(buffer.front());
        else
            out.emplace_back(entry::ToolGroup{"group-" + buffer.front().id, buffer});
        // A copy, because appending the media can reallocate `out` under a reference. For a run of
        // several calls this is the group's id, not that of the single call.
        const std::string sourceId = out.back().id();
        // The content index in the id, as in "media-a-0", keeps several media of one call apart.
        for (const auto& call : buffer)
            for (std::size_t i = 0; i < call.contents.size(); ++i)
                if (const auto* m = std::get_if<toolcontent::Media>(&call.contents[i]))
                    out.emplace_back(MediaEntry{"media-" + call.id + "-" + std::to_string(i), m->attachmentId,
                                                m->mimeType, sourceId});
        buffer.clear();
    };
    for (auto& e : entries) {
        if (auto* call = e.as<ToolCallEntry>()) {
            buffer.push_back(std::move(*call));
            continue;
        }
        flush();
        out.push_back(std::move(e));
    }
    // A run that reaches the end of the list has no entry after it to flush it.
    flush();
    return out;
}

} // namespace mgkit::ChatTranscript
