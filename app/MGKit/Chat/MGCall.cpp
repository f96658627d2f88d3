/*
 * Turns a recorded tool call into an MGCall, choosing by tool name. A shell line is split by
 * commands() into simple commands, mgArguments() picks out the words after the tool's name, and
 * MGCommand::parse() sorts them into subcommand, arguments and options. A skill call is judged by
 * the last part of the skill's name. Nothing is run or expanded, no state is kept between calls,
 * and what is not recognised gives an empty result.
 */
#include "MGKit/Chat/MGCall.hpp"

#include <algorithm>
#include <array>

namespace mgkit {

namespace ShellCommandLine {

namespace {

struct Heredoc {
    std::string delimiter;
    bool stripsTabs = false;
};

// The position of the newline ending the last delimiter line, or the end of the text.
std::size_t skipHeredocs(const std::vector<Heredoc>& pending, std::string_view s, std::size_t pos) {
    // Bodies follow one another in the order of their operators, so each search begins where the
    // last one ended. A body without its delimiter line takes the rest of the text.
    for (const auto& doc : pending) {
        while (pos < s.size()) {
            // pos stands on a newline, so the line starts one further. In "cat <<E\nx\nE\nmg" it
            // goes from 7 over "x" to 9 and over "E" to 11, the newline before "mg".
            const auto start = pos + 1;
            if (start > s.size()) {
                pos = s.size();
                break;
            }
            auto end = s.find('\n', start);
            if (end == std::string_view::npos) end = s.size();
            auto line = s.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // CR LF ends the line
            if (doc.stripsTabs)
                while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
            pos = end;
            if (line == doc.delimiter) break;
        }
    }
    return pos;
}

} // namespace

std::vector<std::vector<std::string>> commands(std::string_view s) {
    // What the word being read will be: part of the command, a heredoc delimiter, or the target of
    // a redirection, which is dropped.
    enum class Next { word, delimiter, delimiterTabs, target };
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> current;
    std::string word;
    // Kept apart from word because quotes can make an empty word that still counts: mg '' has two
    // words.
    bool inWord = false;
    std::vector<Heredoc> pending;
    Next next = Next::word;

    auto finishWord = [&] {
        if (inWord) {
            switch (next) {
            case Next::word: current.push_back(word); break;
            case Next::delimiter: pending.push_back({word, false}); break;
            case Next::delimiterTabs: pending.push_back({word, true}); break;
            case Next::target: break;
            }
            // Reset only once a word has ended, so the spaces in "> file" do not turn the file
            // name into a command word.
            next = Next::word;
        }
        word.clear();
        inWord = false;
    };
    auto finishCommand = [&] {
        finishWord();
        if (!current.empty()) out.push_back(std::exchange(current, {}));
    };

    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'') {
            inWord = true;
            // Nothing is escaped between single quotes. Without a closing quote the rest of the
            // text belongs to the word.
            auto close = s.find('\'', i + 1);
            if (close == std::string_view::npos) close = s.size();
            word.append(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            while (i < s.size() && s[i] != '"') {
                // Between double quotes a backslash escapes just these four characters; before any
                // other it stays in the word.
                if (s[i] == '\\' && i + 1 < s.size() &&
                    (s[i + 1] == '"' || s[i + 1] == '\\' || s[i + 1] == '$' || s[i + 1] == '`')) {
                    word += s[i + 1];
                    i += 2;
                } else {
                    word += s[i++];
                }
            }
            ++i;
        } else if (c == '\\') {
            // A backslash before a line end joins the lines without ending the word, so "ch",
            // backslash, newline, "at" reads as "chat".
            if (i + 1 < s.size() && s[i + 1] == '\n') {
                i += 2;
            } else if (i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
                i += 3;
            } else if (i + 1 < s.size()) {
                inWord = true;
                word += s[i + 1];
                i += 2;
            } else {
                ++i;
            }
        } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '(') {
            // A substitution is copied into the word as it stands, so spaces and separators inside
            // it do not split. Counting parentheses finds its end: "$(a (b))" goes through depths
            // 1, 2, 1 and 0.
            inWord = true;
            int depth = 0;
            while (i < s.size()) {
                const char k = s[i];
                word += k;
                ++i;
                if (k == '(') ++depth;
                else if (k == ')' && --depth == 0) break;
            }
        } else if (c == ' ' || c == '\t') {
            finishWord();
            ++i;
        } else if (c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
            // Moves on to the newline itself, where skipHeredocs() expects to start.
            if (c == '\r') ++i;
            // Must come before the bodies are skipped: a delimiter that ends the line enters
            // pending only when its word is finished.
            finishCommand();
            i = skipHeredocs(pending, s, i);
            pending.clear();
            ++i;
        } else if (c == ';' || c == '&' || c == '|') {
            // "&&" and "||" arrive as two separators; the second finds no words and adds no
            // command.
            finishCommand();
            ++i;
        } else if (c == '<' || c == '>') {
            // Digits directly before the operator are a file descriptor, not an argument: "mg chat
            // 2>err" leaves "mg" and "chat". In "mg 2 >err" the space has already ended the word,
            // and 2 stays.
            if (inWord && !word.empty() && std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; })) {
                word.clear();
                inWord = false;
            } else {
                finishWord();
            }
            // "<<-" is tested before "<<", which it begins with. "<<<" is kept out of the second
            // test because a word follows it, not a body; it is read as a plain redirection.
            if (c == '<' && i + 1 < s.size() && s[i + 1] == '<' && i + 2 < s.size() && s[i + 2] == '-') {
                next = Next::delimiterTabs;
                i += 3;
            } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<' && !(i + 2 < s.size() && s[i + 2] == '<')) {
                next = Next::delimiter;
                i += 2;
            } else {
                // Passes over the rest of operators such as ">>" and ">&". In "2>&1" the 2 has
                // been dropped above, and the 1 becomes the target and is dropped too.
                ++i;
                while (i < s.size() && (s[i] == '<' || s[i] == '>' || s[i] == '&' || s[i] == '|')) ++i;
                next = Next::target;
            }
        } else {
            inWord = true;
            word += c;
            ++i;
        }
    }
    finishCommand();
    return out;
}

} // namespace ShellCommandLine

namespace {

constexpr std::array<std::string_view, 5> wrappers = {"env", "exec", "command", "time", "nohup"};
// Options that take no value. One missing here would swallow the word after it when written
// without "=".
constexpr std::array<std::string_view, 7> flags = {"json", "dry-run", "all", "turn", "keep-worktree", "help", "version"};
// First words whose subcommand has a second word.
constexpr std::array<std::string_view, 4> groups = {"project", "workspace", "chat", "panel"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view w) {
    return std::find(set.begin(), set.end(), w) != set.end();
}

// A leading NAME=value sets a variable for the command. "=x" has no name and does not count.
bool isAssignment(std::string_view w) {
    const auto eq = w.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    return std::all_of(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(eq), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The first word that is neither wrapper nor assignment decides: "env A=1 /usr/bin/mg chat list"
// gives "chat" and "list", while "echo mg" gives none. An option of a wrapper, as in "time -p mg",
// also decides against it.
std::optional<std::vector<std::string>> mgArguments(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        if (among(wrappers, w) || isAssignment(w)) continue;
        const auto slash = w.rfind('/');
        const std::string_view last = slash == std::string::npos ? std::string_view(w) : std::string_view(w).substr(slash + 1);
        if (last != "mg") return std::nullopt;
        return std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    }
    return std::nullopt;
}

} // namespace

std::optional<MGCommand> MGCommand::parse(std::string_view shell) {
    std::optional<std::vector<std::string>> words;
    // The first command that runs the tool wins and later ones are ignored. Each miss assigns an
    // empty result, so words is empty after the loop if none fitted.
    for (const auto& command : ShellCommandLine::commands(shell))
        if ((words = mgArguments(command))) break;
    if (!words) return std::nullopt;
    MGCommand out;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < words->size(); ++i) {
        const auto& w = (*words)[i];
        if (!w.starts_with("--")) {
            positional.push_back(w);
            continue;
        }
        auto body = w.substr(2);
        // Split at the first "=", so "--title=a=b" gives the option "title" the value "a=b".
        if (auto eq = body.find('='); eq != std::string::npos) {
            out.options[body.substr(0, eq)] = body.substr(eq + 1);
        } else if (!among(flags, body) && i + 1 < words->size()) {
            // The next word becomes the value even if it begins with "--", and the increment keeps
            // it out of the positional words. An option given twice keeps its later value.
            out.options[body] = (*words)[++i];
        } else {
            out.options[body] = "";
        }
    }
    // "chat send c1 hi" gives the subcommand "chat send" and the arguments "c1" and "hi"; "status
    // x" gives "status" and "x". The min below covers a group word that stands alone.
    const std::size_t n = positional.empty() ? 0 : among(groups, positional.front()) ? 2 : 1;
    const auto split = positional.begin() + static_cast<std::ptrdiff_t>(std::min(n, positional.size()));
    out.subcommand.assign(positional.begin(), split);
    out.arguments.assign(split, positional.end());
    return out;
}

std::string MGCommand::name() const {
    std::string out;
    for (const auto& w : subcommand) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::optional<MGCall> mgCall(const ToolCallEntry& call) {
    if (!call.toolName) return std::nullopt;
    // The input is indexed by key only when it is an object.
    const auto field = [&](std::string_view key) -> std::optional<std::string> {
        if (call.rawInput.kind() != JSONValue::Case::Object) return std::nullopt;
        return call.rawInput[key].string();
    };
    if (*call.toolName == ToolCallEntry::bashTool) {
        if (auto command = field("command"))
            if (auto parsed = MGCommand::parse(*command)) return MGCall{std::move(*parsed)};
        return std::nullopt;
    }
    if (*call.toolName == "Skill") {
        auto skill = field("skill");
        if (!skill) return std::nullopt;
        std::string_view rest = *skill, last;
        // Keeps the last part between colons that is not empty, so "a:b" and "a:b:" both give "b".
        while (!rest.empty()) {
            auto colon = rest.find(':');
            auto piece = rest.substr(0, colon);
            if (!piece.empty()) last = piece;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (last == "mossygecko") return MGCall{MGSkill{}};
    }
    return std::nullopt;
}

} // namespace mgkit
