#include "MGKit/Terminal/TerminalHyperlinks.hpp"

#include <algorithm>

namespace mgkit {

void TerminalHyperlinks::sequence(const QByteArray& body, Place at, int cols, const TextOf& textOf) {
    const auto split = body.indexOf(';');
    if (split < 0) return; // not the form the sequence has
    const QByteArray uri = body.mid(split + 1);
    end(at, cols, textOf);
    if (uri.isEmpty() || uri.size() > maxUriBytes) return;
    open_ = std::pair{QString::fromUtf8(uri), at};
}

void TerminalHyperlinks::end(Place at, int cols, const TextOf& textOf) {
    if (!open_) return;
    auto [uri, from] = std::move(*open_);
    open_.reset();
    // The cursor stands after the link's last cell; at a line's start that cell ended the line
    // before.
    Place to = at;
    if (to.col > 0) {
        --to.col;
    } else {
        --to.line;
        to.col = cols - 1;
    }
    if (to < from) return; // no text between the two
    Span span{std::move(uri), from, to, textOf(from, to)};
    if (span.text.trimmed().isEmpty()) return;
    spans_.push_back(std::move(span));
    if (spans_.size() > maxLinks) spans_.pop_front();
}

std::optional<QString> TerminalHyperlinks::at(Place cell, const TextOf& textOf) const {
    // The newest first: a link written over an older one wins.
    for (auto it = spans_.rbegin(); it != spans_.rend(); ++it)
        if (it->from <= cell && cell <= it->to) return textOf(it->from, it->to) == it->text ? std::optional(it->uri) : std::nullopt;
    return std::nullopt;
}

std::vector<std::pair<int, int>> TerminalHyperlinks::columns(std::int64_t line, int cols, const TextOf& textOf) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : spans_) {
        if (line < s.from.line || line > s.to.line) continue;
        if (textOf(s.from, s.to) != s.text) continue;
        // A link written on a wider screen ends at its last column now.
        const int first = line == s.from.line ? s.from.col : 0;
        const int last = std::min(line == s.to.line ? s.to.col : cols - 1, cols - 1);
        if (first <= last) out.emplace_back(first, last);
    }
    return out;
}

} // namespace mgkit
