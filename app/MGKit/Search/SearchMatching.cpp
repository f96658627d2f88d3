#include "MGKit/Search/SearchResult.hpp"

namespace mgkit {

namespace {

// The text folded (case, diacritics) with, for every folded character, the position in the
// original it came from, so matches in the folded text map back to the text as written.
struct Folded {
    QString text;
    std::vector<int> from;
};

Folded fold(const QString& text) {
    Folded out;
    for (int i = 0; i < text.size(); ++i) {
        const auto piece = QString(text[i]).normalized(QString::NormalizationForm_KD);
        for (const QChar c : piece) {
            if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing ||
                c.category() == QChar::Mark_SpacingCombining)
                continue;
            for (const QChar f : QString(c).toCaseFolded()) {
                out.text.append(f);
                out.from.push_back(i);
            }
        }
    }
    return out;
}

} // namespace

std::vector<std::pair<int, int>> matchRanges(const QString& text, const QString& query) {
    std::vector<std::pair<int, int>> out;
    const auto q = fold(query).text;
    if (q.isEmpty()) return out;
    const auto t = fold(text);
    for (qsizetype at = t.text.indexOf(q); at >= 0; at = t.text.indexOf(q, at + q.size())) {
        const int start = t.from[static_cast<std::size_t>(at)];
        const int end = t.from[static_cast<std::size_t>(at + q.size() - 1)] + 1;
        out.emplace_back(start, end - start);
    }
    return out;
}

bool matchesFolded(const QString& text, const QString& query) { return !matchRanges(text, query).empty(); }

} // namespace mgkit
