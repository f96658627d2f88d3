#pragma once
// The completions a composer offers while the user types: an agent's slash command at the start
// of the text, and a friend's handle after "@". Positions count user-perceived characters; no
// cursor means the end of the text.

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "MGKit/Records/ChatParts.hpp"

namespace mgkit {

struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A text after a completion and the cursor just after what was inserted.
struct Completion {
    QString text;
    qsizetype cursor = 0;
    friend bool operator==(const Completion&, const Completion&) = default;
};

// Between UTF-16 positions (what text fields report) and counts of user-perceived characters.
qsizetype graphemeOffset(const QString& text, qsizetype utf16);
qsizetype utf16Offset(const QString& text, qsizetype graphemes);

struct SlashCommandQuery {
    QString word; // the name typed so far, without "/"
    TextRange range;

    static std::optional<SlashCommandQuery> at(const QString& text, std::optional<qsizetype> cursor = std::nullopt);
    std::vector<AvailableCommand> matches(const std::vector<AvailableCommand>& commands) const;
    Completion complete(const AvailableCommand& command, const QString& text) const;
    friend bool operator==(const SlashCommandQuery&, const SlashCommandQuery&) = default;
};

struct FriendMentionQuery {
    static constexpr char16_t prefix = u'@';
    QString word; // the part of the handle before the cursor, without "@"
    TextRange range;

    static std::optional<FriendMentionQuery> at(const QString& text, std::optional<qsizetype> cursor = std::nullopt);
    QStringList matches(const QStringList& handles) const;
    Completion complete(const QString& handle, const QString& text) const;
    friend bool operator==(const FriendMentionQuery&, const FriendMentionQuery&) = default;
};

} // namespace mgkit
