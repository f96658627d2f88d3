/*
 * Builds the two texts that the providers list shows for an agent provider.
 */
#include "MGKit/Records/Providers.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

QString status(const ProviderInfo& provider) {
    // Availability is tested first, so an enabled provider whose command is unavailable does not
    // read "Enabled".
    const QString state = !provider.available        ? QStringLiteral("Command unavailable")
                          : provider.config.enabled ? QStringLiteral("Enabled")
                                                    : QStringLiteral("Disabled");
    return state + qs(labelSeparator) + (provider.overridden ? QStringLiteral("Customized") : qs(provider.source));
}

std::optional<QString> commandLine(const ProviderInfo& provider) {
    if (!provider.command) return std::nullopt;
    QString line = qs(*provider.command);
    // Arguments get no quotes: the line is for reading, not for splitting again.
    for (const auto& a : provider.args) line += QLatin1Char(' ') + qs(a);
    return line;
}

} // namespace mgkit
