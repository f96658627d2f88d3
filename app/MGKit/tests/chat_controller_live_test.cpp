// The chat controller and composer on the real mgd with the scripted ACP agent: a prompt built
// from replies and text reaches the agent and is answered, a long turn stops, a fork opens the
// forked chat, a failed send gives everything back, a typed draft reaches a second client and a
// remote edit reaches an unfocused composer, coming straight back to a chat shows its last typing,
// staged files go with the prompt, and the new-chat composer starts a chat with its first prompt.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "host_model_support.hpp"
#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Chat/NewChatComposer.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace prompt = mg_proto::domain::prompt;
namespace journal = mg_proto::domain::journal;

// Counts the ended turns in the chat's journal, and gives 0 while the client has no journal for
// it, so it can be polled from the start. `lastReason` gets the reason of the last one and stays
// untouched when none has ended.
int endedTurns(const HostModel& m, const std::string& id, std::string* lastReason = nullptr) {
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return 0;
    int n = 0;
    for (const auto& i : it->second)
        if (auto* t = std::get_if<journal::TurnEnded>(&i.body)) {
            ++n;
            if (lastReason) *lastReason = t->stopReason;
        }
    return n;
}

// The content of each user prompt in journal order; empty while the client has no journal for the
// chat.
std::vector<std::vector<PromptContent>> prompts(const HostModel& m, const std::string& id) {
    std::vector<std::vector<PromptContent>> out;
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return out;
    for (const auto& i : it->second)
        if (auto* p = std::get_if<journal::UserPrompt>(&i.body)) out.push_back(p->content);
    return out;
}

// Searches the JSON text of one update at a time. Words split over two updates are not found, and
// a quote or line feed would have to be given in its escaped form.
bool saysInJournal(const HostModel& m, const std::string& id, const std::string& text) {
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return false;
    for (const auto& i : it->second)
        if (auto* u = std::get_if<journal::Update>(&i.body); u && mg_proto::json::to_text(u->update).find(text) != std::string::npos)
            return true;
    return false;
}

// One real daemon, one connected client and one chat for each test. The order of the members
// matters: the model is made from the daemon and is destroyed before it.
struct LiveChat : ::testing::Test {
    Daemon d;
    std::unique_ptr<HostModel> m = connectedModel(d);
    ComposerDrafts drafts;
    std::string id;

    // Saves the script before the chat is created, since the chat is made with the agent it
    // defines. In `turns`, each inner list holds the steps of one turn. Sets `id`, on which
    // controller() and most checks rely.
    void open(const std::string& turns) {
        saveScriptedAgent(d, *m, turns);
        id = await(m->createSession(std::nullopt, "scripted", std::nullopt)).id;
    }
    // What the agent received and did, for a turn that did not end.
    std::string agentLog() const {
        // Gives an empty string when the agent has written no log yet.
        std::ifstream in(std::filesystem::path(d.data().toStdString()).parent_path() / "agent.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sets the drafts and the host before the session id, so both are there when the chat is
    // chosen. Both are passed by address; the tests declare their store before the controller, so
    // it lives longer.
    std::unique_ptr<ChatController> controller(HostModel& host, ComposerDrafts& in) {
        auto c = std::make_unique<ChatController>();
        c->setDrafts(&in);
        c->setHost(&host);
        c->setSessionId(QString::fromStdString(id));
        return c;
    }
};

TEST_F(LiveChat, RepliesAndTextGoAsOnePromptThatTheAgentAnswers) {
    open(R"({"turns": [[{"text": "Answered."}]]})");
    auto chat = controller(*m, drafts);
    auto* composer = chat->composer();
    ASSERT_NE(composer, nullptr);
    // An empty composer has nothing to send.
    EXPECT_FALSE(chat->canSend());
    composer->setReplies({SelectionReply{QUuid::createUuid(), "a\nb", "x", {}}, SelectionReply{QUuid::createUuid(), "c", "", {}}});
    composer->setText("  hi \n");
    ASSERT_TRUE(chat->canSend());
    // Created before send(), so the signal cannot be missed.
    QSignalSpy finished(chat.get(), &ChatController::sendFinished);
    chat->send();
    // No event has been handled since send(), so this and the checks below show what send() does
    // at once.
    EXPECT_TRUE(composer->isSending());
    EXPECT_EQ(composer->text(), "") << "the composer is empty while the prompt travels";
    EXPECT_TRUE(composer->replies().empty());
    EXPECT_FALSE(chat->canSend()) << "no second send while one is on its way";
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(composer->isSending());
    // sendFinished tells of the send and not of the answer, so the end of the turn is waited for
    // separately and for longer.
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, id) == 1; }, 60s));
    ASSERT_EQ(prompts(*m, id).size(), 1u);
    // Each quoted line gets "> ", a reply's comment follows after a blank line, and the second
    // reply has none. The typed "  hi \n" comes last, trimmed to "hi".
    EXPECT_EQ(prompts(*m, id)[0], (std::vector<PromptContent>{prompt::Text{"> a\n> b\n\nx\n\n> c\n\nhi"}}));
    EXPECT_TRUE(saysInJournal(*m, id, "Answered."));
}

// A send while a draft save is on its way: the host has the save first, so the prompt's own
// clearing of the draft is the last word and no sent text comes back as a draft.
TEST_F(LiveChat, ASendDuringADraftSaveLeavesNoDraftOnTheHost) {
    open(R"({"turns": [[{"text": "Answered."}]]})");
    ManualClock clock;
    // A store of its own, because the delay has to run on the manual clock and not on that of the
    // fixture's store.
    ComposerDrafts mine(clock);
    auto chat = controller(*m, mine);
    auto* composer = chat->composer();
    composer->setText("sent at once");
    clock.advance(ComposerModel::saveDelay); // the save starts and waits for the host
    // The host's answer needs the event loop, which runs only in the waits below, so this spy is
    // still in time.
    QSignalSpy synced(composer, &ComposerModel::draftSynced);
    QSignalSpy finished(chat.get(), &ChatController::sendFinished);
    chat->send();
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(synced.count(), 1) << "the save was answered before the prompt";
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, id) == 1; }, 60s));
    EXPECT_FALSE(m->sessions().at(id).draft) << "the prompt cleared the draft the save wrote";
    EXPECT_EQ(prompts(*m, id).size(), 1u);
    EXPECT_EQ(clock.pending(), 0u) << "the emptied composer writes no draft of its own";
}

// The scripted turn hangs until it is cancelled, so the test ends it only by really stopping it.
TEST_F(LiveChat, TheStopButtonShowsDuringATurnAndStopsIt) {
    open(R"({"turns": [[{"text": "Working on it"}, {"hang": "untilCancel"}]]})");
    auto chat = controller(*m, drafts);
    chat->composer()->setText("go");
    chat->send();
    ASSERT_TRUE(spinUntil([&] { return chat->isTurnActive(); }, 60s));
    EXPECT_TRUE(chat->showsStop());
    chat->composer()->setText("more");
    EXPECT_FALSE(chat->showsStop()) << "typed text turns it into Send";
    chat->composer()->setText("   ");
    EXPECT_TRUE(chat->showsStop()) << "white space is no draft";
    // True means that Escape was used to stop the turn; once no turn runs it returns false.
    EXPECT_TRUE(chat->escape());
    std::string reason;
    // On failure the agent's log is printed, as it shows what the agent had received.
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, id, &reason) == 1; }, 60s)) << agentLog();
    EXPECT_EQ(reason, "cancelled");
    // The journal's record and the chat's active state are separate, so the second gets a wait of
    // its own.
    ASSERT_TRUE(spinUntil([&] { return !chat->isTurnActive(); }));
    EXPECT_FALSE(chat->showsStop());
    EXPECT_FALSE(chat->escape()) << "no turn: Escape goes to the text";
}

TEST_F(LiveChat, AForkOpensTheForkedChatWhichSendsWithAnEmptyComposer) {
    open(R"({"turns": [[{"text": "First answer."}]]})");
    auto chat = controller(*m, drafts);
    chat->composer()->setText("start");
    chat->send();
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, id) == 1; }, 60s));
    ASSERT_TRUE(chat->canFork());
    QSignalSpy opened(chat.get(), &ChatController::openSessionRequested);
    // Forks at the last record of the journal, that is, after the complete first answer.
    chat->fork(m->journals().at(id).back().seq);
    // Waits for either outcome, so a failed fork ends the wait at once and the next line prints
    // its error.
    ASSERT_TRUE(spinUntil([&] { return opened.count() == 1 || chat->composer()->hasError(); }, 30s));
    ASSERT_EQ(opened.count(), 1) << chat->composer()->errorText().toStdString();
    const auto forked = opened.at(0).at(0).toString();
    EXPECT_NE(forked.toStdString(), id);
    // Built by hand, because controller() would open the fixture's `id` and not the fork.
    ChatController other;
    other.setDrafts(&drafts);
    other.setHost(m.get());
    other.setSessionId(forked);
    ASSERT_TRUE(other.session() && other.session()->pendingFork);
    EXPECT_EQ(other.session()->pendingFork->sourceSessionId, id);
    EXPECT_TRUE(other.canSend()) << "a fork from another chat goes with an empty composer";
    EXPECT_FALSE(other.showsStop());
    // The single chip stands for the fork itself; nothing has been attached.
    EXPECT_EQ(other.chips()->count(), 1);
    EXPECT_EQ(other.chips()->value(0, "kind").toString(), "fork");

    // A fork that fails shows its error in the composer and opens nothing.
    d.stop();
    // The client has to notice the loss first, so that the fork below fails for want of a
    // connection.
    ASSERT_TRUE(spinUntil([&] { return !m->isConnected(); }, 30s));
    chat->fork(1);
    ASSERT_TRUE(spinUntil([&] { return chat->composer()->hasError(); }, 30s));
    // Still the one signal from the first fork.
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(LiveChat, AFailedSendGivesBackTextRepliesAndAttachmentsInFrontOfNewText) {
    open(R"({"turns": []})");
    auto chat = controller(*m, drafts);
    auto* composer = chat->composer();
    QTemporaryDir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is staged.
    std::ofstream(dir.filePath("notes.txt").toStdString()) << "notes";
    composer->stage(QStringList{dir.filePath("notes.txt")});
    // The upload has to be done before the host stops, because the test expects it back as
    // finished.
    ASSERT_TRUE(spinUntil([&] { return composer->content().isUploaded(); }, 30s));
    composer->setReplies({SelectionReply{QUuid::createUuid(), "q", "", {}}});
    composer->setText(" failed ");
    d.stop();
    ASSERT_TRUE(spinUntil([&] { return !m->isConnected(); }, 30s));
    QSignalSpy finished(chat.get(), &ChatController::sendFinished);
    chat->send();
    // The signal also comes when a send fails; the reason is read from the composer.
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(composer->errorText(), "The connection closed.");
    EXPECT_FALSE(composer->isSending());
    // The text comes back as it was sent, trimmed: " failed " has become "failed".
    EXPECT_EQ(composer->text(), "failed");
    EXPECT_EQ(composer->attachments().size(), 1u);
    EXPECT_EQ(composer->attachments()[0]->state(), AttachmentUpload::State::finished);
    EXPECT_EQ(composer->replies().size(), 1u);
    // The host comes back: the error goes.
    d.start();
    ASSERT_TRUE(spinUntil([&] { return m->isConnected(); }, 30s));
    // No call clears the error here; the restored connection does.
    EXPECT_TRUE(spinUntil([&] { return !composer->hasError(); }, 5s));
}

TEST_F(LiveChat, ADraftReachesASecondClientAndARemoteEditReachesAnUnfocusedComposer) {
    open(R"({"turns": []})");
    ManualClock clock;
    ComposerDrafts mine(clock);
    auto chat = controller(*m, mine);
    auto* composer = chat->composer();
    composer->setFocused(true);
    composer->setText("draft from here");
    QSignalSpy synced(composer, &ComposerModel::draftSynced);
    // One millisecond short of the delay nothing has been saved; the next step reaches 400 and
    // starts the save.
    clock.advance(std::chrono::milliseconds(399));
    EXPECT_EQ(synced.count(), 0);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return synced.count() == 1; }));

    // Joins only after the save, so the draft it shows must have come from the host.
    auto second = connectedModel(d);
    ASSERT_TRUE(spinUntil([&] { return second->sessions().contains(id) && second->sessions().at(id).draft; }));
    EXPECT_EQ(second->sessions().at(id).draft->text, "draft from here");

    // Another device writes; this composer is not focused and takes it in.
    composer->setFocused(false);
    await(second->setDraft(id, ChatDraft{"edited there", {}, {}, "another-device"}));
    ASSERT_TRUE(spinUntil([&] { return composer->text() == "edited there"; }, 30s));
    EXPECT_FALSE(composer->isDirty());
    EXPECT_EQ(clock.pending(), 0u) << "a draft taken in is not saved back";
    // While focused with changes of its own, the local text wins and its save follows.
    composer->setFocused(true);
    composer->setText("mine wins");
    await(second->setDraft(id, ChatDraft{"ignored", {}, {}, "another-device"}));
    // Waits until this client really holds the foreign draft; without that, the next check would
    // pass simply because nothing had arrived yet.
    ASSERT_TRUE(spinUntil([&] { return m->sessions().at(id).draft && m->sessions().at(id).draft->text == "ignored"; }, 30s));
    EXPECT_EQ(composer->text(), "mine wins");
    // The save of "mine wins" was still due, and now it replaces "ignored" on the host.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(spinUntil([&] { return second->sessions().at(id).draft->text == "mine wins"; }, 30s));
    second->stop();
}

TEST_F(LiveChat, ADraftWhoseSaveFailedIsSavedWhenTheHostComesBack) {
    open(R"({"turns": []})");
    ManualClock clock;
    ComposerDrafts mine(clock);
    auto chat = controller(*m, mine);
    auto* composer = chat->composer();
    d.stop();
    ASSERT_TRUE(spinUntil([&] { return !m->isConnected(); }, 30s));
    composer->setText("written offline");
    // The save falls due while the host is away and fails.
    clock.advance(std::chrono::milliseconds(400));
    // Gives the failure time to arrive; the draft has to stay marked as unsaved.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(composer->isDirty());
    d.start();
    ASSERT_TRUE(spinUntil([&] { return m->isConnected(); }, 30s));
    // The clock is not advanced after the restart, so it is the reconnection that brings the save
    // about.
    ASSERT_TRUE(spinUntil([&] { return m->sessions().at(id).draft && m->sessions().at(id).draft->text == "written offline"; }, 30s));
    EXPECT_FALSE(composer->isDirty());
}

// Leaving a chat saves its draft at once; coming straight back shows what was typed last, at
// every moment of that save: before its answer, after it, once the host shows it back, and after
// another device wrote a newer draft since (the newer one wins). Whatever the host held before
// (nothing, or a draft from another device) is older than the typing. Composer and host end
// holding the same text.
TEST_F(LiveChat, ComingBackToAChatShowsTheLastTypingAtEveryMomentOfItsSave) {
    open(R"({"turns": []})");
    // A second chat, needed only as a place to go to.
    const auto elsewhere = await(m->createSession(std::nullopt, "scripted", std::nullopt)).id;
    // A second client on the same host plays the other device.
    auto phone = connectedModel(d);
    // How far the save has come when the chat is opened again.
    enum class Back { beforeTheAnswer, afterTheAnswer, onceTheHostShowsIt, afterANewerDraftFromThePhone };
    struct Case {
        const char* name;
        std::optional<std::string> held; // the host's draft before the typing, from the phone
        Back back;
    };
    // Two starting points, no draft or one from the phone, each with the four moments: eight
    // cases.
    const Case cases[] = {
        {"nothing held, back before the save's answer", std::nullopt, Back::beforeTheAnswer},
        {"nothing held, back after the save's answer", std::nullopt, Back::afterTheAnswer},
        {"nothing held, back once the host shows the save", std::nullopt, Back::onceTheHostShowsIt},
        {"nothing held, a newer draft from the phone meanwhile", std::nullopt, Back::afterANewerDraftFromThePhone},
        {"the phone's draft held, back before the save's answer", "from the phone", Back::beforeTheAnswer},
        {"the phone's draft held, back after the save's answer", "from the phone", Back::afterTheAnswer},
        {"the phone's draft held, back once the host shows the save", "from the phone", Back::onceTheHostShowsIt},
        {"the phone's draft held, a newer draft from the phone meanwhile", "from the phone",
         Back::afterANewerDraftFromThePhone},
    };
    // With a text, true when the client shows exactly that draft; without one, true when it shows
    // no draft at all.
    auto hostHolds = [&](HostModel& client, const std::optional<std::string>& text) {
        const auto& draft = client.sessions().at(id).draft;
        return text ? draft && draft->text == *text : !draft;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one chat, so each first sets or clears what the one before left on the
        // host.
        await(phone->setDraft(id, c.held ? std::optional(ChatDraft{*c.held, {}, {}, "the-phone"}) : std::nullopt));
        ASSERT_TRUE(spinUntil([&] { return hostHolds(*m, c.held); }, 30s)) << "this client sees the phone's draft";
        // A new clock and store for each case, so no composer carries text over from the one
        // before.
        ManualClock clock;
        ComposerDrafts window(clock);
        auto chat = controller(*m, window);
        auto* composer = chat->composer();
        ASSERT_EQ(composer->text().toStdString(), c.held.value_or(""));
        // With the phone's draft this is "from the phone and the last words"; without one it
        // begins with a space.
        const auto typed = c.held.value_or("") + " and the last words";
        composer->setFocused(true);
        composer->setText(QString::fromStdString(typed));
        // An unfocused composer takes in drafts from elsewhere, so the typing is put to the test
        // here without the protection of the focus.
        composer->setFocused(false);
        QSignalSpy synced(composer, &ComposerModel::draftSynced);

        // Away to another chat: its draft is saved at once.
        chat->setSessionId(QString::fromStdString(elsewhere));
        // The clock is never advanced in this loop, so the saves seen here come from leaving the
        // chat and not from the delay.
        window.leave(FreeChatSelection{"local", id});
        std::string expected = typed;
        switch (c.back) {
        // No events are handled between leaving and coming back, so the answer cannot have
        // arrived.
        case Back::beforeTheAnswer: break;
        // The save is answered, but this does not wait for the client's own record of the chat to
        // show it.
        case Back::afterTheAnswer: ASSERT_TRUE(spinUntil([&] { return synced.count() == 1; }, 30s)) << "the save's answer"; break;
        case Back::onceTheHostShowsIt:
            ASSERT_TRUE(spinUntil([&] { return hostHolds(*m, typed); }, 30s)) << "the host shows the save";
            break;
        case Back::afterANewerDraftFromThePhone:
            // The save has to be on the host first; only then is the phone's draft surely the
            // newer one.
            ASSERT_TRUE(spinUntil([&] { return hostHolds(*m, typed); }, 30s)) << "the host shows the save";
            expected = "newer from the phone";
            await(phone->setDraft(id, ChatDraft{expected, {}, {}, "the-phone"}));
            ASSERT_TRUE(spinUntil([&] { return hostHolds(*m, expected); }, 30s)) << "this client sees the newer draft";
            break;
        }
        // Straight back.
        chat->setSessionId(QString::fromStdString(id));
        // It is the same object, so it still holds the typed text and has to choose between that
        // and the host's draft.
        ASSERT_EQ(chat->composer(), composer) << "the window keeps the chat's composer";
        EXPECT_EQ(composer->text().toStdString(), expected) << "on coming back";
        // Once the host has shown everything back, both hold the same.
        ASSERT_TRUE(spinUntil([&] { return hostHolds(*phone, expected) && hostHolds(*m, expected); }, 30s))
            << (phone->sessions().at(id).draft ? phone->sessions().at(id).draft->text : std::string("no draft"));
        // Checked a second time, because an older draft arriving late would replace the text only
        // now.
        EXPECT_EQ(composer->text().toStdString(), expected) << "once the host showed its draft";
        EXPECT_FALSE(composer->isDirty());
        EXPECT_EQ(clock.pending(), 0u) << "nothing more to save";
    }
    phone->stop();
}

TEST_F(LiveChat, LeavingAWorkspaceSavesItsChatsDraftsAtOnce) {
    saveScriptedAgent(d, *m, R"({"turns": []})");
    const auto project = await(m->addProject(gitProject(std::filesystem::path(d.data().toStdString()).parent_path() / "repo").string()));
    // The project's workspace is waited for, since the answer to addProject() does not promise
    // that this client lists it already.
    ASSERT_TRUE(spinUntil([&] { return !m->workspacesIn(project.id).empty(); }));
    const auto workspace = m->workspacesIn(project.id).front();
    std::vector<std::string> chats;
    // Of the three chats only the first and the last get text; the middle one shows that a chat
    // without typing gets no draft.
    for (int i = 0; i < 3; ++i) chats.push_back(await(m->createSession(workspace.id, "scripted", std::nullopt)).id);
    ManualClock clock;
    ComposerDrafts mine(clock);
    mine.composer(chats[0], *m)->setText("first");
    mine.composer(chats[2], *m)->setText("third");
    // One waiting save for each composer with text.
    EXPECT_EQ(clock.pending(), 2u);
    QSignalSpy first(mine.existing(chats[0]), &ComposerModel::draftSynced);
    QSignalSpy third(mine.existing(chats[2]), &ComposerModel::draftSynced);
    // The clock stands still, so both saves must come from this call.
    mine.leaveWorkspace({mine.existing(chats[0]), mine.existing(chats[2])}, m.get(), workspace.id);
    ASSERT_TRUE(spinUntil([&] { return first.count() == 1 && third.count() == 1; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return m->sessions().at(chats[2]).draft.has_value(); }, 30s));
    EXPECT_EQ(m->sessions().at(chats[0]).draft->text, "first");
    EXPECT_FALSE(m->sessions().at(chats[1]).draft);
}

TEST_F(LiveChat, AStagedFileUploadsAtOnceAndGoesWithThePrompt) {
    open(R"({"turns": [[{"text": "Got the file."}]]})");
    auto chat = controller(*m, drafts);
    auto* composer = chat->composer();
    QTemporaryDir dir;
    std::ofstream(dir.filePath("data.csv").toStdString()) << std::string(300000, 'x');
    composer->stage(QStringList{dir.filePath("data.csv")});
    ASSERT_EQ(composer->attachments().size(), 1u);
    // Held here because its attachment's id is needed after the send.
    auto upload = composer->attachments()[0];
    // No events have been handled since staging, so the upload cannot be finished yet.
    EXPECT_FALSE(chat->canSend()) << "an upload still running holds the send";
    ASSERT_TRUE(spinUntil([&] { return upload->state() == AttachmentUpload::State::finished; }, 30s));
    EXPECT_EQ(chat->chips()->value(0, "state").toString(), "uploaded");
    // Sizes count in thousands: 300000 bytes are "300 KB".
    EXPECT_EQ(chat->chips()->value(0, "detail").toString(), "300 KB");
    composer->setText("see attached");
    chat->send();
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, id) == 1; }, 60s));
    ASSERT_EQ(prompts(*m, id).size(), 1u);
    // The file goes in front of the text and is named by the id it got from its upload.
    EXPECT_EQ(prompts(*m, id)[0],
              (std::vector<PromptContent>{prompt::File{upload->attachment()->id}, prompt::Text{"see attached"}}));
}

TEST_F(LiveChat, TheNewChatComposerStartsAChatWithItsFirstPrompt) {
    saveScriptedAgent(d, *m, R"({"turns": [[{"text": "Hello there."}]]})");
    const auto project = await(m->addProject(gitProject(std::filesystem::path(d.data().toStdString()).parent_path() / "repo").string()));
    ASSERT_TRUE(spinUntil([&] { return !m->workspacesIn(project.id).empty(); }));
    const auto workspace = m->workspacesIn(project.id).front();
    NewChatComposerModel model;
    model.setHost(m.get());
    model.setWorkspaceId(QString::fromStdString(workspace.id));
    EXPECT_EQ(model.title(), "What should we do in main?");
    EXPECT_FALSE(model.offersAccounts());
    model.setAgentId("scripted");
    EXPECT_EQ(model.agentName(), "Scripted");
    // An agent has been picked, but there is no text yet.
    EXPECT_FALSE(model.canSend());
    model.composer()->setText("  first prompt \n");
    ASSERT_TRUE(model.canSend());
    QSignalSpy started(&model, &NewChatComposerModel::started);
    model.send();
    ASSERT_TRUE(spinUntil([&] { return started.count() == 1; }, 30s));
    // The signal carries the id of the new chat, which did not exist before the send.
    const auto chatId = started.at(0).at(0).toString().toStdString();
    EXPECT_EQ(model.composer()->text(), "");
    EXPECT_FALSE(model.composer()->isSending());
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*m, chatId) == 1; }, 60s));
    // The typed text arrives trimmed, as it does from the composer of an open chat.
    EXPECT_EQ(prompts(*m, chatId)[0], (std::vector<PromptContent>{prompt::Text{"first prompt"}}));
    EXPECT_EQ(m->sessions().at(chatId).workspaceId, workspace.id);

    // Without a connection nothing is made, and the text stays.
    model.composer()->setText("second");
    d.stop();
    ASSERT_TRUE(spinUntil([&] { return !m->isConnected(); }, 30s));
    QSignalSpy failed(&model, &NewChatComposerModel::failed);
    model.send();
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 1; }));
    // The failure is reported by the model itself, and no chat has been started.
    EXPECT_EQ(model.actionError(), "The connection closed.");
    EXPECT_EQ(model.composer()->text(), "second");
}

// The screen opens before the host has listed its agents, on a host whose agents do not include
// "claude" (the name taken while none was listed): the capsule then names the agent the host
// lists first, and once the person picks one, a changed list keeps that pick. (mgd always lists
// its bundled agent first, so the host here is held records.)
TEST(NewChatComposerAgent, FollowsTheHostsDefaultUntilOneIsPicked) {
    // Made from a record alone; no daemon runs, and what the host lists comes from the snapshots
    // below.
    HostModel host(HostRecord{"held", "Held", std::nullopt, {}, std::nullopt, std::nullopt, true}, mg_crypto::KeyPair::generate(), "held");
    NewChatComposerModel model;
    model.setHost(&host);
    // With no agents listed there is an id but no entry to take a name from, so the name is empty.
    EXPECT_EQ(model.agentIdText(), "claude");
    EXPECT_EQ(model.agentName(), "");
    QSignalSpy choices(&model, &NewChatComposerModel::choiceChanged);
    // Each call replaces the whole list of agents, as a stored snapshot would, and leaves the host
    // disconnected.
    auto listed = [&](std::vector<AgentDefinition> agents) {
        HostSnapshot snapshot;
        snapshot.info.hostId = "held";
        snapshot.info.agents = std::move(agents);
        host.restore(snapshot, ConnectionState::disconnected(QStringLiteral("offline")));
    };
    listed({{"codex", "Codex"}, {"gemini", "Gemini"}});
    EXPECT_EQ(model.agentIdText(), "codex");
    EXPECT_EQ(model.agentName(), "Codex") << "the capsule names the agent";
    // At least one signal; how many a restore emits is left open.
    EXPECT_GE(choices.count(), 1);
    // The same two agents the other way round: the choice follows the first entry, as nobody has
    // picked yet.
    listed({{"gemini", "Gemini"}, {"codex", "Codex"}});
    EXPECT_EQ(model.agentIdText(), "gemini") << "still the host's default";

    model.setAgentId("codex");
    // "amp" is now first, and would be chosen if the pick did not count.
    listed({{"amp", "Amp"}, {"codex", "Codex"}});
    EXPECT_EQ(model.agentIdText(), "codex") << "the person's pick stays";
    EXPECT_EQ(model.agentName(), "Codex");
}

} } // namespace
} // namespace mgkit::testing
