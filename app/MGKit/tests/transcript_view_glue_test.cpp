// What the transcript's views take from the models beside their rows: rich text that never lets
// agent HTML through, selection copies without list markers, question cards kept per prompt,
// rows found by id, and a chat opened before its host connected that loads once it does.
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include "host_model_support.hpp"
#include "transcript_support.hpp"
#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Markdown/MarkdownDocument.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/SelectionCopy.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// Every sample must come out as exactly one block, because just the runs of blocks[0] are rendered
// and compared. A link with a refused scheme keeps its label as plain text, so the reader loses
// the target but not the words.
TEST(TranscriptViewGlue, RichTextEscapesEverythingAndLinksOnlyWebAndMail) {
    struct Case {
        const char* markdown;
        const char* html;
    };
    // Escaping differs by place. In text, < and & become entities; in a link target, & becomes
    // &amp; and a double quote becomes %22. The last sample shows why: a raw quote would end the
    // href attribute and turn the rest of the address into an onmouseover attribute.
    const Case cases[] = {
        {"a <b>bold</b> & <script>x</script>", "a &lt;b&gt;bold&lt;/b&gt; &amp; &lt;script&gt;x&lt;/script&gt;"},
        {"**s** *e* `c` ~~x~~", "<b>s</b> <i>e</i> <code>c</code> <s>x</s>"},
        {"[site](https://example.com/a?b=1&c=2)", "<a href=\"https://example.com/a?b=1&amp;c=2\">site</a>"},
        {"[mail](mailto:me@example.com)", "<a href=\"mailto:me@example.com\">mail</a>"},
        {"[file](file:///etc/passwd)", "file"},
        {"[app](mossygecko://pair?x=1)", "app"},
        {"[js](javascript:alert(1))", "js"},
        {"[q](https://e.com/\"onmouseover=\"x)", "<a href=\"https://e.com/%22onmouseover=%22x\">q</a>"},
    };
    for (const auto& c : cases) {
        const auto blocks = Markdown::blocks(c.markdown);
        ASSERT_EQ(blocks.size(), 1u) << c.markdown;
        EXPECT_EQ(Markdown::richText(blocks[0].runs).toStdString(), c.html) << c.markdown;
    }
    // Tables carry the same rich text per cell.
    const auto table = Markdown::toVariant(Markdown::blocks("| <i>h</i> |\n|---|\n| **b** |\n"));
    // A table block is a map. headerHtml is a list of cells, while rowsHtml is a list of rows that
    // are themselves lists of cells, hence the two at(0) calls for one body cell.
    const auto m = table.at(0).toMap();
    EXPECT_EQ(m["headerHtml"].toList().at(0).toString(), "&lt;i&gt;h&lt;/i&gt;");
    EXPECT_EQ(m["rowsHtml"].toList().at(0).toList().at(0).toString(), "<b>b</b>");
}

TEST(TranscriptViewGlue, ASingleLineCopyLosesItsListMarker) {
    // A marker goes only when a space follows it, so "12.Restart" stays whole, and one marker at
    // most is taken, so a doubled bullet leaves the second. U+2028 is a line separator: "1. a" and
    // "2. b" around it count as two lines, and a copy of several lines keeps its markers.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\u2022 Install the package"), QStringLiteral("Install the package")},
        {QStringLiteral("  12. Restart"), QStringLiteral("Restart")},
        {QStringLiteral("12.Restart"), QStringLiteral("12.Restart")},
        {QStringLiteral("\u2022 one\n\u2022 two"), QStringLiteral("\u2022 one\n\u2022 two")},
        {QStringLiteral("1. a\u20282. b"), QStringLiteral("1. a\u20282. b")},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("\u2022 \u2022 twice"), QStringLiteral("\u2022 twice")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SelectionCopy::plainText(in), out) << in.toStdString();
}

// The scripted agent asks one question and then says "done". The test waits for the question's
// row, answers it through its card and waits again until the entry carries the answer, which
// covers the whole way to the daemon and back.
TEST(TranscriptViewGlue, QuestionCardsAreKeptPerPromptAndRowsFoundById) {
    Daemon d;
    auto m = connectedModel(d);
    saveScriptedAgent(d, *m, R"({"turns": [[
        {"elicitation": {"message": "Which one?", "requestedSchema": {"type": "object",
            "properties": {"pick": {"type": "string", "title": "Pick", "enum": ["a", "b"]}}}}},
        {"text": "done"}]]})");
    auto chat = await(m->createSession(std::nullopt, "scripted", std::nullopt));
    m->closedTranscript(chat.id);
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(m.get());
    model.setSessionId(QString::fromStdString(chat.id));
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"ask"}}));
    const QuestionEntry* question = nullptr;
    // The clock moves only when told to, so each check advances it by 100 ms; without that,
    // anything the model times by its clock would stand still while the loop spins.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        for (const auto& r : model.rows())
            if ((question = r.entry.as<QuestionEntry>())) return true;
        return false;
    }, 60s));
    // The pointer leads into an entry of the model's rows, so the id is copied into a string of
    // its own before the answer changes those rows.
    const auto id = QString::fromStdString(question->id);
    auto* card = model.questionCard(id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(model.questionCard(id), card); // the same values while the model lives
    EXPECT_EQ(model.questionCard("no such prompt"), nullptr);
    card->select("pick", "b");
    // The card is fetched again on purpose. The choice of "b" was made on the earlier pointer, so
    // it reaches the answer only if questionCard hands back that same card and not a fresh, empty
    // one.
    model.answerQuestion(id, model.questionCard(id), true);
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        for (const auto& r : model.rows())
            if (const auto* q = r.entry.as<QuestionEntry>(); q && q->answer) return true;
        return false;
    }, 60s));
    const auto& rows = model.rows();
    // Rows are looked up by rowId(), not by the entry's own id, and the index found must be the
    // row's present position. An unknown id gives -1.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(model.indexOfRow(QString::fromStdString(rows[i].entry.rowId())), int(i));
    EXPECT_EQ(model.indexOfRow("missing"), -1);
    m->stop();
}

TEST(TranscriptViewGlue, AChatOpenedBeforeItsHostConnectedLoadsItsJournalOnceItDoes) {
    Daemon d;
    std::string id;
    {
        auto m = connectedModel(d);
        saveScriptedAgent(d, *m, R"({"turns": [[{"text": "hello"}]]})");
        id = await(m->createSession(std::nullopt, "scripted", std::nullopt)).id;
        await(m->prompt(id, {mg_proto::domain::prompt::Text{"hi"}}));
        // The first model stops only after the journal holds more than two events, so the second
        // model has something to load.
        ASSERT_TRUE(spinUntil([&] { return m->journals().contains(id) && m->journals().at(id).size() > 2; }, 60s));
        m->stop();
    }
    // This model has a new key pair and shares nothing with the first but the daemon, so the rows
    // it shows later must have come from there.
    auto later = std::make_unique<HostModel>(d.localRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    later->setTimings(quick());
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(later.get());
    model.setSessionId(QString::fromStdString(id));
    // Host and session are set before start(), so the model has to report loading while there is
    // no connection yet, and must leave that state by itself once the journal arrives.
    EXPECT_TRUE(model.isLoading());
    later->start();
    ASSERT_TRUE(spinUntil([&] { return !model.isLoading(); }, 30s));
    // Loading has ended, but the model's time has not moved so far. Two seconds are let pass
    // before counting; the prompt "hi" and the reply "hello" make the two rows expected at least.
    clock.advance(2s);
    EXPECT_GE(model.count(), 2);
    later->stop();
}

} } // namespace
} // namespace mgkit::testing

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

TEST(TranscriptViewGlue, AGrowingTextKeepsTheRowsOfItsSettledBlocks) {
    MarkdownDocument doc;
    auto* model = doc.model();
    // The counters run on through the whole test, so later expectations are totals. Qt gives first
    // and last inclusively, hence the + 1; changed counts signals, not rows.
    int inserted = 0, removed = 0, changed = 0, resets = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](auto, int first, int last) { inserted += last - first + 1; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&](auto, int first, int last) { removed += last - first + 1; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&](auto, auto) { ++changed; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    doc.setText("First paragraph.\n\nSecond");
    EXPECT_EQ(inserted, 2);
    doc.setText("First paragraph.\n\nSecond grows");
    EXPECT_EQ(changed, 1); // only the last block
    // "Second grows" gains a full stop, which is the second change, and the code block is the
    // third insertion. The first paragraph's row gives no signal in either step.
    doc.setText("First paragraph.\n\nSecond grows.\n\n```\ncode\n```");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->data(model->index(2), Qt::UserRole + 1).toMap()["code"].toString(), "code");
    // Three blocks shrink to one, so two rows go. A reset would also give the right rows, but
    // views would drop what they keep per row, so none may occur.
    doc.setText("Only one.");
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model->rowCount(), 1);
}

// Whatever the text turns into (grown, edited in its middle, cut short, emptied), the rows are
// the blocks of that text read whole, though only the changed end was converted.
TEST(TranscriptViewGlue, TheRowsAreTheBlocksOfTheTextWhateverItBecomes) {
    MarkdownDocument doc;
    auto* model = doc.model();
    // The order matters: one document takes these texts in turn, so every entry tests the step
    // from the one before. The third edits a middle block while the list and code after it stay
    // the same, and the sixth leaves no rows.
    const std::vector<QString> texts{
        "# Title\n\nFirst.\n\n- a\n- b",
        "# Title\n\nFirst.\n\n- a\n- b\n- c\n\n```\nx\n```",
        "# Title\n\nFirst, edited.\n\n- a\n- b\n- c\n\n```\nx\n```",
        "# Other title\n\nFirst, edited.",
        "# Other title\n\nFirst, edited.\n\n| a | b |\n|---|---|\n| 1 | 2 |",
        "",
        "Again.",
    };
    for (const auto& text : texts) {
        doc.setText(text);
        // The expected rows come from converting the whole text afresh, so a block wrongly kept
        // from the previous text shows up as a difference.
        const auto want = Markdown::toVariant(Markdown::blocks(text.toStdString()));
        ASSERT_EQ(model->rowCount(), want.size()) << text.toStdString();
        for (int i = 0; i < model->rowCount(); ++i)
            EXPECT_EQ(model->data(model->index(i), Qt::UserRole + 1), want.at(i)) << text.toStdString() << " row " << i;
        EXPECT_EQ(doc.blocks(), want);
    }
}

} } // namespace
} // namespace mgkit::testing
