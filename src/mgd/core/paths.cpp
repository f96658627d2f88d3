/*
 * Picks the daemon's data folder from the environment and builds the file paths beneath it.
 * data_dir() settles the root, Paths::at prepares it on disk, and the Paths value it returns
 * derives further locations by joining names to root. Ids and file names given by a caller pass
 * check_component before they are joined, so a bad one throws and no path comes back.
 */
#include "mgd/core/paths.hpp"

#include <cstdlib>
#include <system_error>

#include "mgd/os/private_folders.hpp"

namespace mgd::core::paths {

namespace {

// Copies the value at once, because a later change to the environment can invalidate the pointer
// from getenv.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

} // namespace

std::filesystem::path home() {
    auto h = env("HOME");
    if (!h || h->empty())
        throw std::runtime_error("HOME is not set");
    return *h;
}

// home() is reached only when no variable has settled the folder, so with MG_DATA set this works
// without HOME.
std::filesystem::path data_dir() {
    if (auto d = env("MG_DATA"))
        return *d;
#ifdef __APPLE__
    return home() / "Library/Application Support/mossy.gecko";
#else
    if (auto x = env("XDG_DATA_HOME"); x && !x->empty())
        return std::filesystem::path(*x) / "mossy.gecko";
    return home() / ".local/share/mossy.gecko";
#endif
}

bool is_safe_component(std::string_view value) noexcept {
    if (value.empty() || value == "." || value == "..")
        return false;
    // A slash would add path levels and a NUL would cut the path short in a C call. Dots within a
    // longer name, as in "a..b", are allowed.
    return value.find('/') == std::string_view::npos && value.find('\0') == std::string_view::npos;
}

void check_component(std::string_view value, std::string_view what) {
    if (!is_safe_component(value))
        throw std::invalid_argument(std::string(what) + " \"" + std::string(value) +
                                    "\" cannot be used as a file name");
}

Paths Paths::resolve() { return at(data_dir()); }

Paths Paths::at(std::filesystem::path root) {
    os::paths::create_private_folder(root);
    os::paths::tighten_folders(root);
    os::paths::create_private_folder(root / "attachments");
    // The move comes last because the calls above still read root.
    return Paths{std::move(root)};
}

std::filesystem::path Paths::providers_file() const {
    if (auto f = env("MG_PROVIDERS_FILE"))
        return *f;
    return root / "providers.json";
}

// Chat "c1", attachment "a7" and file "log.txt" give uploads/c1/a7-log.txt under root. Only the
// path is built; no folder is created here.
std::filesystem::path Paths::upload(std::string_view chat_id, std::string_view attachment_id,
                                    std::string_view file_name) const {
    check_component(chat_id, "chat id");
    check_component(attachment_id, "attachment id");
    check_component(file_name, "file name");
    return uploads() / std::string(chat_id) / (std::string(attachment_id) + "-" + std::string(file_name));
}

std::filesystem::path Paths::schedule_upload(std::string_view attachment_id, std::string_view file_name) const {
    check_component(attachment_id, "attachment id");
    check_component(file_name, "file name");
    return schedule_uploads() / (std::string(attachment_id) + "-" + std::string(file_name));
}

std::filesystem::path Paths::schedule_state(std::string_view schedule_id) const {
    check_component(schedule_id, "schedule id");
    return root / "schedule-state" / std::string(schedule_id);
}

} // namespace mgd::core::paths
