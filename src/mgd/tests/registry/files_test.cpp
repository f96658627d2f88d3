// The registry's file-system helpers on real files.
#include <unistd.h>

#include "registry_fixture.hpp"

namespace mgd::registry_testing {
namespace {

// Google Test builds a new fixture object for each test, so files laid out by one test are not
// seen through another's dir.
class Files : public ::testing::Test {
protected:
    testing::TempDir dir;
};

TEST_F(Files, ExecutablesAreRegularFilesWithAnExecuteBit) {
    const fs::path a = dir / "a", b = dir / "b";
    write_program(a / "tool");
    write_file(a / "plain", "x", fs::perms(0644));
    // Mode 0610 gives execute to the group but not to the owner, and the table below still expects
    // a match: one execute bit of any class is enough.
    write_file(a / "group-only", "x", fs::perms(0610));
    fs::create_directories(a / "folder");
    fs::permissions(a / "folder", fs::perms(0755));
    // Links are followed to judge the target, but the answer is the link's own path: "link" yields
    // a/link, not a/tool. "dangling" has no target and so is not found.
    fs::create_symlink(a / "tool", a / "link");
    fs::create_symlink(a / "missing", a / "dangling");
    write_program(b / "tool");
    write_program(b / "second");

    // Both folders hold "tool" and a comes first, so a/tool must win; "second" exists only in b
    // and shows that the search goes on.
    const std::string both = a.string() + ":" + b.string();
    struct Case {
        std::string command, path_value;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"tool", both, a / "tool"},
        {"second", both, b / "second"},
        {"second", a.string() + "::" + b.string(), b / "second"},
        {"plain", both, std::nullopt},
        {"group-only", both, a / "group-only"},
        {"folder", both, std::nullopt},
        {"link", both, a / "link"},
        {"dangling", both, std::nullopt},
        {"", both, std::nullopt},
        {"nothing", both, std::nullopt},
        // A path with a folder part ignores PATH.
        {(a / "tool").string(), "", a / "tool"},
        {(b / "tool").string(), a.string(), b / "tool"},
        {(a / "plain").string(), "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg::executable_on(c.command, c.path_value), c.found) << c.command << " on " << c.path_value;

    // An empty PATH, or an empty entry, means the working folder.
    auto cwd = fs::current_path();
    // Folder b holds "second", so the empty entries below have something to find. The result stays
    // relative ("second"), while "./second" has a folder part and comes back as given.
    fs::current_path(b);
    EXPECT_EQ(reg::executable_on("second", ""), fs::path("second"));
    EXPECT_EQ(reg::executable_on("tool", a.string() + ":"), a / "tool");
    EXPECT_EQ(reg::executable_on("second", a.string() + ":"), fs::path("second"));
    EXPECT_EQ(reg::executable_on("./second", a.string()), fs::path("./second"));
    // The working folder belongs to the whole process, so it is put back for the tests that run
    // later.
    fs::current_path(cwd);
}

TEST(RegistryNames, PathComponentsAndRelativePaths) {
    using namespace std::string_literals;
    // The s suffix keeps the whole three-character string. Without it the text would stop at the
    // zero byte and become "a", a valid name.
    const std::pair<std::string, bool> components[] = {
        {"", false},        {".", false},      {"..", false},        {"a/b", false},     {"a\\b", false},
        {"a\0b"s, false},   {"...", true},     {"1.0.0", true},      {"claude-acp", true}, {".hidden", true},
    };
    for (const auto& [text, ok] : components)
        EXPECT_EQ(reg::valid_component(text), ok) << text;

    // "bin/.." is refused although it only leads back to the starting folder, while "." parts are
    // accepted, as in "a/./b".
    const std::pair<std::string, bool> relatives[] = {
        {"bin/agent", true}, {"./agent", true},  {"agent", true},       {"", false},
        {"/bin/sh", false},  {"../x", false},    {"bin/../../x", false}, {"bin/..", false},
        {"a\0b"s, false},    {"a/./b", true},
    };
    for (const auto& [text, ok] : relatives)
        EXPECT_EQ(reg::safe_relative(text), ok) << text;
}

TEST_F(Files, AtomicWritesReplaceTheFileThroughATmpSibling) {
    const fs::path target = dir / "providers.json";
    reg::write_atomically(target, "first");
    EXPECT_EQ(slurp(target), "first");
    EXPECT_EQ(mode_of(target), 0600u);

    // A leftover temporary file with a wider mode is taken over, not trusted.
    write_file(dir / "providers.tmp", "stale", fs::perms(0666));
    // Old target and leftover both have modes wider than 0600, so the 0600 expected below can come
    // from neither of them.
    write_file(target, "old", fs::perms(0644));
    reg::write_atomically(target, "second");
    EXPECT_EQ(slurp(target), "second");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_FALSE(fs::exists(dir / "providers.tmp"));

    // Without an extension, and when the target itself ends in ".tmp".
    reg::write_atomically(dir / "bare", "b");
    // Swapping the extension for ".tmp", as providers.json becomes providers.tmp, would here give
    // the target's own name.
    reg::write_atomically(dir / "x.tmp", "t");
    EXPECT_EQ(slurp(dir / "bare"), "b");
    EXPECT_EQ(slurp(dir / "x.tmp"), "t");

    // A folder that does not exist is the I/O error.
    EXPECT_THROW(reg::write_atomically(dir / "none/providers.json", "x"), fs::filesystem_error);
}

TEST_F(Files, OtherInstalledVersionsAreRemoved) {
    const fs::path agent = dir / "providers/some-agent";
    write_program(agent / "1.0.0/bin/run");
    write_program(agent / "0.9.0/bin/run");
    write_file(agent / "stray-file", "x");
    fs::create_directories(agent / ".partial/inner");
    // The argument names the version to keep; its siblings go, whether they are versions, plain
    // files or dot folders.
    reg::remove_other_versions(agent / "1.0.0");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(agent))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"1.0.0"});
    EXPECT_TRUE(fs::exists(agent / "1.0.0/bin/run"));
    EXPECT_THROW(reg::remove_other_versions(dir / "missing/1.0.0"), fs::filesystem_error);
}

TEST(RegistryPlatform, KeyNamesSystemAndProcessor) {
    // The key has the form system-processor. For "linux-x86_64" the first 6 characters are
    // "linux-" and the last 7 are "-x86_64", so both checks share the hyphen.
    auto key = std::string(reg::platform());
#if defined(__APPLE__)
    EXPECT_EQ(key.substr(0, 7), "darwin-");
#elif defined(__linux__)
    EXPECT_EQ(key.substr(0, 6), "linux-");
#endif
#if defined(__aarch64__)
    EXPECT_EQ(key.substr(key.size() - 8), "-aarch64");
#elif defined(__x86_64__)
    EXPECT_EQ(key.substr(key.size() - 7), "-x86_64");
#endif
}

} // namespace
} // namespace mgd::registry_testing
