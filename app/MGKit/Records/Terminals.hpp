#pragma once
// The app's side of terminals, chat search and the inbox: what a terminal is doing, its tab
// title, and the one-line headline of an inbox message.

#include <cstdint>

#include <QString>

#include "mg_proto/domain/chat_search.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/inbox/message.hpp"

namespace mgkit {

using mg_proto::domain::ChatSearchField;
using mg_proto::domain::ChatSearchHit;
using mg_proto::domain::ChatSearchPage;
using mg_proto::domain::TerminalOutput;
using mg_proto::domain::TerminalWaitReason;
using mg_proto::inbox::InboxMessage;
using TerminalInfo = mg_proto::domain::Terminal;

struct TerminalActivity {
    enum Kind { exited, agentTyping, running, idle };
    Kind kind = idle;
    std::int32_t exitCode = 0; // for exited only
    friend bool operator==(const TerminalActivity&, const TerminalActivity&) = default;
};

TerminalActivity activity(const TerminalInfo& terminal);
// The title of a terminal an agent drives; else the title and the terminal's number.
QString tabTitle(const TerminalInfo& terminal);

// The title when set (even empty), else the first non-blank line of the body, trimmed.
QString headline(const InboxMessage& message);

} // namespace mgkit
