#pragma once
// The texts of the agent providers setting: its title, search words and footer.

#include <QString>
#include <QStringList>

namespace mgui::ProvidersSetting {
inline const QString title = QStringLiteral("Providers");
inline const QStringList keywords{"agent", "agents", "acp", "provider", "codex", "gemini", "model", "registry", "install", "command"};
inline const QString footer = QStringLiteral(
    "The ACP agents this host runs: Claude Code, the official ACP registry's agents and custom commands. Enabled agents "
    "that can launch show in New Chat; each uses its own sign-in.");
} // namespace mgui::ProvidersSetting
