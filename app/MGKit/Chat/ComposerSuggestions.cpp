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

std::optional<qsizetype> ComposerModel::graphemeCursor() const {
    auto c = cursor();
    if (!c) return std::nullopt;
    return graphemeOffset(text(), *c);
}

std::optional<QString> ComposerModel::suggestionWord() const {
    const auto c = graphemeCursor();
    if (auto q = SlashCommandQuery::at(text(), c)) return QStringLiteral("/") + q->word;
    if (auto q = FriendMentionQuery::at(text(), c)) return QString(QChar(FriendMentionQuery::prefix)) + q->word;
    return std::nullopt;
}

QString ComposerModel::suggestionPrefix() const {
    const auto c = graphemeCursor();
    if (SlashCommandQuery::at(text(), c)) return QStringLiteral("/");
    if (FriendMentionQuery::at(text(), c)) return QString(QChar(FriendMentionQuery::prefix));
    return QStringLiteral("/");
}

std::vector<AvailableCommand> ComposerModel::friendSuggestions() const {
    std::vector<AvailableCommand> out;
    auto* h = host();
    if (!h || !h->friends()) return out;
    for (const auto& f : h->friends()->friends) out.push_back(AvailableCommand{f.handle, presence(f).toStdString(), std::nullopt});
    return out;
}

std::vector<AvailableCommand> ComposerModel::suggestions(const std::vector<AvailableCommand>& commands) const {
    if (suggestionWord() == dismissedSuggestionWord_) return {};
    const auto c = graphemeCursor();
    if (auto q = SlashCommandQuery::at(text(), c)) return q->matches(commands);
    if (auto q = FriendMentionQuery::at(text(), c)) {
        const auto friends = friendSuggestions();
        QStringList handles;
        for (const auto& f : friends) handles << QString::fromStdString(f.name);
        std::vector<AvailableCommand> out;
        for (const auto& handle : q->matches(handles)) {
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
    const int last = std::max(int(shown.size()) - 1, 0);
    setHighlight(std::max(std::min(suggestionHighlight_ + step, last), 0));
}

AvailableCommand ComposerModel::highlightedSuggestion(const std::vector<AvailableCommand>& shown) const {
    return shown.at(std::size_t(std::min(suggestionHighlight_, int(shown.size()) - 1)));
}

void ComposerModel::completeSuggestion(const AvailableCommand& entry) {
    const auto c = graphemeCursor();
    std::optional<Completion> done;
    if (auto q = SlashCommandQuery::at(text(), c))
        done = q->complete(entry, text());
    else if (auto m = FriendMentionQuery::at(text(), c))
        done = m->complete(QString::fromStdString(entry.name), text());
    if (!done) return; // nothing is being typed: the text stays as it is
    setText(done->text);
    const auto at = utf16Offset(done->text, done->cursor);
    setSelection(TextRange{at, at});
}

void ComposerModel::completeSuggestion(const QString& name) {
    completeSuggestion(AvailableCommand{name.toStdString(), {}, std::nullopt});
}

void ComposerModel::dismissSuggestions() {
    dismissedSuggestionWord_ = suggestionWord();
    emit suggestionsChanged();
}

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
