#include "mgd/agents/titles.hpp"

#include <exception>

#include "mgd/app/app.hpp"
#include "mgd/logging.hpp"

namespace mgd::agents::titles {

std::string provisional(std::string_view text) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Count scalar values: every byte that does not continue a UTF-8 sequence starts one.
    std::size_t count = 0;
    std::size_t cut = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            continue;
        if (count == 60) {
            cut = i;
            break;
        }
        ++count;
    }
    return std::string(line.substr(0, cut));
}

void generate(app::App& app, std::string_view chat_id, std::string_view text, std::optional<Summarizer>) {
    std::string title = provisional(text);
    try {
        app.update_session(chat_id, [&](mg_proto::domain::AgentSession& chat) { chat.title = title; });
    } catch (const std::exception& e) {
        logging::get("mgd::agents::titles")->error("setting chat title failed session={} error={}", chat_id, e.what());
    }
}

} // namespace mgd::agents::titles
