// The catalogue the daemon starts with until a refresh downloads the registry's current one.
#include "mgd/agents/registry/catalog.hpp"

namespace mgd::agents::registry {

namespace {

// Has to stay readable by read_catalog(): "agents" is required, and so are the id, name, version,
// description and distribution of each entry, while "version" and "extensions" at the top are
// skipped. The entries offer npx packages only, so none has an archive or a checksum. Their
// version "latest" is a plain name that valid_component() accepts.
constexpr std::string_view text = R"json({
  "version": "1.0.0",
  "agents": [
    {
      "id": "claude-acp",
      "name": "Claude Code",
      "version": "latest",
      "description": "Anthropic's Claude Code through its ACP adapter",
      "distribution": {
        "npx": {"package": "@zed-industries/claude-code-acp@latest"}
      }
    },
    {
      "id": "codex-acp",
      "name": "Codex CLI",
      "version": "latest",
      "description": "OpenAI's Codex CLI through its ACP adapter",
      "distribution": {
        "npx": {"package": "@zed-industries/codex-acp@latest"}
      }
    },
    {
      "id": "gemini",
      "name": "Gemini CLI",
      "version": "latest",
      "description": "Google's open-source coding agent for the terminal",
      "distribution": {
        "npx": {"package": "@google/gemini-cli@latest", "args": ["--experimental-acp"]}
      }
    },
    {
      "id": "github-copilot-cli",
      "name": "GitHub Copilot",
      "version": "latest",
      "description": "GitHub Copilot's coding agent in the terminal",
      "distribution": {
        "npx": {"package": "@github/copilot@latest", "args": ["--acp"]}
      }
    }
  ],
  "extensions": []
}
)json";

} // namespace

// The view points to a constant with static storage, so it stays valid for the whole run.
std::string_view builtin_catalog_text() { return text; }

} // namespace mgd::agents::registry
