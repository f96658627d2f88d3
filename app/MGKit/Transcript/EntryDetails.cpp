/*
 * Turns transcript entries into the maps that the views read by key. An entry routed as a tool run
 * is described by its calls, through toolCall; otherwise the entry's own type picks the branch,
 * and user and declined prompts share promptParts. The functions keep no state, so each result
 * depends on its arguments alone. Some keys are present only when they apply, others are present
 * with an invalid or empty value, and a view has to handle both.
 */
#include "MGKit/Transcript/EntryDetails.hpp"

#include <QVariantList>

#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Friends/FriendRecords.hpp"
#include "MGKit/Markdown/MarkdownDocument.hpp"
#include "MGKit/Records/AgentTerminalText.hpp"
#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Subagents/SubagentTrayModel.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"
#include "MGKit/Transcript/PromptCards.hpp"

namespace mgkit::EntryDetails {

namespace {

// A value that matches no case gives an empty string. The strings are what the view compares, so a
// change here needs the same change there.
QString headerName(ToolRunHeader h) {
    switch (h) {
    case ToolRunHeader::alone: return QStringLiteral("alone");
    case ToolRunHeader::space: return QStringLiteral("space");
    case ToolRunHeader::shown: return QStringLiteral("shown");
    }
    return {};
}

// An absent text becomes an invalid QVariant, which QML sees as undefined, while an empty text
// stays an empty string. The key is in the map either way.
QVariant optionalText(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

QString targetKind(MGTarget::Kind k) {
    switch (k) {
    case MGTarget::Kind::workspace: return QStringLiteral("workspace");
    case MGTarget::Kind::chat: return QStringLiteral("chat");
    case MGTarget::Kind::panel: return QStringLiteral("panel");
    }
    return {};
}

// Makes one map per field, in the order of the question. Each has the same keys whatever the
// field's kind, so a view can read "options" without checking "kind" first.
QVariantList questionFields(const QuestionEntry& q) {
    QVariantList out;
    for (const auto& f : q.fields) {
        // An absent title becomes an empty string. The detail is dereferenced on the word of
        // showsDetail, which must therefore be true only for a field that has one. The identifier
        // is built from the field's id: "name" gives "question-text-name".
        QVariantMap m{{QStringLiteral("id"), qs(f.id)},
                      {QStringLiteral("title"), qs(f.title.value_or(""))},
                      {QStringLiteral("showsHeading"), PromptCards::showsHeading(f)},
                      {QStringLiteral("detail"), PromptCards::showsDetail(f) ? qs(*f.detail) : QString()},
                      {QStringLiteral("placeholder"), PromptCards::placeholder(f)},
                      {QStringLiteral("textIdentifier"), QStringLiteral("question-text-") + qs(f.id)}};
        // Stays null for the kinds without choices. It points into q, so it is used only within
        // this turn of the loop.
        const std::vector<QuestionOption>* options = nullptr;
        if (const auto* single = std::get_if<QuestionField::Single>(&f.kind)) {
            m[QStringLiteral("kind")] = QStringLiteral("single");
            options = &single->options;
        } else if (const auto* multiple = std::get_if<QuestionField::Multiple>(&f.kind)) {
            m[QStringLiteral("kind")] = QStringLiteral("multiple");
            options = &multiple->options;
        } else if (std::holds_alternative<QuestionField::Text>(f.kind)) {
            m[QStringLiteral("kind")] = QStringLiteral("text");
        } else {
            // Takes whatever the tests above left over, so a kind added to the variant would show
            // as a toggle until it gets its own branch.
            m[QStringLiteral("kind")] = QStringLiteral("toggle");
        }
        // Empty for text and toggle fields. An option's identifier comes from its value, not its
        // title, so two options with one value in the same question would share it.
        QVariantList list;
        if (options)
            for (const auto& o : *options)
                list.push_back(QVariantMap{{QStringLiteral("value"), qs(o.value)},
                                           {QStringLiteral("title"), qs(o.title)},
                                           {QStringLiteral("detail"), qs(o.detail.value_or(""))},
                                           {QStringLiteral("identifier"), QStringLiteral("question-option-") + qs(o.value)}});
        m[QStringLiteral("options")] = list;
        out.push_back(m);
    }
    return out;
}

} // namespace

// Declined wins over queued: with both set the result is "declined-message".
QString messageIdentifier(bool isQueued, bool isDeclined) {
    if (isDeclined) return QStringLiteral("declined-message");
    return isQueued ? QStringLiteral("queued-message") : QStringLiteral("user-message");
}

// Lists the messages a fork carries over, oldest position first as they stand in the context, each
// with its attachments. The map has no "kind"; promptParts adds it when the fork is part of a
// prompt.
QVariantMap fork(const mg_proto::domain::ForkContext& context) {
    QVariantMap m;
    m[QStringLiteral("summary")] = summary(context);
    m[QStringLiteral("symbol")] = QStringLiteral("arrow.triangle.branch");
    QVariantList messages;
    for (const auto& message : context.messages) {
        QVariantList files;
        // Only the start of the MIME type counts: "image/png" gets the photo symbol,
        // "application/pdf" and an empty type get the document one.
        for (const auto& a : message.attachments)
            files.push_back(QVariantMap{{QStringLiteral("name"), qs(a.name)},
                                        {QStringLiteral("symbol"), a.mimeType.starts_with("image/") ? QStringLiteral("photo")
                                                                                                    : QStringLiteral("doc")}});
        // Any role other than User is shown as the agent.
        messages.push_back(QVariantMap{
            {QStringLiteral("sender"), message.role == mg_proto::domain::ForkRole::User ? QStringLiteral("You") : QStringLiteral("Agent")},
            {QStringLiteral("text"), qs(message.text)},
            {QStringLiteral("attachments"), files}});
    }
    m[QStringLiteral("messages")] = messages;
    return m;
}

// Keeps the order and number of the parts: one that matches no branch still adds an empty map, so
// an index in the result is also an index in content. Each "kind" decides which other keys the
// view can expect.
QVariantList promptParts(const std::vector<PromptContent>& content) {
    namespace prompt = mg_proto::domain::prompt;
    QVariantList out;
    for (const auto& part : content) {
        QVariantMap m;
        if (const auto* t = std::get_if<prompt::Text>(&part)) {
            m[QStringLiteral("kind")] = QStringLiteral("text");
            m[QStringLiteral("text")] = qs(t->text);
        } else if (const auto* i = std::get_if<prompt::Image>(&part)) {
            m[QStringLiteral("kind")] = QStringLiteral("image");
            m[QStringLiteral("attachmentId")] = qs(i->attachmentId);
        } else if (const auto* f = std::get_if<prompt::File>(&part)) {
            m[QStringLiteral("kind")] = QStringLiteral("file");
            m[QStringLiteral("attachmentId")] = qs(f->attachmentId);
        } else if (const auto* k = std::get_if<prompt::Fork>(&part)) {
            // This assignment replaces the whole map, so "kind" has to be set after it.
            m = fork(k->fork);
            m[QStringLiteral("kind")] = QStringLiteral("fork");
        } else if (const auto* e = std::get_if<prompt::PanelEvent>(&part)) {
            m[QStringLiteral("kind")] = QStringLiteral("panelEvent");
            m[QStringLiteral("summary")] = qs(summary(e->event));
            m[QStringLiteral("label")] = qs(e->event.label);
            m[QStringLiteral("panelId")] = qs(e->event.panelId);
        } else if (const auto* h = std::get_if<prompt::FriendMention>(&part)) {
            m[QStringLiteral("kind")] = QStringLiteral("friendMention");
            m[QStringLiteral("handle")] = qs(h->handle);
            m[QStringLiteral("summary")] = mentionSummary(h->handle, h->projects);
            m[QStringLiteral("help")] = mentionHelp(h->projects);
        }
        out.push_back(m);
    }
    return out;
}

// Describes one call for its card. The summary is given only for a call that counts as MG, and
// title and identifier may depend on it. backgroundCalls feeds both the state and the status, so
// the two must get the same set.
QVariantMap toolCall(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls,
                     const std::optional<MGCallSummary>& summary) {
    QVariantMap m;
    m[QStringLiteral("id")] = qs(call.id);
    m[QStringLiteral("title")] = ToolCallText::title(call, summary);
    m[QStringLiteral("symbol")] = ToolCallText::symbol(call);
    m[QStringLiteral("identifier")] = ToolCallText::identifier(call, summary);
    m[QStringLiteral("isMG")] = summary.has_value();
    // A summary may come without a target. The keys for opening one are then left out, here and
    // further down, so their presence tells the view whether there is something to open.
    if (summary && summary->target) {
        m[QStringLiteral("openIdentifier")] = ToolCallText::openIdentifier(*summary);
        m[QStringLiteral("targetKind")] = targetKind(summary->target->kind);
        m[QStringLiteral("targetId")] = qs(summary->target->id);
    }
    // Unlike the target keys, these three are in the map even when the call has no such text, as
    // invalid values.
    m[QStringLiteral("duration")] = optionalText(ToolCallText::duration(call));
    m[QStringLiteral("commandLine")] = optionalText(ToolCallText::commandLine(call));
    m[QStringLiteral("rawInput")] = optionalText(ToolCallText::rawInput(call));
    m[QStringLiteral("state")] = ToolStates::name(ToolCallText::state(call, backgroundCalls));
    // Narrows the status to three words. Every value other than spinner and background reads as
    // "none".
    const auto status = ToolCallText::status(call, backgroundCalls);
    m[QStringLiteral("status")] = status == ToolCallText::Status::spinner    ? QStringLiteral("spinner")
                                  : status == ToolCallText::Status::background ? QStringLiteral("background")
                                                                               : QStringLiteral("none");
    // Present only for a call that mcpTool recognizes.
    if (auto mcp = call.mcpTool()) m[QStringLiteral("mcpServer")] = qs(mcp->server);
    if (status == ToolCallText::Status::background) m[QStringLiteral("backgroundText")] = QString::fromLatin1(ToolCallText::backgroundText);
    if (summary && summary->target) {
        m[QStringLiteral("openText")] = QString::fromLatin1(ToolCallText::openText);
        m[QStringLiteral("openSymbol")] = QString::fromLatin1(ToolCallText::openSymbol);
    }
    // Holds only the parts the card shows. A diff's key is the call's id and the diff's place in
    // this list, read before the diff is added: in call "c7" with a text, a media part and a diff,
    // the diff gets "c7:1", as media are skipped. The place keeps two diffs of one call apart in
    // the cache.
    QVariantList contents;
    for (const auto& c : call.contents) {
        QVariantMap part;
        if (const auto* t = std::get_if<toolcontent::Text>(&c)) {
            part[QStringLiteral("kind")] = QStringLiteral("text");
            part[QStringLiteral("text")] = qs(t->text);
        } else if (const auto* d = std::get_if<toolcontent::Diff>(&c)) {
            part[QStringLiteral("kind")] = QStringLiteral("diff");
            part[QStringLiteral("path")] = qs(d->path);
            // An absent old text stays an invalid value and not an empty string, and
            // DiffModel::setOldText makes the same distinction when the view passes it on.
            part[QStringLiteral("oldText")] = d->oldText ? QVariant(qs(*d->oldText)) : QVariant();
            part[QStringLiteral("newText")] = qs(d->newText);
            // The diff's lines are worked out once per call and content.
            part[QStringLiteral("key")] = qs(call.id) + QLatin1Char(':') + QString::number(contents.size());
        } else {
            continue; // media take no room in the card
        }
        contents.push_back(part);
    }
    m[QStringLiteral("contents")] = contents;
    return m;
}

// Builds the map for one row. The branches use different key sets and some share a name with
// another meaning, such as "symbol" or "title", so a view must know which sort of row it shows. An
// entry that no branch matches gives an empty map.
QVariantMap of(const ChatEntry& entry, const EntryRoute& route, const std::set<std::string>& backgroundCalls,
               const Summaries& summaries) {
    QVariantMap m;
    // The run comes first and returns early: the entry itself is not read then, as the route holds
    // all the calls of the row.
    if (route.run) {
        const auto& run = *route.run;
        m[QStringLiteral("runId")] = qs(run.id);
        m[QStringLiteral("header")] = headerName(run.header);
        m[QStringLiteral("isOpen")] = run.isOpen;
        // Headline, duration and state are worked out over all the calls of the run, so they can
        // change when any one of them does.
        m[QStringLiteral("headline")] = ToolRunText::headline(run.calls);
        m[QStringLiteral("duration")] = optionalText(ToolRunText::duration(run.calls));
        m[QStringLiteral("isRunning")] = ToolRunText::isRunning(run.calls);
        m[QStringLiteral("hasBackgroundTask")] = ToolRunText::hasBackgroundTask(run.calls, backgroundCalls);
        m[QStringLiteral("state")] = ToolStates::name(ToolRunText::state(run.calls, backgroundCalls));
        m[QStringLiteral("symbol")] = QString::fromLatin1(ToolRunText::symbol);
        m[QStringLiteral("identifier")] = QString::fromLatin1(ToolRunText::identifier);
        // Filled whether or not the run is open; "isOpen" only tells the view. Without a summaries
        // function each call is described as one that has no summary.
        QVariantList calls;
        for (const auto& c : run.calls) calls.push_back(toolCall(c, backgroundCalls, summaries ? summaries(c) : std::nullopt));
        m[QStringLiteral("calls")] = calls;
        return m;
    }
    if (const auto* a = entry.as<entry::Assistant>()) {
        // The view builds from the shared text; as a string it is only named, and a reply of
        // megabytes made a string of the whole on every chunk.
        m[QStringLiteral("source")] = QVariant::fromValue(a->text);
        // Only the opening part of a long reply: cutAt chooses the length with builtAtOnce as its
        // limit, and substr takes the whole text if the cut lies at its end or beyond. A view that
        // needs the full reply reads "source".
        m[QStringLiteral("text")] = qs(a->text.view().substr(0, Markdown::cutAt(a->text, std::size_t(MarkdownDocument::builtAtOnce))));
    } else if (const auto* t = entry.as<ThoughtEntry>()) {
        m[QStringLiteral("text")] = qs(t->text);
        // The casts pick QVariant's 64-bit constructor, so the times keep their full range.
        m[QStringLiteral("startedAt")] = qlonglong(t->startedAt);
        m[QStringLiteral("endedAt")] = qlonglong(t->endedAt);
        m[QStringLiteral("symbol")] = QString::fromLatin1(ThoughtText::symbol);
        m[QStringLiteral("identifier")] = QString::fromLatin1(ThoughtText::identifier);
    } else if (const auto* p = entry.as<entry::Plan>()) {
        // Each step carries its symbol and a separate completed flag, so that the view need not
        // derive one from the other.
        QVariantList steps;
        for (const auto& s : p->steps)
            steps.push_back(QVariantMap{{QStringLiteral("content"), qs(s.content)},
                                        {QStringLiteral("symbol"), PlanText::symbol(s.status)},
                                        {QStringLiteral("isCompleted"), PlanText::isCompleted(s.status)}});
        m[QStringLiteral("steps")] = steps;
        m[QStringLiteral("title")] = QString::fromLatin1(PlanText::title);
        m[QStringLiteral("titleSymbol")] = QString::fromLatin1(PlanText::titleSymbol);
    } else if (const auto* n = entry.as<entry::Notice>()) {
        m[QStringLiteral("text")] = qs(n->text);
        m[QStringLiteral("symbol")] = NoticeText::symbol(n->kind);
        // The identifier below is the same for every kind of notice, so this flag and the symbol
        // are what tell an error apart.
        m[QStringLiteral("isError")] = n->kind == NoticeKind::error;
        m[QStringLiteral("identifier")] = QString::fromLatin1(NoticeText::identifier);
    } else if (const auto* u = entry.as<entry::User>()) {
        m[QStringLiteral("parts")] = promptParts(u->content);
        // Queued is passed as false here and for declined prompts, so "queued-message" never comes
        // from this function.
        m[QStringLiteral("identifier")] = messageIdentifier(false, false);
    } else if (const auto* d = entry.as<entry::DeclinedPrompt>()) {
        m[QStringLiteral("parts")] = promptParts(d->content);
        m[QStringLiteral("identifier")] = messageIdentifier(false, true);
    } else if (const auto* p = entry.as<PermissionEntry>()) {
        m[QStringLiteral("headline")] = qs(p->headline());
        // Left out when the request has no command, so the view can test for the key.
        if (auto command = p->command()) m[QStringLiteral("command")] = qs(*command);
        QVariantList options;
        for (const auto& o : p->options)
            options.push_back(QVariantMap{{QStringLiteral("id"), qs(o.id)},
                                          {QStringLiteral("name"), qs(o.name)},
                                          {QStringLiteral("isProminent"), PromptCards::isProminent(o)},
                                          {QStringLiteral("identifier"), PromptCards::optionIdentifier(o)}});
        // The options stay listed after an answer. What marks the request as settled is
        // "resolution", which is added only once there is one.
        m[QStringLiteral("options")] = options;
        m[QStringLiteral("symbol")] = QString::fromLatin1(PromptCards::permissionSymbol);
        m[QStringLiteral("resolvedSymbol")] = QString::fromLatin1(PromptCards::resolvedSymbol);
        if (p->answer) m[QStringLiteral("resolution")] = PromptCards::resolution(*p, *p->answer);
    } else if (const auto* q = entry.as<QuestionEntry>()) {
        m[QStringLiteral("message")] = qs(q->message);
        m[QStringLiteral("fields")] = questionFields(*q);
        m[QStringLiteral("symbol")] = QString::fromLatin1(PromptCards::questionSymbol);
        m[QStringLiteral("submitText")] = QString::fromLatin1(PromptCards::submitText);
        m[QStringLiteral("skipText")] = QString::fromLatin1(PromptCards::skipText);
        // As with permissions, "resolution" appears only with an answer, and the fields remain in
        // the map beside it.
        if (q->answer) m[QStringLiteral("resolution")] = PromptCards::summary(*q, *q->answer);
    } else if (const auto* t = entry.as<TerminalAskEntry>()) {
        // The shown title goes through askTitle, while outcome below gets the entry's own title,
        // so the two texts are each built from the raw value.
        m[QStringLiteral("title")] = qs(AgentTerminalText::askTitle(t->title));
        m[QStringLiteral("message")] = qs(t->message);
        m[QStringLiteral("terminalId")] = qlonglong(t->terminalId);
        m[QStringLiteral("symbol")] = QString::fromLatin1(AgentTerminalText::symbol);
        m[QStringLiteral("openText")] = QString::fromLatin1(AgentTerminalText::open);
        m[QStringLiteral("doneText")] = QString::fromLatin1(AgentTerminalText::done);
        m[QStringLiteral("cancelText")] = QString::fromLatin1(AgentTerminalText::cancel);
        m[QStringLiteral("resolvedSymbol")] = QString::fromLatin1(PromptCards::resolvedSymbol);
        if (t->answer) m[QStringLiteral("resolution")] = qs(AgentTerminalText::outcome(*t->answer, t->title));
    } else if (const auto* sub = entry.as<SubagentEntry>()) {
        m[QStringLiteral("subagentId")] = qs(sub->id);
        m[QStringLiteral("title")] = qs(sub->title);
        // An absent description becomes an empty string here, not an invalid value as with
        // optionalText.
        m[QStringLiteral("description")] = qs(sub->description.value_or(std::string()));
        m[QStringLiteral("stateMark")] = stateMark(*sub);
        m[QStringLiteral("stateText")] = stateText(*sub);
    } else if (const auto* media = entry.as<MediaEntry>()) {
        // Carries only the attachment's id and type, not its bytes, so the view has to load the
        // media by that id. "sourceId" is left out when there is none.
        m[QStringLiteral("attachmentId")] = qs(media->attachmentId);
        m[QStringLiteral("mimeType")] = qs(media->mimeType);
        m[QStringLiteral("isVideo")] = media->isVideo();
        if (media->sourceId) m[QStringLiteral("sourceId")] = qs(*media->sourceId);
    }
    return m;
}

} // namespace mgkit::EntryDetails
