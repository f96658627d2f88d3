/*
 * Works out what a terminal is doing and how its tab reads, and picks the one line that stands for
 * an inbox message. Each function reads the record it is given and nothing else.
 */
#include "MGKit/Records/Terminals.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

// The order is the precedence: an exit code outranks both flags, and an agent typing outranks a
// running command. The exit code stays 0 for the other kinds, so two equal kinds compare equal.
TerminalActivity activity(const TerminalInfo& terminal) {
    if (terminal.exitCode) return {TerminalActivity::exited, *terminal.exitCode};
    if (terminal.agentTyping) return {TerminalActivity::agentTyping};
    if (terminal.running) return {TerminalActivity::running};
    return {TerminalActivity::idle};
}

QString tabTitle(const TerminalInfo& terminal) {
    if (terminal.drivenBy) return qs(terminal.title);
    return qs(terminal.title) + QLatin1Char(' ') + QString::number(terminal.id);
}

namespace {
// Each character ends a line by itself, so a CRLF leaves an empty line between its two halves,
// which `headline` skips.
bool isNewline(QChar c) {
    switch (c.unicode()) {
    case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}
// Blanks and tabs, not newlines.
bool isBlank(QChar c) { return !isNewline(c) && (c.isSpace() || c == QLatin1Char('\t')); }
} // namespace

QString headline(const InboxMessage& message) {
    if (message.title) return qs(*message.title);
    const QString body = qs(message.body);
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a newline is closed as
    // well. For "\n  Build ok \nmore" the first line is empty and the second, trimmed, gives
    // "Build ok".
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i < body.size() && !isNewline(body[i])) continue;
        qsizetype a = start, b = i;
        while (a < b && isBlank(body[a])) ++a;
        while (b > a && isBlank(body[b - 1])) --b;
        if (b > a) return body.mid(a, b - a);
        start = i + 1;
    }
    return {};
}

} // namespace mgkit
