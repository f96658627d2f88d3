// The shown lines of a file edit, and their computation off the GUI thread once per key.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "MGKit/Transcript/DiffLines.hpp"
#include "MGKit/Transcript/DiffModel.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Each row carries two marks: the R or A comes from isRemoved, and the "- " or "+ " is already
// part of the line's text, so a removed b reads "R - b". A diff that was refused becomes the one
// row "too large", which cannot be mistaken for a real row because it lacks the R or A.
std::vector<std::string> diffTexts(const std::optional<std::string>& a, const std::string& b) {
    std::vector<std::string> out;
    auto lines = DiffLines::compute(a, b);
    if (!lines) return {"too large"};
    for (const auto& l : *lines) out.push_back((l.isRemoved ? "R " : "A ") + l.text);
    return out;
}

using DiffTexts = std::vector<std::string>;

TEST(DiffLines, Table) {
    struct Case {
        const char* name;
        std::optional<std::string> oldText;
        std::string newText;
        DiffTexts lines;
    };
    // Removals come first and run from the last line up, then insertions from the first line down.
    // An absent old text counts as one empty line, so a new file starts with the row "R - ".
    // Likewise "a\n" is two lines, "a" and an empty one, which is why adding a line feed shows "A
    // + ".
    const Case cases[] = {
        {"equal", "a\nb", "a\nb", {}},
        {"new file", std::nullopt, "x\ny", {"R - ", "A + x", "A + y"}},
        {"trailing line feed", "a", "a\n", {"A + "}},
        {"second of three replaced", "a\nb\nc", "a\nB\nc", {"R - b", "A + B"}},
        {"second and fourth removed, last first", "1\n2\n3\n4\n5", "1\n3\n5", {"R - 4", "R - 2"}},
        {"removals before insertions", "a\nb\nc\nd", "x\nb\ny\nd", {"R - c", "R - a", "A + x", "A + y"}},
        {"CR LF ends a line", "a\r\nb\r\nc", "a\nB\r\nc", {"R - b", "A + B"}},
        {"a lone CR is text", "a\rb", "a\rb\n", {"A + "}},
        {"everything changed", "a\nb", "c\nd\ne", {"R - b", "R - a", "A + c", "A + d", "A + e"}},
    };
    for (const auto& c : cases) EXPECT_EQ(diffTexts(c.oldText, c.newText), c.lines) << c.name;
}

TEST(DiffLines, TheScriptIsMinimal) {
    // Interleaved changes over many lines: exactly the changed lines are listed.
    std::string a, b;
    int changed = 0;
    for (int i = 0; i < 3000; ++i) {
        a += "line " + std::to_string(i) + "\n";
        if (i % 7 == 3) {
            b += "new " + std::to_string(i) + "\n";
            // A replaced line counts once here but appears on both sides of the diff, as a removal
            // and as an insertion.
            ++changed;
        } else if (i % 11 != 5) {
            b += "line " + std::to_string(i) + "\n";
        } else {
            ++changed; // removed only
        }
    }
    auto lines = DiffLines::compute(a, b);
    ASSERT_TRUE(lines);
    std::size_t removed = 0, added = 0;
    for (const auto& l : *lines) (l.isRemoved ? removed : added)++;
    EXPECT_EQ(removed, std::size_t(changed));
    // The replaced lines are 3, 10, 17 and so on up to 2999, which makes 428 + 1 = 429. A longer
    // script would also list unchanged lines and push both counts up.
    EXPECT_EQ(added, std::size_t(3000 / 7 + 1));
}

TEST(DiffLines, PastTwentyThousandLinesTheDiffIsTooLarge) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "x\n"; // 20,001 lines
    EXPECT_FALSE(DiffLines::compute(std::nullopt, big));
    // Dropping the last line feed also drops the empty line after it, so the limit itself is still
    // accepted.
    big.pop_back();
    EXPECT_TRUE(DiffLines::compute(std::nullopt, big)); // exactly 20,000
}

TEST(DiffModel, LinesArriveFromThePoolOncePerKey) {
    DiffModel m;
    QSignalSpy ready(&m, &DiffModel::linesChanged);
    m.setKey("call-1#0");
    m.setPath("a.txt");
    m.setOldText(QString("a\nb"));
    m.setNewText("a\nc");
    // The setters return before there is a result; it is delivered while the wait below runs the
    // event loop.
    EXPECT_FALSE(m.isReady());
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_TRUE(m.isReady());
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(0), DiffModel::TextRole).toString(), "- b");
    EXPECT_TRUE(m.data(m.index(0), DiffModel::IsRemovedRole).toBool());
    EXPECT_EQ(m.data(m.index(1), DiffModel::TextRole).toString(), "+ c");
    const auto cached = DiffModel::cached("call-1#0");
    ASSERT_TRUE(cached);
    // A second view of the same edit takes the cached lines, at once after its inputs.
    DiffModel again;
    QSignalSpy shown(&again, &DiffModel::linesChanged);
    again.setKey("call-1#0");
    again.setNewText("ignored: the key names the edit");
    // The wait counts only signals emitted while it runs, so even a cached result has to be
    // announced after the setters have returned.
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(again.rowCount(), 2);
    EXPECT_EQ(DiffModel::cached("call-1#0"), cached);

    DiffModel large;
    QSignalSpy done(&large, &DiffModel::linesChanged);
    QString text;
    // The final line feed adds an empty line, giving 20,002 lines.
    for (int i = 0; i < 20001; ++i) text += "y\n";
    large.setKey("call-2#0");
    large.setNewText(text);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(large.isTooLarge());
    EXPECT_EQ(large.rowCount(), 0);
    EXPECT_EQ(large.tooLargeText(), "diff too large");
}

} } // namespace
} // namespace mgkit
