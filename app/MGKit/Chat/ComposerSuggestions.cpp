// The list a composer offers while a slash command opens the text or a friend's handle follows
// "@": which word is completed, what matches, the highlight, completion and dismissal.
#include <algorithm>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

QString presence(const mg_proto::friends::Friend& f) {
    if (f.hosts.empty()) return QStringLiteral("Offline");
    QStringList names;
    for (const auto& h : f.hosts) names << QString::fromStdString(h.hostName);
    return QStringLiteral("Online on ") + names.join(QStringLiteral(", "));
}

// The queries look only at the word being typed, so a long draft costs no more than a short one.
std::optional<SlashCommandQuery> ComposerModel::slashQuery() const {
    const QString& t = text();
    if (t.isEmpty() || t.front() != QLatin1Char('/')) return std::nullopt;
    qsizetype end = 1;
    while (end < t.size() && !t.at(end).isSpace()) ++end;
    // Cursor and end are UTF-16 positions here. A cursor beyond the word ends the search before
    // any cluster is counted.
    const qsizetype c = cursor().value_or(t.size());
    if (c > end) return std::nullopt;
    const QString word = t.left(end);
    // The word begins the text, so the range found in it holds for the whole text too. A cursor
    // before the slash is turned down by at().
    return SlashCommandQuery::at(word, graphemeOffset(word, c));
}

namespace {
// Must accept the same characters as the handle test inside FriendMentionQuery::at(), or the two
// would disagree on where the handle ends.
bool isHandleUnit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}
} // namespace

// The second value is the UTF-16 position of "@" in the text. The query was made from the text cut
// there, so its range starts at 0. With "hi @anna" and cursor 5, the cut is "@anna" with cursor 2,
// which gives the word "a", the range {0, 5} and the position 3.
std::optional<std::pair<FriendMentionQuery, qsizetype>> ComposerModel::mentionQuery() const {
    const QString& t = text();
    const qsizetype c = std::clamp<qsizetype>(cursor().value_or(t.size()), 0, t.size());
    qsizetype s = c;
    while (s > 0 && isHandleUnit(t.at(s - 1))) --s;
    if (s == 0 || t.at(s - 1) != QChar(FriendMentionQuery::prefix)) return std::nullopt;
    const qsizetype at = s - 1;
    qsizetype e = c;
    while (e < t.size() && isHandleUnit(t.at(e))) ++e;
    // The handle is plain ASCII: within it positions and characters agree.
    auto q = FriendMentionQuery::at(t.mid(at, e - at), c - at);
    if (!q) return std::nullopt;
    // at() saw "@" as the first character of the cut, so what stands before it has to be tested
    // here.
    if (at > 0 && !t.at(at - 1).isSpace()) return std::nullopt;
    return std::pair{*q, at};
}

std::optional<QString> ComposerModel::suggestionWord() const {
    // The prefix is part of the word, so dismissing "/an" does not also dismiss "@an".
    if (auto q = slashQuery()) return QStringLiteral("/") + q->word;
    if (auto q = mentionQuery()) return QString(QChar(FriendMentionQuery::prefix)) + q->first.word;
    return std::nullopt;
}

QString ComposerModel::suggestionPrefix() const {
    if (slashQuery()) return QStringLiteral("/");
    if (mentionQuery()) return QString(QChar(FriendMentionQuery::prefix));
    return QStringLiteral("/");
}

// Friends take the shape of commands, handle as name and presence as the second field, so one list
// can show either kind.
std::vector<AvailableCommand> ComposerModel::friendSuggestions() const {
    std::vector<AvailableCommand> out;
    auto* h = host();
    if (!h || !h->friends()) return out;
    for (const auto& f : h->friends()->friends) out.push_back(AvailableCommand{f.handle, presence(f).toStdString(), std::nullopt});
    return out;
}

std::vector<AvailableCommand> ComposerModel::suggestions(const std::vector<AvailableCommand>& commands) const {
    // Dismissal holds for one word: after "/fi" is dismissed, typing "x" makes it "/fix" and the
    // list returns. With nothing typed and nothing dismissed both sides are empty and equal, which
    // also ends here.
    if (suggestionWord() == dismissedSuggestionWord_) return {};
    if (auto q = slashQuery()) return q->matches(commands);
    if (auto q = mentionQuery()) {
        const auto friends = friendSuggestions();
        QStringList handles;
        for (const auto& f : friends) handles << QString::fromStdString(f.name);
        std::vector<AvailableCommand> out;
        for (const auto& handle : q->first.matches(handles)) {
            // matches() returns handles out of the list it was given, so the search finds an entry
            // and can be dereferenced.
            auto it = std::find_if(friends.begin(), friends.end(), [&](const auto& f) { return QString::fromStdString(f.name) == handle; });
            out.push_back(*it);
        }
        return out;
    }
    return {};
}

void ComposerModel::setHighlight(int highlight) {
    highlight = std::max(highlight, 0);
    if (suggestionHighlight_ == highlight) return;
    suggestionHighlight_ = highlight;
    emit suggestionsChanged();
}

void ComposerModel::moveSuggestionHighlight(int step, const std::vector<AvailableCommand>& shown) {
    // The highlight stops at both ends instead of wrapping: with three entries, a step down from 2
    // stays at 2. For an empty list it becomes 0.
    const int last = std::max(int(shown.size()) - 1, 0);
    setHighlight(std::max(std::min(suggestionHighlight_ + step, last), 0));
}

// The list must not be empty, or at() throws. A highlight left beyond a list that has shrunk picks
// the last entry: 4 with two entries gives 1.
AvailableCommand ComposerModel::highlightedSuggestion(const std::vector<AvailableCommand>& shown) const {
    return shown.at(std::size_t(std::min(suggestionHighlight_, int(shown.size()) - 1)));
}

void ComposerModel::completeSuggestion(const AvailableCommand& entry) {
    const QString t = text();
    std::optional<Completion> done;
    qsizetype base = 0;
    if (auto q = slashQuery()) {
        done = q->complete(entry, t);
    } else if (auto m = mentionQuery()) {
        base = m->second;
        done = m->first.complete(QString::fromStdString(entry.name), t.mid(base));
    }
    if (!done) return; // nothing is being typed: the text stays as it is
    // The completed text lacks what stands before base, and its cursor counts characters. For "hi
    // @an" completed with "anna", base is 3 and the cursor in "@anna " is 6, so the caret goes to
    // 9.
    const auto at = base + utf16Offset(done->text, done->cursor);
    setText(t.left(base) + done->text);
    // Set after the text because the position is counted in the new text.
    setSelection(TextRange{at, at});
}

void ComposerModel::completeSuggestion(const QString& name) {
    // Completion reads just the name of an entry, so the other fields can stay empty.
    completeSuggestion(AvailableCommand{name.toStdString(), {}, std::nullopt});
}

void ComposerModel::dismissSuggestions() {
    dismissedSuggestionWord_ = suggestionWord();
    emit suggestionsChanged();
}

// The result tells whether the key was used; false leaves it to the caller. The early return on an
// empty list also protects highlightedSuggestion().
bool ComposerModel::steerSuggestions(ComposerKey key, const std::vector<AvailableCommand>& commands) {
    const auto shown = suggestions(commands);
    if (shown.empty()) return false;
    switch (key) {
    case ComposerKey::up: moveSuggestionHighlight(-1, shown); break;
    case ComposerKey::down: moveSuggestionHighlight(1, shown); break;
    case ComposerKey::complete: completeSuggestion(highlightedSuggestion(shown)); break;
    case ComposerKey::escape: dismissSuggestions(); break;
    }
    return true;
}

} // namespace mgkit
