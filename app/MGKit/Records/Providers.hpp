#pragma once
// The app's side of agent providers: the status line and command line of the providers list.

#include <optional>

#include <QString>

#include "mg_proto/domain/provider.hpp"

namespace mgkit {

using mg_proto::domain::AgentDefinition;
using mg_proto::domain::ProviderConfig;
using mg_proto::domain::ProviderInfo;

// "Enabled · Built-in", "Command unavailable · Customized".
QString status(const ProviderInfo& provider);
// The command and its arguments joined by blanks; none without a command.
std::optional<QString> commandLine(const ProviderInfo& provider);

} // namespace mgkit
