/*
 * Finds friends named with `@` in a prompt and turns each into a hint about the projects they
 * share. The handles found in the text are matched against the stored friend list, and the
 * friends' hosts are then asked for their projects. A separate step renders such a hint as plain
 * text for the agent, with names from outside cleaned first.
 */
#include "mgd/friends/mentions.hpp"

#include <set>

#include "mg_proto/friends/account.hpp"
#include "mgd/app/app.hpp"
#include "mgd/friends/links.hpp"
#include "mgd/friends/list.hpp"
#include "mgd/claude_accounts/logins.hpp"

namespace mgd::friends::mentions {

namespace dom = mg_proto::domain;

namespace {

bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::size_t name_limit = 80;

// As it stands in a suggested command: a plain word as it is, anything else quoted.
std::string shell_word(const std::string& word) {
    // An empty word counts as not plain, so it is quoted and still stands as an argument.
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && (word_char(c) || c == '-' || c == '.' || c == '/');
    return plain ? word : claude_accounts::shell_quoted(word);
}

} // namespace

std::vector<std::string> mentions(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An `@` right after a word character, as in `me@bob`, is not a mention.
        if (text[i] != '@' || (i > 0 && word_char(text[i - 1]))) continue;
        std::string name;
        std::size_t j = i + 1;
        for (; j < text.size() && word_char(text[j]); ++j)
            name.push_back(text[j] >= 'A' && text[j] <= 'Z' ? static_cast<char>(text[j] - 'A' + 'a') : text[j]);
        if (!name.empty()) out.push_back(std::move(name));
        // The loop's own step then lands on j. In `@Bob, hi` the name ends at j = 4, `bob` is
        // added and the scan goes on at the comma; a lone `@` moves on by one.
        i = j - 1;
    }
    return out;
}

boost::asio::awaitable<std::vector<dom::PromptContent>> hints(std::shared_ptr<app::App> app,
                                                              const std::vector<dom::PromptContent>& content) {
    std::vector<dom::PromptContent> out;
    if (!app->store.get_text(store::Table::Friends, "account")) co_return out;
    std::set<std::string> handles;
    for (const auto& f : friends(*app)) handles.insert(f.handle);
    // A set, so a friend named twice is asked once.
    std::set<std::string> mentioned;
    for (const auto& item : content)
        if (const auto* t = std::get_if<dom::prompt::Text>(&item))
            for (auto& m : mentions(t->text))
                if (handles.count(m)) mentioned.insert(std::move(m));
    for (const auto& handle : mentioned) {
        auto projects = co_await links::projects(app, handle);
        out.push_back(dom::prompt::FriendMention{handle, std::move(projects)});
    }
    co_return out;
}

std::string clean_name(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        // Line breaks and backticks would break out of the quoted list entry in text(). The bytes
        // are unsigned so that those of UTF-8 sequences, 0x80 and up, are not taken for control
        // characters.
        if (c < 0x20 || c == 0x7f || c == '`') continue;
        out.push_back(static_cast<char>(c));
    }
    // Cut on a character boundary, never inside a UTF-8 sequence.
    if (out.size() > name_limit) {
        // With 79 ASCII bytes and then a two-byte character, out[80] is a continuation byte, so
        // the cut moves back to 79 and drops the whole character.
        std::size_t cut = name_limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::string text(const std::string& handle, const std::vector<mg_proto::friends::FriendProject>& projects) {
    // The handle comes from the relay's list, which holds only plain handles; cleaned all the same.
    const auto who = clean_name(handle);
    if (projects.empty())
        return "[mossy.gecko] @" + who +
               " is the user's mossy.gecko friend, but none of their online hosts shares a project with the user.";
    std::string out = "[mossy.gecko] @" + who + " is the user's mossy.gecko friend. Projects @" + who +
                      " shares with the user:";
    for (const auto& p : projects) {
        out += "\n- `" + clean_name(p.name) + "` on " + clean_name(p.hostName) + " (";
        out += p.level == mg_proto::friends::AccessLevel::Read ? "read only" : "read and write";
        out += ")";
    }
    out += "\nAsk their agent with `mg friend ask " + shell_word(who) +
           " --project <project> \"<message>\" --wait` (add `--friend-host <host>` when several hosts share a "
           "project name); it prints the reply. Continue that chat with `--chat <id>`.";
    return out;
}

} // namespace mgd::friends::mentions
