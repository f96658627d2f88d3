// Pure pieces of the project module: the single-emoji test and the Unity project search.
#include "fixture.hpp"

#include "mgd/projects/emoji.hpp"
#include "mgd/unity/find_project.hpp"

namespace mgd::projects_testing {
namespace {

TEST(SingleEmoji, OneClusterInTheEmojiRanges) {
    struct Case {
        const char* text;
        bool single;
    };
    const Case cases[] = {
        {"🚀", true},
        {"🇫🇷", true},            // regional indicator pair
        {"👨‍👩‍👧‍👦", true},          // ZWJ family
        {"👍🏽", true},            // skin tone
        {"❤️", true},             // U+2764 with a variation selector
        {"⌚", true},             // U+231A, three bytes
        {"🏴󠁧󠁢󠁳󠁣󠁴󠁿", true},  // tag sequence
        {"", false},
        {"a", false},
        {"😀😀", false},
        {"🚀 go", false},
        {"🇫🇷🇩🇪", false},         // two flags
        {"🇫", true},             // a lone regional indicator is one cluster in the ranges
        {"©", false},             // two bytes: outside the ranges
        {"1️⃣", false},            // keycap: starts with a digit
        {"\xF0\x9F\x9A", false},  // a broken sequence
        {"🚀\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projects::is_single_emoji(c.text), c.single) << c.text;
}

TEST(UnityProject, FoundInTheFolderOrOneLevelDown) {
    TempDir dir;
    auto marker = [](const fs::path& p) { write_file(p / "ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 1\n"); };
    fs::create_directories(dir / "none/Assets");
    marker(dir / "itself");
    marker(dir / "itself/Sub");
    marker(dir / "below/b-game");
    marker(dir / "below/a-game");
    marker(dir / "deep/x/y");
    fs::create_directories(dir / "linked-target");
    marker(dir / "linked-target/Game");
    fs::create_directory_symlink(dir / "linked-target", dir / "linked");
    struct Case {
        const char* folder;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"none", std::nullopt}, {"itself", ""}, {"below", "a-game"}, {"deep", std::nullopt},
        {"linked", "Game"},     {"missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unity::find_project(dir / c.folder), c.found) << c.folder;
}

} // namespace
} // namespace mgd::projects_testing
