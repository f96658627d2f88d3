/*
 * Text is cut into grapheme clusters, and the two queries look for the word at the cursor in that
 * list, so their cursors and ranges are indexes into it. at() yields a query holding the word and
 * its range, matches() ranks candidates against the word, and complete() cuts the text again and
 * replaces the range. complete() must therefore get the same text as at() did. Callers that hold
 * UTF-16 positions convert them with the two offset functions.
 */
#include "MGKit/Chat/ComposerQueries.hpp"

#include <QTextBoundaryFinder>

namespace mgkit {

namespace {

// Each boundary closes the cluster that began at the previous one, so the pieces joined in order
// give the text back; empty text gives an empty list.
QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    while (f.toNextBoundary() != -1) {
        out << text.mid(at, f.position() - at);
        at = f.position();
    }
    return out;
}

bool isSpace(const QString& g) { return !g.isEmpty() && g.front().isSpace(); }

// A letter with a combining mark is a cluster of two or more units and so ends a handle.
bool isHandle(const QString& g) {
    if (g.size() != 1) return false;
    const char16_t c = g.front().unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

QString joined(const QStringList& chars, qsizetype from, qsizetype to) {
    QString out;
    for (qsizetype i = from; i < to && i < chars.size(); ++i) out += chars[i];
    return out;
}

// The candidates that begin with q, then those that only contain it, each in the given order.
template <class T, class Key>
std::vector<T> ranked(const std::vector<T>& all, const QString& q, Key key) {
    // Two lists keep the given order within each group. An empty q is a prefix of every key, so
    // all candidates come back as they were.
    std::vector<T> first, then;
    for (const auto& item : all) {
        const QString k = key(item);
        if (k.startsWith(q)) first.push_back(item);
        else if (k.contains(q)) then.push_back(item);
    }
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

qsizetype graphemeOffset(const QString& text, qsizetype utf16) {
    const auto chars = graphemes(text);
    qsizetype at = 0, n = 0;
    for (const auto& g : chars) {
        // A position inside a cluster does not count that cluster: for "e" plus a combining
        // accent, 1 gives 0 and 2 gives 1.
        if (at + g.size() > utf16) break;
        at += g.size();
        ++n;
    }
    return n;
}

qsizetype utf16Offset(const QString& text, qsizetype count) {
    const auto chars = graphemes(text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < count && i < chars.size(); ++i) at += chars[i].size();
    return at;
}

std::optional<SlashCommandQuery> SlashCommandQuery::at(const QString& text, std::optional<qsizetype> cursor) {
    const auto chars = graphemes(text);
    if (chars.isEmpty() || chars.front() != QLatin1String("/")) return std::nullopt;
    qsizetype end = 1;
    while (end < chars.size() && !isSpace(chars[end])) ++end;
    // In "/fix now" end is 4: cursors 1 to 4 give the word "fix" and the range {0, 4}, while 0 and
    // 5 give none.
    const qsizetype c = cursor ? *cursor : chars.size();
    if (c < 1 || c > end) return std::nullopt;
    return SlashCommandQuery{joined(chars, 1, end), {0, end}};
}

std::vector<AvailableCommand> SlashCommandQuery::matches(const std::vector<AvailableCommand>& commands) const {
    const QString q = word.toLower();
    return ranked(commands, q, [](const AvailableCommand& c) { return QString::fromStdString(c.name).toLower(); });
}

Completion SlashCommandQuery::complete(const AvailableCommand& command, const QString& text) const {
    const auto chars = graphemes(text);
    const QString inserted = QStringLiteral("/") + QString::fromStdString(command.name) + QLatin1Char(' ');
    QString rest = joined(chars, range.end, chars.size());
    // The inserted text brings its own space, so one that is already there goes: "/fi now"
    // completed with "fix" becomes "/fix now", cursor 5.
    if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
    return {inserted + rest, graphemes(inserted).size()};
}

std::optional<FriendMentionQuery> FriendMentionQuery::at(const QString& text, std::optional<qsizetype> cursor) {
    const auto chars = graphemes(text);
    const qsizetype c = std::clamp<qsizetype>(cursor ? *cursor : chars.size(), 0, chars.size());
    qsizetype s = c;
    while (s > 0 && isHandle(chars[s - 1])) --s;
    if (s == 0) return std::nullopt;
    if (chars[s - 1] != QString(QChar(prefix))) return std::nullopt;
    const qsizetype at = s - 1;
    // An "@" inside a word, as in "a@b", opens no mention.
    if (at > 0 && !isSpace(chars[at - 1])) return std::nullopt;
    qsizetype e = c;
    while (e < chars.size() && isHandle(chars[e])) ++e;
    // The word stops at the cursor but the range covers the whole handle: "hi @anna" with cursor 5
    // gives "a" and {3, 8}, so completing replaces all of "@anna".
    return FriendMentionQuery{joined(chars, s, c), {at, e}};
}

QStringList FriendMentionQuery::matches(const QStringList& handles) const {
    const QString q = word.toLower();
    auto list = ranked(std::vector<QString>(handles.begin(), handles.end()), q, [](const QString& h) { return h; });
    return QStringList(list.begin(), list.end());
}

Completion FriendMentionQuery::complete(const QString& handle, const QString& text) const {
    const auto chars = graphemes(text);
    const QString before = joined(chars, 0, range.start);
    const QString inserted = QString(QChar(prefix)) + handle + QLatin1Char(' ');
    QString rest = joined(chars, range.end, chars.size());
    if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
    return {before + inserted + rest, range.start + graphemes(inserted).size()};
}

} // namespace mgkit
