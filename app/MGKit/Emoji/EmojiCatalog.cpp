/*
 * Loads the emoji catalogue, removes its repeats, and answers the picker's searches. shared()
 * reads the resource through read() and decode(); sections() then returns the whole catalogue for
 * a blank query or passes the text to search(). There an EmojiQuery ranks each entry, and the
 * matches are sorted by rank first, then with the common emojis ahead of the others.
 */
#include "MGKit/Emoji/EmojiCatalog.hpp"

#include <algorithm>
#include <set>

#include <QFile>
#include <QLoggingCategory>

#include "MGKit/Protocol/Error.hpp"

Q_LOGGING_CATEGORY(lcEmoji, "orvel.mossy.gecko.emoji")

namespace mgkit {

namespace {

// Spaces of every kind and tabs; line breaks are not trimmed.
QString trimmedSpaces(const QString& s) {
    auto trims = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = s.size();
    while (start < end && trims(s[start])) ++start;
    while (end > start && trims(s[end - 1])) --end;
    return s.mid(start, end - start);
}

// Goes through QString so that letters outside ASCII are lowered too.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool anyStartsWith(const std::vector<std::string>& list, const std::string& prefix) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& w) { return w.starts_with(prefix); });
}

// Works on bytes, which is sound for UTF-8 as long as the separators are ASCII: no byte of a
// longer character equals one.
std::vector<std::string> splitAt(const std::string& s, std::string_view separators) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : s) {
        if (separators.find(c) == std::string_view::npos) {
            piece += c;
        } else if (!piece.empty()) {
            out.push_back(std::move(piece));
            // A moved-from string has no specified content, so it is emptied before the next
            // piece.
            piece.clear();
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

} // namespace

// ---- query ----

EmojiQuery::EmojiQuery(const std::string& text)
    : text_(trimmedSpaces(QString::fromStdString(text).toLower()).toStdString()), words_(splitAt(text_, " ")) {}

std::vector<std::string> EmojiQuery::words(const std::string& text) { return splitAt(text, " -:"); }

std::optional<EmojiQuery::Rank> EmojiQuery::rank(const EmojiEntry& entry) const {
    const auto n = lower(entry.name);
    // The whole name is tried before the words. A query "t-rex" stays one word while the name
    // splits into "t" and "rex", so only this test finds it by name.
    if (n == text_) return Rank::name;
    if (words_.empty()) return std::nullopt;
    const auto nameWords = words(n);
    std::vector<std::string> keywordWords;
    for (const auto& k : entry.keywords)
        for (auto& w : words(k)) keywordWords.push_back(std::move(w));
    auto worst = Rank::name;
    for (const auto& w : words_) {
        Rank r;
        // Tried from best to worst, so each word gets its best rank. Keywords are compared whole
        // here; a keyword containing a space can match only through the start of one of its words,
        // since query words hold no spaces.
        if (contains(nameWords, w)) r = Rank::nameWord;
        else if (contains(entry.keywords, w)) r = Rank::keyword;
        else if (anyStartsWith(nameWords, w)) r = Rank::nameWordPrefix;
        else if (anyStartsWith(keywordWords, w)) r = Rank::keywordWordPrefix;
        else return std::nullopt;
        // Later ranks compare greater, so max keeps the weakest match: for "red heart", the query
        // "red hea" gives nameWord and nameWordPrefix, and the result is nameWordPrefix.
        worst = std::max(worst, r);
    }
    return worst;
}

// ---- catalogue ----

EmojiCatalog EmojiCatalog::decode(const QByteArray& json) {
    EmojiCatalog c;
    try {
        c = mg_proto::json::from_text<EmojiCatalog>(std::string_view(json.constData(), json.size()));
    } catch (const std::exception& e) {
        throw Error("The emoji catalogue emojis.json does not read: " + std::string(e.what()));
    }
    std::set<std::string> seen;
    // One set serves all groups, so an emoji already kept in an earlier group is removed from
    // later ones.
    for (auto& g : c.groups)
        std::erase_if(g.emojis, [&](const EmojiEntry& e) { return !seen.insert(e.emoji).second; });
    std::set<std::string> listed;
    // Needs the complete set from the groups, so it must come after them. A second mention in the
    // common list is dropped as well.
    std::erase_if(c.common, [&](const std::string& e) { return !seen.contains(e) || !listed.insert(e).second; });
    return c;
}

EmojiCatalog EmojiCatalog::read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(std::string("The emoji catalogue emojis.json cannot be opened."));
    return decode(f.readAll());
}

const EmojiCatalog& EmojiCatalog::shared() {
    // Initialized once even when several threads arrive together. The exception is caught inside,
    // so a failed read is kept as an empty catalogue and not tried again.
    static const EmojiCatalog catalogue = [] {
        try {
            return read(QString::fromLatin1(resourcePath));
        } catch (const std::exception& e) {
            qCCritical(lcEmoji) << e.what();
            return EmojiCatalog{};
        }
    }();
    return catalogue;
}

std::vector<EmojiSection> EmojiCatalog::sections(const std::string& query) const {
    const auto q = trimmedSpaces(QString::fromStdString(query));
    if (q.isEmpty()) {
        std::vector<EmojiSection> out{{commonTitle, {}}};
        // The common list holds bare emojis, so the full entry is looked up in the groups. The
        // common section comes first even when it is empty.
        for (const auto& e : common)
            for (const auto& g : groups)
                if (auto it = std::find_if(g.emojis.begin(), g.emojis.end(), [&](const EmojiEntry& x) { return x.emoji == e; });
                    it != g.emojis.end()) {
                    out.front().emojis.push_back(*it);
                    break;
                }
        out.insert(out.end(), groups.begin(), groups.end());
        return out;
    }
    auto found = search(q.toStdString());
    if (found.empty()) return {};
    return {{resultsTitle, std::move(found)}};
}

std::vector<EmojiEntry> EmojiCatalog::search(const std::string& text) const {
    const EmojiQuery query(text);
    struct Match {
        EmojiQuery::Rank rank;
        std::size_t order;
        const EmojiEntry* entry;
    };
    std::vector<Match> matches;
    std::size_t index = 0;
    for (const auto& g : groups)
        for (const auto& e : g.emojis) {
            const auto i = index++;
            auto rank = query.rank(e);
            if (!rank) continue;
            auto c = std::find(common.begin(), common.end(), e.emoji);
            // With 20 common emojis, the third of them gets order 2, and an uncommon entry at
            // index 5 gets 25. Within one rank the common ones therefore lead, in their own order,
            // followed by the rest in catalogue order.
            auto order = c != common.end() ? static_cast<std::size_t>(c - common.begin()) : common.size() + i;
            // The pointer refers into groups, which stay unchanged during the search; entries are
            // copied only after sorting.
            matches.push_back({*rank, order, &e});
        }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return std::tie(a.rank, a.order) < std::tie(b.rank, b.order);
    });
    std::vector<EmojiEntry> out;
    out.reserve(matches.size());
    for (const auto& m : matches) out.push_back(*m.entry);
    return out;
}

} // namespace mgkit
