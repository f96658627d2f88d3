#pragma once
// Titles from hosts, agents, panels and friends, made safe to lay out in one line: control
// characters and bidirectional controls become visible replacement characters (so a name cannot
// hide text or turn the rest of a row around), and a title longer than any screen is cut with an
// ellipsis before it reaches a text layout.

#include <QString>

namespace mgkit {

// More characters than a 4K screen shows in one line of the app's smallest font.
inline constexpr qsizetype safeTitleLength = 600;

namespace safe_title {

inline bool isBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

} // namespace safe_title

namespace safe_title {

// `text` with each control character shown as its picture (U+2400 block) (line feeds and tabs
// kept with `keepLines`), each bidirectional override, embedding, isolate or mark as U+FFFD, and
// cut after `limit` characters with "…".
inline QString shown(const QString& text, qsizetype limit, bool keepLines) {
    const bool cut = text.size() > limit;
    auto end = cut ? limit : text.size();
    // Never split a surrogate pair.
    if (cut && end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    QString out;
    out.reserve(end + 1);
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (keepLines && (c == '\n' || c == '\t')) out += QChar(c);
        else if (c < 0x20) out += QChar(char16_t(0x2400 + c));
        else if (c == 0x7F) out += QChar(char16_t(0x2421));
        else if ((c >= 0x80 && c < 0xA0) || isBidiControl(c)) out += QChar(char16_t(0xFFFD));
        else out += QChar(c);
    }
    if (cut) out += QChar(char16_t(0x2026));
    return out;
}

} // namespace safe_title

// A one-line title: every control character shown.
inline QString safeTitle(const QString& text, qsizetype limit = safeTitleLength) {
    return safe_title::shown(text, limit, false);
}

// A headline of a few lines (a card's message): its line breaks kept, cut where even the widest
// screen stops showing it.
inline constexpr int safeHeadlineLines = 6;
inline QString safeHeadline(const QString& text) {
    return safe_title::shown(text, safeTitleLength * safeHeadlineLines, true);
}

// A message shown whole in a scrolling alert (git's or a host's error output): its lines kept
// (a CRLF read as one break), cut only where no one reads on, so a runaway output cannot stall
// the text layout.
inline constexpr qsizetype safeMessageLength = 100'000;
inline QString safeMessage(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return safe_title::shown(text, safeMessageLength, true);
}

} // namespace mgkit
