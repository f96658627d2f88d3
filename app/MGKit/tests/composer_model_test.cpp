// The composer's rules without a host connection: what may be sent, clearing, line breaks,
// replies and their Markdown, suggestions and their completion, staging, and the debounced draft
// save on a manual clock (the saves fail fast on a host that is not connected).
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "client_support.hpp"
#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Chat/ComposerDrafts.hpp"
#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Chat/WorkingIndicator.hpp"
#include "MGKit/Transcript/DurationText.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "mg_proto/domain/draft.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace prompt = mg_proto::domain::prompt;
using State = AttachmentUpload::State;

std::shared_ptr<AttachmentUpload> upload(State state, std::string id = "a1", QString mime = "image/png") {
    auto u = std::make_shared<AttachmentUpload>("/nowhere", "f.png", mime, 10);
    if (state == State::finished) {
        u->setAttachment(Attachment{id, "f.png", mime.toStdString(), 10, "/host", 1, std::nullopt});
        u->setFinished();
    } else if (state == State::failed) {
        u->setFailed("The disk is full.");
    }
    return u;
}

HostRecord offlineRecord() { return HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

AvailableCommand command(std::string name, std::string description = "") { return {std::move(name), std::move(description), std::nullopt}; }

std::vector<std::string> names(const std::vector<AvailableCommand>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.name);
    return out;
}

TEST(ComposerModel, WhatMaySendFollowsTextUploadsRepliesAndTheSendingFlag) {
    struct Case {
        const char* name;
        QString text;
        std::vector<State> uploads;
        bool reply, sending;
        bool hasDraft, isReady, canSend;
    };
    const Case cases[] = {
        {"blank", " \n\t ", {}, false, false, false, true, false},
        {"empty", "", {}, false, false, false, true, false},
        {"text", "hi", {}, false, false, true, true, true},
        {"failed upload", "hi", {State::failed}, false, false, true, false, false},
        {"uploading", "", {State::uploading}, false, false, true, false, false},
        {"finished upload alone", "", {State::finished}, false, false, true, true, true},
        {"reply alone", "", {}, true, false, true, true, true},
        {"sending", "hi", {State::finished}, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        ComposerModel m;
        m.setText(c.text);
        ComposerModel::Uploads list;
        for (auto s : c.uploads) list.push_back(upload(s));
        m.setAttachments(list);
        if (c.reply) m.setReplies({SelectionReply{QUuid::createUuid(), "q", "", {}}});
        m.setSending(c.sending);
        EXPECT_EQ(m.hasDraft(), c.hasDraft) << c.name;
        EXPECT_EQ(m.isReady(), c.isReady) << c.name;
        EXPECT_EQ(m.canSend(), c.canSend) << c.name;
    }
}

TEST(ComposerModel, TextSelectionLineBreaksAndClearing) {
    ComposerModel m;
    m.setText("/he");
    m.moveSuggestionHighlight(2, {command("a"), command("b"), command("c")});
    EXPECT_EQ(m.suggestionHighlight(), 2);
    m.setText("/he");
    EXPECT_EQ(m.suggestionHighlight(), 2) << "the same text keeps the highlight";
    m.setText("/hel");
    EXPECT_EQ(m.suggestionHighlight(), 0);

    m.setText("ab");
    m.clearSelection();
    m.insertNewline();
    EXPECT_EQ(m.text(), "ab\n");
    EXPECT_EQ(m.selection(), (TextRange{3, 3}));
    m.setText("abc");
    m.select(1, 2);
    m.insertNewline();
    EXPECT_EQ(m.text(), "a\nc");
    EXPECT_EQ(m.selection(), (TextRange{2, 2}));

    m.startReply("quoted");
    m.setAttachments({upload(State::finished)});
    m.setReplies({SelectionReply{QUuid::createUuid(), "q", "", {}}});
    m.setError(QString("Failed"));
    m.clear();
    EXPECT_EQ(m.text(), "");
    EXPECT_FALSE(m.selection());
    EXPECT_TRUE(m.attachments().empty());
    EXPECT_TRUE(m.replies().empty());
    EXPECT_NE(m.replyDraft(), nullptr) << "an open reply draft stays";
    EXPECT_EQ(m.errorText(), "Failed");

    // A failed send hands its prompt back in front of what was typed since; lists are joined.
    ComposerModel r;
    r.setText("typed meanwhile");
    const auto staged = upload(State::finished, "s1");
    r.setAttachments({staged});
    r.restore("failed", {upload(State::finished, "p1")}, {SelectionReply{QUuid::createUuid(), "q", "", {}}});
    EXPECT_EQ(r.text(), "failed\n\ntyped meanwhile");
    EXPECT_EQ(r.attachments().size(), 2u);
    EXPECT_EQ(r.attachments()[1], staged);
    EXPECT_EQ(r.replies().size(), 1u);

    EXPECT_EQ(ComposerMetrics::maxTextHeight(17, 600), 204);
    EXPECT_EQ(ComposerMetrics::maxTextHeight(17, 400), 160);
}

TEST(SelectionReplies, MarkdownSavingEditingAndRemoving) {
    EXPECT_EQ((SelectionReply{QUuid::createUuid(), "a\n\nb", "x", {}}).markdown(), "> a\n> \n> b\n\nx");
    EXPECT_EQ((SelectionReply{QUuid::createUuid(), "first\nsecond", "", {}}).markdown(), "> first\n> second");
    EXPECT_EQ((SelectionReply{QUuid::createUuid(), "one\r\ntwo\rthree", "", {}}).markdown(), "> one\n> two\n> three");

    ComposerModel m;
    m.startReply("\n\n  the passage \n");
    ASSERT_NE(m.replyDraft(), nullptr);
    EXPECT_EQ(m.replyDraft()->quote(), "the passage");
    auto* draft = m.replyDraft()->composer();
    draft->setText("  ");
    m.saveReplyDraft();
    EXPECT_NE(m.replyDraft(), nullptr) << "a blank reply is not saved";
    EXPECT_TRUE(m.replies().empty());
    auto running = upload(State::uploading);
    draft->setAttachments({running});
    draft->setText("why? ");
    m.saveReplyDraft();
    EXPECT_TRUE(m.replies().empty()) << "an upload still running holds the save";
    running->setAttachment(Attachment{"r1", "f.png", "image/png", 10, "/host", 1, std::nullopt});
    running->setFinished();
    m.saveReplyDraft();
    EXPECT_EQ(m.replyDraft(), nullptr);
    ASSERT_EQ(m.replies().size(), 1u);
    EXPECT_EQ(m.replies()[0].text, "why?");
    // The reply's record carries its id as upper-case UUID text, which reads back as the UUID.
    const auto record = draftReply(m.replies()[0]);
    EXPECT_EQ(QUuid::fromString(QString::fromStdString(record.id)), m.replies()[0].id);
    EXPECT_EQ(QString::fromStdString(record.id), QString::fromStdString(record.id).toUpper());
    EXPECT_EQ(record.attachments.size(), 1u);

    // Three replies; editing the second replaces it in place.
    m.setReplies({SelectionReply{QUuid::createUuid(), "1", "", {}}, m.replies()[0], SelectionReply{QUuid::createUuid(), "3", "", {}}});
    const auto second = m.replies()[1].id;
    m.editReply(m.replies()[1]);
    EXPECT_EQ(m.replyDraft()->composer()->text(), "why?");
    m.replyDraft()->composer()->setText("edited");
    m.saveReplyDraft();
    ASSERT_EQ(m.replies().size(), 3u);
    EXPECT_EQ(m.replies()[1].id, second);
    EXPECT_EQ(m.replies()[1].text, "edited");
    // Removing the reply being edited leaves the draft open; saving appends it.
    m.editReply(m.replies()[1]);
    m.removeReply(second);
    EXPECT_EQ(m.replies().size(), 2u);
    m.saveReplyDraft();
    ASSERT_EQ(m.replies().size(), 3u);
    EXPECT_EQ(m.replies()[2].id, second);
    // A new reply drops the open one.
    m.startReply("a");
    auto* first = m.replyDraft().get();
    m.startReply("b");
    EXPECT_NE(m.replyDraft().get(), first);
    EXPECT_EQ(m.replyDraft()->quote(), "b");
}

TEST(Prompt, RepliesAttachmentsAndTextBecomeThePartsInOrder) {
    EXPECT_TRUE(joiningAdjacentTexts({}).empty());
    EXPECT_EQ(joiningAdjacentTexts({prompt::Text{"a"}, prompt::Text{""}, prompt::Image{"i"}, prompt::Text{"b"}, prompt::Text{"c"}}),
              (std::vector<PromptContent>{prompt::Text{"a\n\n"}, prompt::Image{"i"}, prompt::Text{"b\n\nc"}}));
    SelectionReply ab{QUuid::createUuid(), "a\nb", "x", {}};
    SelectionReply c{QUuid::createUuid(), "c", "", {}};
    EXPECT_EQ(joiningAdjacentTexts(ComposerContent("hi").promptContent({ab, c})),
              (std::vector<PromptContent>{prompt::Text{"> a\n> b\n\nx\n\n> c\n\nhi"}}));
    SelectionReply withImage{QUuid::createUuid(), "q", "", {upload(State::finished, "img")}};
    EXPECT_EQ(joiningAdjacentTexts(ComposerContent("typed").promptContent({withImage})),
              (std::vector<PromptContent>{prompt::Text{"> q"}, prompt::Image{"img"}, prompt::Text{"typed"}}));
}

struct SuggestionFixture : ::testing::Test {
    HostModel host{offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test"};
    std::unique_ptr<ComposerModel> m;
    const std::vector<AvailableCommand> commands{command("help"), command("hello"), command("the")};

    SuggestionFixture() {
        HostSnapshot s;
        mg_proto::friends::FriendsState f;
        f.friends = {mg_proto::friends::Friend{"river_7", "k1", {{"h1", "Studio"}, {"h2", "Laptop"}}, 0},
                     mg_proto::friends::Friend{"stone", "k2", {}, 0}, mg_proto::friends::Friend{"QuietOwl", "k3", {}, 0}};
        s.friends = f;
        host.restore(s, ConnectionState::disconnected("test"));
        m = std::make_unique<ComposerModel>(UploadDestination{&host, std::nullopt});
    }
    std::vector<std::string> at(const QString& text, std::optional<qsizetype> cursor = std::nullopt) {
        m->setText(text);
        if (cursor)
            m->select(int(*cursor), int(*cursor));
        else
            m->clearSelection();
        return names(m->suggestions(commands));
    }
};

TEST_F(SuggestionFixture, WordsMatchAndListsFollowTheCursor) {
    using L = std::vector<std::string>;
    EXPECT_EQ(at("/he"), (L{"help", "hello", "the"}));
    EXPECT_EQ(at("/"), (L{"help", "hello", "the"}));
    EXPECT_EQ(at("/help me"), L{});
    EXPECT_EQ(at("/help me", 3), (L{"help"}));
    EXPECT_EQ(at(" /help"), L{});
    EXPECT_EQ(at("hi @ri"), (L{"river_7"}));
    EXPECT_EQ(m->suggestionPrefix(), "@");
    EXPECT_EQ(m->suggestions(commands)[0].description, "Online on Studio, Laptop");
    EXPECT_EQ(at("hi @st")[0], "stone");
    EXPECT_EQ(m->suggestions(commands)[0].description, "Offline");
    EXPECT_EQ(at("mail@ri"), L{});
    EXPECT_EQ(at("@owl"), L{}) << "handles compare as stored";
    EXPECT_EQ(at("@Owl"), L{});
    EXPECT_EQ(at("@et"), (L{"QuietOwl"}));
    // Positions are UTF-16 units: an emoji before the cursor counts as one character.
    EXPECT_EQ(at(QString::fromUtf8("\xF0\x9F\x98\x80 @st"), 6), (L{"stone"}));
}

TEST_F(SuggestionFixture, CompletingHighlightingAndDismissing) {
    at("/he world", 3);
    m->completeSuggestion(command("help"));
    EXPECT_EQ(m->text(), "/help world");
    EXPECT_EQ(m->selection(), (TextRange{6, 6}));
    at("hi @st");
    m->completeSuggestion(command("stone"));
    EXPECT_EQ(m->text(), "hi @stone ");
    EXPECT_EQ(m->selection(), (TextRange{10, 10}));
    m->setText("no word here");
    m->completeSuggestion(command("help"));
    EXPECT_EQ(m->text(), "no word here") << "nothing typed: the text stays";

    at("/he");
    const auto shown = m->suggestions(commands);
    EXPECT_TRUE(m->steerSuggestions(ComposerKey::up, commands));
    EXPECT_EQ(m->suggestionHighlight(), 0);
    for (int i = 0; i < 5; ++i) m->steerSuggestions(ComposerKey::down, commands);
    EXPECT_EQ(m->suggestionHighlight(), 2);
    EXPECT_EQ(m->highlightedSuggestion({command("only")}).name, "only") << "a list that shrank reads its last entry";
    EXPECT_TRUE(m->steerSuggestions(ComposerKey::escape, commands));
    EXPECT_EQ(at("/he"), std::vector<std::string>{});
    EXPECT_FALSE(m->steerSuggestions(ComposerKey::down, commands)) << "no list: the key goes to the text";
    EXPECT_EQ(at("/hel").size(), 2u);
    EXPECT_EQ(at("/he"), std::vector<std::string>{}) << "the dismissed word again";
    at("/hel");
    EXPECT_TRUE(m->steerSuggestions(ComposerKey::complete, commands));
    EXPECT_EQ(m->text(), "/help ");

    SuggestionListModel list;
    list.bind(m.get(), &host);
    std::vector<AvailableCommand> many;
    for (int i = 0; i < 7; ++i) many.push_back(command("c" + std::to_string(i)));
    list.setCommands(many);
    m->setText("/c");
    m->clearSelection();
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(list.listHeight(), 180);
    EXPECT_EQ(SuggestionListModel::height(1), 40);
    EXPECT_EQ(SuggestionListModel::height(3), 96);
    EXPECT_EQ(list.value(0, "identifier").toString(), "slash-command-c0");
    EXPECT_TRUE(list.value(0, "isHighlighted").toBool());
    list.steer(int(ComposerKey::down));
    EXPECT_FALSE(list.value(0, "isHighlighted").toBool());
    EXPECT_TRUE(list.value(1, "isHighlighted").toBool());
    m->setText("@st");
    EXPECT_EQ(list.value(0, "identifier").toString(), "friend-mention-stone");
    EXPECT_EQ(list.value(0, "label").toString(), "@stone");
}

TEST(AttachmentStaging, FilesDataAndItems) {
    QTemporaryDir dir;
    QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("c.txt")).open(QIODevice::WriteOnly);
    HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    HostModelTimings quickly;
    quickly.uploadWait = std::chrono::milliseconds(10);
    host.setTimings(quickly);
    ComposerModel m(UploadDestination{&host, "chat"});
    m.stage(QStringList{dir.filePath("a.txt"), dir.filePath("missing.txt"), dir.filePath("c.txt")});
    ASSERT_EQ(m.attachments().size(), 2u);
    EXPECT_EQ(m.attachments()[0]->name(), "a.txt");
    EXPECT_EQ(m.attachments()[1]->name(), "c.txt");
    EXPECT_EQ(m.attachments()[0]->state(), State::uploading);
    EXPECT_TRUE(m.errorText().contains("missing.txt"));

    EXPECT_EQ(ComposerModel::stagingName("", "image/png"), "pasted.png");
    EXPECT_EQ(ComposerModel::stagingName("shot.png", "image/png"), "shot.png");
    EXPECT_EQ(ComposerModel::stagingName("name.PNG", "image/png"), "name.PNG.png");
    EXPECT_EQ(ComposerModel::stagingName("", "text/plain"), "pasted.txt");
    ItemProvider image{std::nullopt, {{"image/png", "P"}, {"image/tiff", "T"}}, ""};
    EXPECT_EQ(ComposerModel::stagingRepresentation(image)->first, "image/png");
    ItemProvider text{std::nullopt, {{"text/plain", "hello"}}, ""};
    EXPECT_EQ(ComposerModel::stagingRepresentation(text)->first, "text/plain");

    // A provider with nothing is not taken; a pasted image shows a placeholder until its file is there.
    EXPECT_FALSE(m.stage(std::vector<ItemProvider>{ItemProvider{}}));
    ASSERT_TRUE(m.stage(std::vector<ItemProvider>{image}));
    ASSERT_EQ(m.preparing().size(), 1u);
    EXPECT_EQ(m.preparing()[0].type, "image/png");
    const auto ids = m.stagedIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[2], m.preparing()[0].id) << "uploads first, then placeholders";
    ASSERT_TRUE(spinUntil([&] { return m.preparing().empty(); }, 10s));
    ASSERT_EQ(m.attachments().size(), 3u);
    EXPECT_EQ(m.attachments()[2]->name(), "pasted.png");
    EXPECT_TRUE(m.attachments()[2]->ownsFile());
    // The copy lies in the private uploads folder, readable by its owner alone.
    const QFileInfo root(AttachmentUpload::temporaryDirectory());
    EXPECT_FALSE(root.absoluteFilePath().startsWith(QDir::tempPath() + "/"));
    EXPECT_EQ(root.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // Removing an upload removes its chip.
    const auto removed = m.attachments()[0];
    m.removeAttachment(removed);
    EXPECT_EQ(m.attachments().size(), 2u);
    EXPECT_TRUE(removed->isCancelled());

    // Removed uploads stop waiting for the host.
    const auto staged = m.attachments();
    for (const auto& u : staged) m.removeAttachment(u);
    EXPECT_TRUE(spinUntil([&] { return !removed->isRunning(); }, 5s));

    // Without a destination nothing is staged, and no error shows.
    ComposerModel none;
    none.stage(QStringList{dir.filePath("a.txt")});
    none.stageData("x", "x.txt");
    EXPECT_TRUE(none.attachments().empty());
    EXPECT_FALSE(none.hasError());
    EXPECT_TRUE(none.stage(std::vector<ItemProvider>{image}));
    EXPECT_EQ(none.preparing().size(), 1u);
    ASSERT_TRUE(spinUntil([&] { return none.preparing().empty(); }, 10s));
    EXPECT_TRUE(none.attachments().empty());
    spinFor(std::chrono::milliseconds(100));
}

TEST(ComposerDrafts, TypingSavesOnce0Point4SecondsAfterTheLastKey) {
    ManualClock clock;
    HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    int typing = 0;
    host.onTyping = [&] { ++typing; };
    ComposerDrafts drafts(clock);
    auto* m = drafts.composer("chat", host);
    EXPECT_EQ(drafts.composer("chat", host), m) << "one composer per chat";
    m->setFocused(true);
    for (const char* text : {"h", "he", "hel", "hell", "hello"}) {
        m->setText(text);
        clock.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(typing, 5);
    EXPECT_FALSE(m->syncedDraft()) << "no save while typing";
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(m->syncedDraft());
    clock.advance(std::chrono::milliseconds(1));
    // The save started: it reads the whole text, then fails on the host that is not connected.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m->isDirty()) << "a failed save leaves the draft unsaved";
    // Spaces only are no draft at all.
    m->setText("   ");
    EXPECT_FALSE(m->draft());
    // A composer without a chat saves nothing.
    ComposerModel newChat(UploadDestination{&host, std::nullopt}, clock);
    newChat.setText("x");
    EXPECT_EQ(clock.pending(), 0u) << "no save waits";
}

// A chat run on a friend's host keeps no draft on this host: typing in it starts no save, while
// typing in one of this host's own chats does.
TEST(ComposerDrafts, AFriendsChatSavesNoDraftHere) {
    namespace json = mg_proto::json;
    ManualClock clock;
    HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    FriendsState friends;
    FriendChat chat;
    chat.session.id = "friend-chat";
    chat.handle = "ana";
    friends.chats.push_back(chat);
    host.apply(HostEvent::read(json::to_value(mg_proto::messages::Event{mg_proto::messages::events::FriendsChanged{friends}})));
    ASSERT_NE(host.friendChat("friend-chat"), nullptr);
    ComposerDrafts drafts(clock);
    for (const auto& [id, saves] : {std::pair{"friend-chat", false}, std::pair{"own-chat", true}}) {
        auto* m = drafts.composer(id, host);
        m->setFocused(true);
        m->setText("hello");
        EXPECT_EQ(clock.pending() > 0, saves) << id;
        clock.advance(std::chrono::milliseconds(400));
        spinFor(std::chrono::milliseconds(20));
    }
}

} } // namespace
} // namespace mgkit::testing

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

TEST(WorkingIndicator, RowsElapsedTimesAndTheSummaryLine) {
    ManualClock clock;
    std::int64_t now = 1'000'000;
    WorkingIndicatorModel m(clock, [&] { return now; });
    QSignalSpy ticks(&m, &WorkingIndicatorModel::changed);
    EXPECT_FALSE(m.hasActivities());
    EXPECT_EQ(m.workingText(), "Working\u2026");
    auto activity = [](QString id, std::optional<qlonglong> startedAt) {
        QVariantMap a{{"id", id}, {"title", "Run " + id}};
        if (startedAt) a["startedAt"] = *startedAt;
        return QVariant(a);
    };
    m.setActivities({activity("a", now - 65'000), activity("b", std::nullopt), activity("c", now + 5'000)});
    EXPECT_EQ(m.firstRow()["elapsed"].toString(), DurationText::format(65));
    EXPECT_EQ(m.laterRows().size(), 2);
    EXPECT_EQ(m.laterRows()[0].toMap()["elapsed"].toString(), "") << "no start time, no time";
    EXPECT_EQ(m.laterRows()[1].toMap()["elapsed"].toString(), DurationText::format(0)) << "a start in the future reads 0";
    EXPECT_EQ(m.moreText(), "");
    ticks.clear();
    now += 1000;
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(m.firstRow()["elapsed"].toString(), DurationText::format(66));
    m.setActivities({activity("a", 0), activity("b", 0), activity("c", 0), activity("d", 0), activity("e", 0)});
    EXPECT_EQ(m.rows().size(), 3);
    EXPECT_EQ(m.moreText(), "and 2 more");
    m.setRunning(false);
    ticks.clear();
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(ticks.count(), 0) << "no ticks while hidden";
}

} } // namespace
} // namespace mgkit::testing

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

ChatDraft drafted(std::string text, std::string author) { return ChatDraft{std::move(text), {}, {}, std::move(author)}; }

TEST(ComposerDraftReceive, WhoWroteADraftAndWhetherTheUserIsWritingDecide) {
    ManualClock clock;
    HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    ComposerModel m(UploadDestination{&host, "chat"}, clock);
    // Another device's draft replaces an untouched composer.
    m.receive(drafted("from there", "device-2"));
    EXPECT_EQ(m.text(), "from there");
    EXPECT_FALSE(m.isDirty());
    EXPECT_EQ(clock.pending(), 0u) << "what came from the host is not saved back";
    // Our own echo is ignored, whatever it says.
    m.receive(drafted("stale echo", localAuthor()));
    EXPECT_EQ(m.text(), "from there");
    // Focused with changes of its own: the local text wins.
    m.setFocused(true);
    m.setText("mine");
    m.receive(drafted("theirs", "device-2"));
    EXPECT_EQ(m.text(), "mine");
    // Focused but not dirty: the host's draft replaces the text.
    m.receive(drafted("mine", "device-2"));
    EXPECT_FALSE(m.isDirty());
    m.receive(drafted("newer", "device-2"));
    EXPECT_EQ(m.text(), "newer");
    // A prompt the host could not send comes back in front of what is being written.
    m.setText("newer and more");
    m.receive(drafted("unsent prompt\n\nnewer", std::string(mg_proto::domain::daemon_draft_author)));
    EXPECT_EQ(m.text(), "unsent prompt\n\nnewer and more");
    EXPECT_TRUE(m.isDirty()) << "the merge is saved";
    // No draft on the host empties an unfocused, untouched composer; uploads still running stay.
    m.setFocused(false);
    ComposerModel c(UploadDestination{&host, "chat"}, clock);
    auto running = upload(State::uploading);
    c.receive(ChatDraft{"with file", {Attachment{"f1", "f.png", "image/png", 10, "/h", 1, std::nullopt}}, {}, "device-2"});
    ASSERT_EQ(c.attachments().size(), 1u);
    EXPECT_EQ(c.attachments()[0]->state(), State::finished);
    const auto held = c.attachments()[0];
    c.setAttachments({running, held});
    c.receive(ChatDraft{"with file", {Attachment{"f1", "f.png", "image/png", 10, "/h", 1, std::nullopt}},
                        {DraftReply{"not-a-uuid", "q", "t", {}}}, "device-2"});
    ASSERT_EQ(c.attachments().size(), 2u);
    EXPECT_EQ(c.attachments()[0], running) << "uploads in flight stay, before the received ones";
    EXPECT_EQ(c.attachments()[1], held) << "a held upload keeps its identity";
    ASSERT_EQ(c.replies().size(), 1u);
    EXPECT_FALSE(c.replies()[0].id.isNull()) << "a reply whose id is no UUID is kept with a new one";
    c.receive(std::nullopt);
    EXPECT_EQ(c.text(), "");
    EXPECT_EQ(c.attachments().size(), 1u);
    EXPECT_EQ(c.attachments()[0], running);
    const auto all = c.attachments();
    for (const auto& u : all) c.removeAttachment(u);
}

// Typing whose save failed while the host was away (saved at once as the person left the chat),
// not focused and no save waiting: the snapshot of the host coming back, applied before the
// connection is said to be back, holds another device's draft. The typing is not on the host
// yet and stays, to be saved.
TEST(ComposerDraftReceive, TypingWhoseSaveFailedStaysOverTheSnapshotOfTheHostComingBack) {
    ManualClock clock;
    HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    auto snapshot = [&](std::optional<ChatDraft> draft) {
        HostSnapshot s;
        AgentSession chat;
        chat.id = "chat";
        chat.draft = std::move(draft);
        s.sessions = {chat};
        host.restore(s, ConnectionState::disconnected("away"));
    };
    snapshot(std::nullopt);
    ComposerModel m(UploadDestination{&host, "chat"}, clock);
    m.setFocused(true);
    m.setText("typed while away");
    m.setFocused(false);
    await(m.flushDraft());
    ASSERT_TRUE(m.isDirty()) << "the save failed";
    ASSERT_FALSE(m.hasPendingSave());
    snapshot(drafted("from the phone", "device-2"));
    EXPECT_EQ(m.text(), "typed while away");
    EXPECT_TRUE(m.isDirty());
}

TEST(ComposerDraftReceive, ARefusedPromptThatTheHostAlsoGivesBackComesBackOnce) {
    const QString prompt = "Plant the seeds";
    struct Case {
        const char* name;
        bool hostFirst;   // the host's draft event comes before the refused reply
        QString typed;    // written while the prompt travelled
        QString expected;
    };
    const Case cases[] = {
        {"the host's draft first", true, "", prompt},
        {"the refusal first", false, "", prompt},
        {"the host's draft first, text typed meanwhile", true, "and water them", prompt + "\n\nand water them"},
        {"the refusal first, text typed meanwhile", false, "and water them", prompt + "\n\nand water them"},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
        ComposerModel m(UploadDestination{&host, "chat"}, clock);
        m.setFocused(true);
        m.setText(prompt);
        m.clear(); // sent
        m.receive(std::nullopt); // the host took the prompt and its draft went
        if (!c.typed.isEmpty()) m.setText(c.typed);
        m.select(std::max(0, int(c.typed.size()) - 2), int(c.typed.size())); // the field's cursor, as it reports it
        // The host gives the prompt back as its own draft, in front of the draft it held (none).
        const auto hostDraft = mg_proto::domain::restored_draft({prompt.toStdString()}, {}, std::nullopt);
        if (c.hostFirst) m.receive(hostDraft);
        m.restore(prompt, {}, {});
        if (!c.hostFirst) m.receive(hostDraft);
        EXPECT_EQ(m.text(), c.expected) << c.name;
        // The cursor stays in what was being typed; with nothing typed, it follows the prompt.
        const auto end = c.expected.size();
        const auto typing = c.typed.isEmpty() ? TextRange{end, end} : TextRange{end - 2, end};
        EXPECT_EQ(m.selection(), typing) << c.name;
    }
}


// A range follows an edit made elsewhere: kept in the unchanged start, moved along in the
// unchanged end, at the end of the new middle when it stood in the changed one, never between
// the halves of one character, and clamped to the text.
TEST(ComposerDraftReceive, ARangeFollowsAnEditMadeElsewhere) {
    struct Case {
        const char* name;
        QString before, after;
        TextRange range, expected;
    };
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"), grin = QString::fromUtf8("\xF0\x9F\x98\x83");
    const Case cases[] = {
        {"unchanged", "fix the login", "fix the login", {4, 7}, {4, 7}},
        {"added after the cursor", "fix the login", "fix the login page", {3, 3}, {3, 3}},
        {"added before the cursor", "login", "the login", {5, 5}, {9, 9}},
        {"added in front of a selection", "login page", "the login page", {0, 5}, {4, 9}},
        {"the cursor in the changed middle", "fix the login", "fix every login", {6, 6}, {9, 9}},
        {"a selection over the change", "fix the login", "fix every login", {2, 10}, {2, 12}},
        {"added at the cursor", "fix the login", "fix the login page", {13, 13}, {18, 18}},
        {"emptied", "some words", "", {4, 10}, {0, 0}},
        {"from nothing", "", "new text", {0, 0}, {8, 8}},
        {"a repeated letter added", "aa", "aaa", {1, 1}, {1, 1}},
        {"a character of two halves changed", "a" + smile + "b", "a" + grin + "b", {1, 1}, {1, 1}},
        {"after a character of two halves that changed", "a" + smile + "b", "a" + grin + "b", {3, 4}, {3, 4}},
        {"inside a character of two halves that changed", "a" + smile + "b", "a" + grin + "b", {2, 2}, {3, 3}},
        {"a range past the text", "short", "short!", {40, 40}, {6, 6}},
    };
    for (const auto& c : cases) {
        const auto got = followEdit(c.before, c.after, c.range);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.start << "-" << got.end;
    }
}

// Another device's draft that replaces the text keeps the cursor where it was in the text
// around it, also when the field showing it reports its cursor reset as the text changes.
TEST(ComposerDraftReceive, ADraftFromElsewhereKeepsTheCursorInTheTextAroundIt) {
    struct Case {
        const char* name;
        QString local, incoming;
        std::optional<TextRange> cursor, expected;
    };
    const Case cases[] = {
        {"text added after the cursor", "fix the login", "fix the login page", TextRange{3, 3}, TextRange{3, 3}},
        {"text added before the cursor", "the tests", "fix the login and the tests", TextRange{9, 9}, TextRange{27, 27}},
        {"no cursor yet", "abc", "abcdef", std::nullopt, std::nullopt},
    };
    for (const bool fieldShowsIt : {false, true}) {
        for (const auto& c : cases) {
            ManualClock clock;
            HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
            ComposerModel m(UploadDestination{&host, "chat"}, clock);
            m.receive(drafted(c.local.toStdString(), "device-2"));
            if (c.cursor) m.setSelection(c.cursor);
            // A focused text field reports the start when its whole text is replaced.
            QMetaObject::Connection field;
            if (fieldShowsIt) field = QObject::connect(&m, &ComposerModel::textChanged, &m, [&] { m.select(0, 0); });
            QSignalSpy placed(&m, &ComposerModel::selectionChanged);
            m.receive(drafted(c.incoming.toStdString(), "device-2"));
            QObject::disconnect(field);
            EXPECT_EQ(m.text(), c.incoming) << c.name;
            EXPECT_EQ(m.selection(), c.expected) << c.name << (fieldShowsIt ? ", in a field" : "");
            if (c.expected) {
                EXPECT_GE(placed.count(), 1) << c.name << ": the fields are told where the cursor went";
            }
        }
    }
}

// A prompt the host gives back as its draft, at every moment of the composer's own draft: with
// nothing typed, typed and unsaved, typed and saved (the host's draft then holds the typing
// behind the prompt), and saved then typed on. The typing stays behind the prompt and the cursor
// in it; with nothing typed the cursor follows the prompt; what the host holds is not saved again.
TEST(ComposerDraftReceive, APromptGivenBackAtEveryMomentOfTheDraftLandsInFrontOfTheTyping) {
    const std::string mgd(mg_proto::domain::daemon_draft_author);
    struct Case {
        const char* name;
        QString saved;  // what the host held when the prompt came back
        QString typed;  // what the composer shows then (the saved text and more)
        qsizetype cursor;
        QString expected;
        qsizetype expectedCursor;
        bool savesAgain;
    };
    const Case cases[] = {
        {"nothing typed", "", "", 0, "run 1", 5, false},
        {"typed, not saved yet", "", "abcdef", 6, "second try\n\nabcdef", 18, true},
        {"typed and saved", "abcdef", "abcdef", 6, "second try\n\nabcdef", 18, false},
        {"typed and saved, the cursor inside", "and ", "and ", 2, "fix the login\n\nand ", 17, false},
        {"saved, then typed on", "abc", "abcdef", 6, "second try\n\nabcdef", 18, true},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        HostModel host(offlineRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
        ComposerModel m(UploadDestination{&host, "chat"}, clock);
        m.setFocused(true);
        if (!c.saved.isEmpty()) {
            m.setText(c.saved);
            m.receive(drafted(c.saved.toStdString(), "device-2")); // the host holds it: saved
        }
        m.setText(c.typed);
        m.select(int(c.cursor), int(c.cursor));
        const QString prompt = c.expected.left(c.expected.indexOf("\n\n") < 0 ? c.expected.size() : c.expected.indexOf("\n\n"));
        std::optional<ChatDraft> held;
        if (!c.saved.isEmpty()) held = drafted(c.saved.toStdString(), localAuthor());
        QObject::connect(&m, &ComposerModel::textChanged, &m, [&] { m.select(0, 0); });
        m.receive(mg_proto::domain::restored_draft({prompt.toStdString()}, {}, held));
        EXPECT_EQ(m.text(), c.expected) << c.name;
        EXPECT_EQ(m.selection(), (TextRange{c.expectedCursor, c.expectedCursor})) << c.name;
        EXPECT_EQ(m.isDirty(), c.savesAgain) << c.name;
        // The same draft once more (a view bound anew) changes nothing.
        m.receive(mg_proto::domain::restored_draft({prompt.toStdString()}, {}, held));
        EXPECT_EQ(m.text(), c.expected) << c.name << ", taken in twice";
    }
}
} } // namespace
} // namespace mgkit::testing
