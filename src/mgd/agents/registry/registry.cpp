/*
 * Works out which agents this host can run and how to start them. load builds the state from the
 * cached or built-in catalogue and the user's settings; resolve turns one id into a launch spec
 * and client info, taking defaults from discover and laying the user's settings over them. list
 * resolves a copy of the state and keeps the result briefly, tied to a generation number, the PATH
 * and the time. mutex_ guards the state, the generation and the kept listing; resolve takes no
 * lock, so its callers pass data that cannot change meanwhile.
 */
#include "mgd/agents/registry/registry.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "mg_proto/domain/providers_file.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/env.hpp"
#include "mgd/search/fold.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::registry {

namespace fs = std::filesystem;
namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

namespace {

// Agents distributed through npx whose program on PATH is not named after the agent id.
std::string_view npx_command_name(std::string_view id) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"gemini", "gemini"},
        {"github-copilot-cli", "copilot"},
        {"factory-droid", "droid"},
        {"grok-build", "grok"},
    };
    for (const auto& [agent, command] : names)
        if (agent == id)
            return command;
    return id;
}

// "name==1.2" and "name@tag" are looked for on PATH as "name".
std::string_view uvx_command_name(std::string_view package) {
    // Without either sign find_first_of gives npos, and substr keeps the whole text.
    return package.substr(0, package.find_first_of("=@"));
}

// The last ordinary name of a relative command path, as a bare command to look for on PATH.
std::optional<std::string> file_name_of(std::string_view cmd) {
    // Trailing slashes and "/." parts do not change the place named, so they go first:
    // "./bin/agent/./" becomes "./bin/agent/.", then "./bin/agent", and yields "agent".
    while (!cmd.empty() && cmd.back() == '/')
        cmd.remove_suffix(1);
    while (cmd.size() >= 2 && cmd.substr(cmd.size() - 2) == "/.") {
        cmd.remove_suffix(2);
        while (!cmd.empty() && cmd.back() == '/')
            cmd.remove_suffix(1);
    }
    auto slash = cmd.rfind('/');
    std::string_view name = slash == std::string_view::npos ? cmd : cmd.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return std::string(name);
}

std::optional<fs::path> home_folder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return fs::path(h);
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when the user has no entry, leaving found null. The folder's text
    // lives in buf, so it is copied into a path before returning.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

// "~/bin/agent" is the home folder's bin/agent; "~" and "~name/…" stay as they are.
fs::path expand_home(const std::string& command) {
    if (command.size() >= 2 && command[0] == '~' && command[1] == '/')
        if (auto home = home_folder())
            return *home / command.substr(2);
    return command;
}

// The Claude Code ACP adapter: MG_CLAUDE_ACP as given, the one among the app's resources, or the
// bare name for PATH.
fs::path claude_adapter() {
    if (const char* configured = std::getenv("MG_CLAUDE_ACP"))
        return configured;
    if (auto bundled = os::environment::bundled_path("claude-acp/node_modules/.bin/claude-agent-acp"))
        return *bundled;
    return "claude-agent-acp";
}

// The result points into `catalog` and holds only while that vector is unchanged. The first of
// several equal ids wins.
const CatalogAgent* find_agent(const std::vector<CatalogAgent>& catalog, std::string_view id) {
    for (const auto& a : catalog)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace

std::string label_first_use(std::string_view runner) {
    // The two escaped bytes are the middle dot in UTF-8; the space after them also ends the hex
    // escape.
    return "Registry \xC2\xB7 " + std::string(runner) + " (downloads on first use)";
}

AgentRegistry::AgentRegistry(fs::path data, fs::path providers, std::string default_id, State state)
    : data_dir(std::move(data)), providers_file(std::move(providers)), default_agent(std::move(default_id)),
      state_(std::move(state)) {}

AgentRegistry AgentRegistry::load(const core::paths::Paths& paths, std::string default_agent) {
    State state;
    std::optional<Catalog> chosen;
    try {
        if (auto bytes = read_file_if_present(paths.acp_catalog())) {
            // Read through one parse so that a bad `registry` is reported at its place in the file.
            json::Value document = json::parse(*bytes);
            auto cached = json::from_parsed<std::optional<CachedCatalog>>(*bytes, document);
            // Strictly newer: a cache no newer than the built-in catalogue is passed over, so a
            // newer built-in one takes effect despite an old cache file. The `registry` part is
            // converted only here, so a bad one in an outdated cache goes unnoticed.
            if (cached && cached->fetchedAt > builtin_catalog_fetched_at)
                chosen = json::from_parsed<Catalog>(*bytes, cached->registry);
        }
    } catch (const std::exception& e) {
        // A damaged cache only costs the newer catalogue; a refresh writes a good one again.
        chosen.reset();
        logging::get("mgd::agents::registry")
            ->warn("ignoring the cached catalogue path={} error={}", paths.acp_catalog().string(), e.what());
    }
    if (!chosen)
        chosen = read_catalog(builtin_catalog_text());
    state.catalog = std::move(chosen->agents);

    fs::path providers = paths.providers_file();
    // Unlike with the cache, errors are not caught here: going on with empty settings would let
    // the next change write over the user's file.
    if (auto bytes = read_file_if_present(providers))
        for (auto& config : dom::read_providers_file(*bytes)) {
            // The key is copied out before config is moved from. When an id is repeated, the last
            // entry wins.
            std::string id = config.id;
            state.providers.insert_or_assign(std::move(id), std::move(config));
        }
    return AgentRegistry(paths.root, std::move(providers), std::move(default_agent), std::move(state));
}

fs::path AgentRegistry::install_dir(const CatalogAgent& agent) const {
    return data_dir / "providers" / agent.id / agent.version;
}

// Tries the ways to run the agent in order: the installed binary, the binary's file name on PATH,
// the package's command on PATH, then the package through its runner. A binary that was not found
// leads to "Installation required" only when there is no package as well. An agent offering both
// can thus start through npx at first and from its own folder once installed.
Discovery AgentRegistry::discover(const CatalogAgent& agent) const {
    const std::string path = daemon_path();
    const Binary* binary = nullptr;
    if (agent.distribution.binary) {
        auto it = agent.distribution.binary->find(std::string(platform()));
        if (it != agent.distribution.binary->end())
            binary = &it->second;
    }

    // Where the installer puts the binary; none when the catalogue names a place outside the
    // agent's own folder, which the installer refuses too.
    std::optional<fs::path> installed;
    // Joining an absolute path with "/" drops the left side, so a cmd of "/usr/bin/x" would
    // replace the install folder, and ".." parts would climb out of it.
    if (binary && valid_component(agent.id) && valid_component(agent.version) && safe_relative(binary->cmd))
        installed = install_dir(agent) / binary->cmd;

    if (binary) {
        const bool unverified = !binary->sha256.has_value();
        if (installed && executable_on(*installed, path))
            return {*installed, binary->args, binary->env, std::string(label_installed), true, true, unverified};
        // The unverified flag speaks of the catalogue's download, so a program found on PATH
        // reports false even when the entry has no sha256.
        if (auto name = file_name_of(binary->cmd))
            if (auto found = executable_on(*name, path))
                return {*found, binary->args, binary->env, std::string(label_detected), true, true, false};
    }

    const Package* package = nullptr;
    std::string_view runner;
    // npx wins when the agent offers both kinds of package.
    if (agent.distribution.npx) {
        package = &*agent.distribution.npx;
        runner = "npx";
    } else if (agent.distribution.uvx) {
        package = &*agent.distribution.uvx;
        runner = "uvx";
    }
    if (package) {
        std::string name(runner == "uvx" ? uvx_command_name(package->package) : npx_command_name(agent.id));
        if (auto found = executable_on(name, path))
            return {*found, package->args, package->env, std::string(label_detected), true, binary != nullptr, false};
        std::vector<std::string> args;
        // "--yes" keeps npx from waiting for an answer before it downloads, and "--" ends its own
        // options. Package "p" with the argument "acp" gives: --yes, --, p, acp.
        if (runner == "npx")
            args = {"--yes", "--"};
        args.push_back(package->package);
        args.insert(args.end(), package->args.begin(), package->args.end());
        const bool unverified = binary && !binary->sha256;
        // Not enabled: an agent that may still have to be downloaded stays off until the user's
        // settings turn it on.
        return {std::string(runner), std::move(args), package->env, label_first_use(runner), false, binary != nullptr,
                unverified};
    }

    // When the place was rejected above, the command is empty, and resolve leaves info.command
    // unset unless the user's settings name one.
    if (binary)
        return {installed.value_or(fs::path()), binary->args, binary->env, std::string(label_installation_required),
                false, true, !binary->sha256.has_value()};
    return {{}, {}, {}, std::string(label_no_distribution), false, false, false};
}

// Works in two layers: defaults by kind of agent, then the user's settings. Command and arguments
// are replaced only when the settings give them, while env is merged by name: defaults A=1, B=2
// with settings B=3 give A=1, B=3. It must not lock mutex_: require_enabled, spec and commit call
// it with that non-recursive mutex held.
Resolution AgentRegistry::resolve(std::string_view id, const std::vector<CatalogAgent>& catalog,
                                  const ProviderMap& providers) const {
    Resolution r;
    AgentSpec& spec = r.spec;
    ProviderInfo& info = r.info;
    spec.id = std::string(id);
    spec.name = std::string(id);
    bool enabled = false;

    // Tested before the catalogue, so a catalogue entry with the same id cannot take the built-in
    // agent's place.
    if (id == dom::builtin_agent_id) {
        spec.name = std::string(claude_name);
        spec.command = claude_adapter();
        // Only a default: the env of the user's settings, applied further down, can replace it.
        // Without a claude on PATH the variable is left out.
        if (auto claude = executable("claude"))
            spec.env.emplace("CLAUDE_CODE_EXECUTABLE", text::utf8_lossy(claude->native()));
        info.description = std::string(claude_description);
        info.source = std::string(label_bundled);
        enabled = true;
    } else if (const CatalogAgent* agent = find_agent(catalog, id)) {
        Discovery d = discover(*agent);
        spec.name = agent->name;
        spec.command = std::move(d.command);
        spec.args = std::move(d.args);
        spec.env = std::move(d.env);
        info.description = agent->description;
        info.source = std::move(d.label);
        enabled = d.enabled;
        info.installable = d.installable;
        info.unverified = d.unverified;
    } else {
        // Ids known nowhere end here too, with an empty command and enabled false; only settings
        // can supply more.
        info.description = std::string(custom_description);
        info.source = std::string(label_custom);
    }

    if (auto it = providers.find(std::string(id)); it != providers.end()) {
        const ProviderConfig& config = it->second;
        spec.name = config.name;
        if (config.command)
            spec.command = expand_home(*config.command);
        if (config.args)
            spec.args = *config.args;
        for (const auto& [k, v] : config.env)
            spec.env.insert_or_assign(k, v);
        // config brings its own enabled flag, so the default worked out above counts only for an
        // agent without settings.
        info.config = config;
        info.overridden = true;
    } else {
        info.config = ProviderConfig{std::string(id), spec.name, enabled, std::nullopt, std::nullopt, {}};
    }

    // A PATH in the agent's own env takes the place of the daemon's, so the same bare command can
    // be available to one agent and not to another.
    auto path_entry = spec.env.find("PATH");
    const std::string path = path_entry != spec.env.end() ? path_entry->second : daemon_path();
    info.available = executable_on(spec.command, path).has_value();
    // require_enabled and spec read an unset info.command as "Unknown agent", so an empty command
    // must not be stored as an empty string.
    if (!spec.command.empty())
        info.command = text::utf8_lossy(spec.command.native());
    info.args = spec.args;
    info.hostDefault = id == default_agent;
    return r;
}

namespace {

// Under the registry's mutex: the kept listing still holds for these settings, this PATH and
// this moment.
template <class Listing>
bool listing_holds(const std::optional<Listing>& listing, std::uint64_t generation, const std::string& path,
                   std::chrono::steady_clock::time_point now) {
    // A listing aged 1.9 seconds still holds and one of exactly 2 seconds does not. The steady
    // clock keeps changes of the system time out of this.
    return listing && listing->generation == generation && listing->path == path &&
           now - listing->at < AgentRegistry::listing_reuse;
}

} // namespace

std::vector<ProviderInfo> AgentRegistry::list() const {
    // Taken before the disk is looked at, so the time spent resolving counts towards the listing's
    // age.
    const auto now = std::chrono::steady_clock::now();
    std::string path = daemon_path();
    State state;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (listing_holds(listing_, generation_, path, now))
            return listing_->providers;
        // State and generation are copied under one lock, so the number belongs to exactly this
        // state.
        state = state_;
        generation = generation_;
    }
    // Resolving checks PATH folders on disk: work on a copy, so callers do not queue behind it.
    auto providers = resolve_all(state);
    // If generation 7 was copied above and a commit has made it 8, this caller still gets its
    // result, but it is not kept.
    std::lock_guard lock(mutex_);
    // A change made meanwhile keeps this listing out: it may predate the change.
    if (generation == generation_)
        listing_ = Listing{providers, generation, std::move(path), now};
    return providers;
}

void AgentRegistry::forget_listing() {
    std::lock_guard lock(mutex_);
    // Dropping the listing alone would not do: a list call already resolving could then store what
    // it saw before the change.
    ++generation_;
    listing_.reset();
}

std::vector<ProviderInfo> AgentRegistry::resolve_all(const State& state) const {
    const auto& catalog = state.catalog;
    const auto& providers = state.providers;
    // The set merges the sources, so an id in both the catalogue and the settings gives one entry.
    // The catalogue id skipped here still appears when the user has settings for it.
    std::set<std::string> ids;
    for (const auto& a : catalog)
        if (a.id != catalog_claude_id)
            ids.insert(a.id);
    ids.insert(std::string(dom::builtin_agent_id));
    for (const auto& [id, config] : providers)
        ids.insert(id);

    struct Entry {
        // false sorts before true, which puts the built-in agent first.
        bool after_claude;
        std::u32string name;
        ProviderInfo info;
    };
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (const auto& id : ids) {
        auto r = resolve(id, catalog, providers);
        bool after = r.info.config.id != dom::builtin_agent_id;
        auto name = search::fold_text(r.info.config.name);
        entries.push_back({after, std::move(name), std::move(r.info)});
    }
    // The ids come out of the set in order and the sort is stable, so agents with equal folded
    // names stay ordered by id.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.after_claude, a.name) < std::tie(b.after_claude, b.name);
    });
    std::vector<ProviderInfo> out;
    out.reserve(entries.size());
    for (auto& e : entries)
        out.push_back(std::move(e.info));
    return out;
}

std::vector<AgentDefinition> AgentRegistry::definitions() const {
    std::vector<AgentDefinition> out;
    auto add = [&out](const ProviderInfo& info) {
        if (info.config.enabled && info.available) out.push_back(AgentDefinition{info.config.id, info.config.name});
    };
    {
        // Asked with every host information: read the listing in place rather than copy it all.
        const auto now = std::chrono::steady_clock::now();
        const std::string path = daemon_path();
        std::lock_guard lock(mutex_);
        if (listing_holds(listing_, generation_, path, now)) {
            for (const auto& info : listing_->providers) add(info);
            return out;
        }
    }
    // The block above has released mutex_ by now; list locks it itself and would deadlock if
    // called inside.
    for (const auto& info : list()) add(info);
    return out;
}

// Judges the given state, not state_, and takes no lock because commit calls it while holding
// mutex_.
bool AgentRegistry::default_enabled(const State& state) const {
    return resolve(default_agent, state.catalog, state.providers).info.config.enabled;
}

// Resolves afresh instead of using the kept listing, so a program just added or removed counts at
// once. The order of the checks decides the message, and the last one can print the command
// because the first found it set.
void AgentRegistry::require_enabled(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto r = resolve(id, state_.catalog, state_.providers);
    if (!r.info.command)
        throw std::runtime_error("Unknown agent " + std::string(id));
    if (!r.info.config.enabled)
        throw std::runtime_error(r.info.config.name + " is disabled. Enable it in Providers settings.");
    if (!r.info.available)
        throw std::runtime_error(r.info.config.name + " cannot launch: " + *r.info.command +
                                 " is not an executable. Check its command in Providers settings.");
}

// Checks neither enabled nor available; that is left to require_enabled. Each call locks
// separately, so the settings may change between the two.
AgentSpec AgentRegistry::spec(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto r = resolve(id, state_.catalog, state_.providers);
    if (!r.info.command)
        throw std::runtime_error("Unknown agent " + std::string(id));
    // A member of a local object is not moved implicitly on return.
    return std::move(r.spec);
}

State AgentRegistry::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void AgentRegistry::replace_catalog(std::vector<CatalogAgent> catalog) {
    std::lock_guard lock(mutex_);
    state_.catalog = std::move(catalog);
    // Also keeps out a listing that is being resolved from the old catalogue at this moment.
    ++generation_;
    listing_.reset();
}

} // namespace mgd::agents::registry
