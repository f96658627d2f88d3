// The composer's views offscreen on the app's own daemon with the scripted agent, found by their
// identifiers and driven with keys: typing and Return send a prompt the agent answers, "/" shows
// the agent's commands and Return completes one, a staged file shows its chip, a reply is written
// in its sheet, and the new-chat composer starts a chat. MG_COMPOSER_SHOT=FILE saves a picture.
#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "MGKit/Chat/ChatController.hpp"
#include "MGUI/Composer/ComposerTextController.hpp"
#include "MGKit/Chat/NewChatComposer.hpp"
#include "agent_support.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace journal = mg_proto::domain::journal;

int endedTurns(const mgkit::HostModel& m, const std::string& id) {
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return 0;
    int n = 0;
    for (const auto& i : it->second) n += std::holds_alternative<journal::TurnEnded>(i.body);
    return n;
}

struct ComposerViewFixture : ViewFixture {
    mgkit::HostModel* host = nullptr;
    std::string chatId;

    void scriptedChat(const std::string& turns) {
        host = localHost();
        ASSERT_NE(host, nullptr);
        const auto script = std::filesystem::path(box_.path().toStdString()) / "agent.json";
        std::ofstream(script) << turns;
        mgkit::ProviderConfig config{"scripted", "Scripted", true, mgkit::testing::node(),
                                     std::vector<std::string>{mgkit::testing::agentScript().string(), script.string()},
                                     {}};
        await(host->saveProvider(config));
        ASSERT_TRUE(spinUntil([&] {
            auto a = host->agents();
            return std::any_of(a.begin(), a.end(), [](const auto& x) { return x.id == "scripted"; });
        }));
        chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst()); }
    // The composer window on the chat: its controller, once its composer is there.
    mgkit::ChatController* openComposer() {
        auto* root = load(QUrl("qrc:/MossyGecko/Desktop/ComposerWindow.qml"));
        if (!root) return nullptr;
        root->setProperty("chatId", QString::fromStdString(chatId));
        auto* view = awaitItem("composer-view");
        auto* chat = view ? view->property("controller").value<mgkit::ChatController*>() : nullptr;
        return chat && spinUntil([&] { return chat->composer() != nullptr; }) ? chat : nullptr;
    }

    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window(), c.toLatin1());
    }
    // MG_COMPOSER_SHOT=/tmp/x saves /tmp/x-NAME.png, to look at.
    void shot(const QString& name) {
        const auto base = qEnvironmentVariable("MG_COMPOSER_SHOT");
        if (!base.isEmpty()) window()->grabWindow().save(base + "-" + name + ".png");
    }
};

TEST(ComposerTextKeys, SuggestionKeysFirstThenReturnSendsAndTabMovesFocus) {
    using O = mgui::ComposerTextController::Outcome;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool listShown, turnActive;
        O outcome;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, false, O::send},
        {Qt::Key_Enter, Qt::NoModifier, false, false, O::send},
        {Qt::Key_Return, Qt::AltModifier, false, false, O::send},
        {Qt::Key_Return, Qt::ControlModifier, false, false, O::send},
        {Qt::Key_Return, Qt::ShiftModifier, false, false, O::unhandled},
        {Qt::Key_Return, Qt::ShiftModifier, true, false, O::steered},
        {Qt::Key_Return, Qt::NoModifier, true, false, O::steered},
        {Qt::Key_Up, Qt::NoModifier, true, false, O::steered},
        {Qt::Key_Up, Qt::NoModifier, false, false, O::unhandled},
        {Qt::Key_Tab, Qt::NoModifier, false, false, O::focusNext},
        {Qt::Key_Backtab, Qt::ShiftModifier, false, false, O::focusPrevious},
        {Qt::Key_Tab, Qt::NoModifier, true, false, O::steered},
        {Qt::Key_Escape, Qt::NoModifier, true, true, O::steered},
        {Qt::Key_Escape, Qt::NoModifier, false, true, O::escape},
        {Qt::Key_Escape, Qt::NoModifier, false, false, O::unhandled},
        {Qt::Key_A, Qt::NoModifier, true, true, O::unhandled},
    };
    for (const auto& c : cases) {
        std::vector<mgkit::ComposerKey> steered;
        auto steer = [&](mgkit::ComposerKey k) {
            steered.push_back(k);
            return c.listShown;
        };
        EXPECT_EQ(mgui::ComposerTextController::classify(c.key, c.modifiers, steer, [&] { return c.turnActive; }), c.outcome)
            << c.key << " " << int(c.modifiers);
    }
    // One line at least; twelve lines, or 40 % of the window, at most.
    EXPECT_EQ(mgui::ComposerTextController::fieldHeight(0, 17, 1000), 17);
    EXPECT_EQ(mgui::ComposerTextController::fieldHeight(50, 17, 1000), 50);
    EXPECT_EQ(mgui::ComposerTextController::fieldHeight(400, 17, 1000), 204);
    EXPECT_EQ(mgui::ComposerTextController::fieldHeight(400, 17, 300), 120);
    EXPECT_EQ(mgui::ComposerTextController::fieldHeight(400, 17, 20), 17);
}

// Several fields may show one chat's composer (panes, windows): it is focused while any of them
// is, whatever order the focus events come in, and only the focused field moves its cursor.
TEST(ComposerFieldFocus, AnyFocusedFieldFocusesTheComposerAndOnlyItMovesTheSelection) {
    using mgui::ComposerTextController;
    mgkit::ComposerModel composer, elsewhere;
    composer.setText("hello world");
    auto a = std::make_unique<ComposerTextController>();
    auto b = std::make_unique<ComposerTextController>();
    a->setComposer(&composer);
    b->setComposer(&composer);
    struct Step {
        ComposerTextController* field;
        bool focused;
        bool composerFocused;
    };
    const Step steps[] = {
        {a.get(), true, true},   {a.get(), false, false}, {b.get(), true, true},
        {a.get(), true, true},   // the new window's field gains before the old one loses
        {b.get(), false, true},  {a.get(), false, false}, {a.get(), false, false},
    };
    for (const auto& step : steps) {
        step.field->setFocused(step.focused);
        EXPECT_EQ(composer.isFocused(), step.composerFocused) << (step.field == a.get() ? "a " : "b ") << step.focused;
    }

    a->setFocused(true);
    a->selectionMoved(5, 5);
    EXPECT_EQ(composer.selectionStart(), 5);
    b->selectionMoved(0, 0); // its text was replaced under it: not a cursor the user moved
    EXPECT_EQ(composer.selectionStart(), 5);

    // A focused field that shows another chat, or goes away, takes its focus along.
    a->setComposer(&elsewhere);
    EXPECT_FALSE(composer.isFocused());
    EXPECT_TRUE(elsewhere.isFocused());
    b->setFocused(true);
    b.reset();
    EXPECT_FALSE(composer.isFocused());
    a.reset();
    EXPECT_FALSE(elsewhere.isFocused());
}

// A chip's preview bytes come and go (a picture's, then none once its upload is removed, a file's
// none at all): the chip shows the picture while there is one and reads no property of bytes that
// are not there (a "TypeError" on the empty byte array before).
TEST(PendingAttachmentChipView, PreviewBytesThatAreNotThereLogNoError) {
    WarningsCaught warnings;
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 300; height: 80; visible: true
            PendingAttachmentChip { objectName: "chip"; name: "shot.png"; previewKey: "staged:chip-test"; symbol: "photo" } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    auto* chip = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "chip"));
    ASSERT_NE(chip, nullptr);
    auto* thumbnail = qobject_cast<QQuickItem*>(findItemNamed(chip, "pending-attachment-thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const struct {
        const char* what;
        QVariant bytes;
        bool shows;
    } steps[] = {{"a picture's bytes", QVariant(png), true},
                 {"the upload removed: no bytes", QVariant(QByteArray()), false},
                 {"a file: nothing", QVariant(), false},
                 {"empty bytes", QVariant(QByteArray("")), false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        chip->setProperty("previewData", step.bytes);
        if (step.shows) {
            EXPECT_TRUE(spinUntil([&] { return thumbnail->property("status").toInt() == 1; }, 5s));
        }
        mgkit::testing::spinFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(warnings.containing("PendingAttachmentChip").isEmpty())
            << warnings.containing("PendingAttachmentChip").join("\n").toStdString();
    }
}

TEST(ComposerPaste, FilesThenAnImageThenText) {
    QTemporaryDir dir;
    QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
    mgkit::HostModel host(mgkit::HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                          mg_crypto::KeyPair::generate(), "test");
    mgkit::HostModelTimings quickly;
    quickly.uploadWait = std::chrono::milliseconds(10);
    host.setTimings(quickly);
    mgkit::ComposerModel composer(mgkit::UploadDestination{&host, "chat"});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath("a.txt"))});
    files.setText("a.txt");
    EXPECT_TRUE(mgui::ComposerTextController::stage(files, composer));
    QMimeData image;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.setImageData(picture);
    EXPECT_TRUE(mgui::ComposerTextController::stage(image, composer));
    QMimeData text;
    text.setText("just words");
    EXPECT_FALSE(mgui::ComposerTextController::stage(text, composer));
    ASSERT_EQ(composer.attachments().size(), 2u);
    EXPECT_EQ(composer.attachments()[0]->name(), "a.txt");
    EXPECT_EQ(composer.attachments()[1]->name(), "pasted.png");
    EXPECT_EQ(composer.attachments()[1]->mimeType(), "image/png");
    const auto staged = composer.attachments();
    for (const auto& u : staged) composer.removeAttachment(u);
    spinUntil([&] { return !staged[1]->isRunning() && !staged[0]->isRunning(); }, 5s);
}

TEST_F(ComposerViewFixture, TypingAndReturnSendAPromptThatTheAgentAnswers) {
    scriptedChat(R"({"turns": [[{"commands": [{"name": "help", "description": "Show help"},
                                             {"name": "hello", "description": "Say hello"},
                                             {"name": "the", "description": "Other"}]},
                                {"text": "Answered."}], [{"text": "Second."}]]})");
    auto* chat = openComposer();
    ASSERT_NE(chat, nullptr);
    auto* composer = chat->composer();
    auto* field = qobject_cast<QQuickItem*>(find("composer-field"));
    ASSERT_NE(field, nullptr);
    window()->requestActivate();
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));

    EXPECT_TRUE(find("composer-field-placeholder")->property("visible").toBool());
    EXPECT_EQ(find("composer-field-placeholder")->property("text").toString(), "Ask Claude\u2026");
    auto* send = find("send-button");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->property("enabled").toBool());
    type("hello");
    EXPECT_EQ(composer->text(), "hello");
    EXPECT_TRUE(composer->isFocused());
    EXPECT_FALSE(find("composer-field-placeholder")->property("visible").toBool());
    EXPECT_TRUE(send->property("enabled").toBool());
    QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(composer->text(), "hello\n") << "Shift+Return breaks the line";
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*host, chatId) == 1; }, 60s));
    EXPECT_EQ(composer->text(), "");
    EXPECT_EQ(field->property("text").toString(), "");

    // The agent's commands: "/" lists them, Down moves the highlight, Return completes.
    await(host->loadCommands(chatId));
    ASSERT_TRUE(spinUntil([&] { return host->commands(chatId).size() == 3; }, 10s));
    type("/he");
    auto* list = find("slash-commands");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->property("visible").toBool(); }, 5s));
    ASSERT_NE(awaitItem("slash-command-hello"), nullptr);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(composer->suggestionHighlight(), 1);
    // A staged file shows its chip while the list is open.
    const auto notes = box_.path() + "/notes.txt";
    std::ofstream(notes.toStdString()) << "some notes";
    composer->stage(QStringList{notes});
    auto* chip = awaitItem("pending-attachment-notes.txt");
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return composer->content().isUploaded(); }, 30s));
    mgkit::testing::spinFor(std::chrono::milliseconds(400));
    auto* chipItem = qobject_cast<QQuickItem*>(chip);
    EXPECT_TRUE(chipItem->isVisible());
    EXPECT_GT(chipItem->width(), 100);
    shot("suggestions");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(composer->text(), "/hello ");
    EXPECT_FALSE(list->property("visible").toBool());
    // Escape with no turn running and no list is left to the field.
    EXPECT_FALSE(chat->escape());

    // Remove the chip by its button.
    click(find("pending-attachment-remove"));
    EXPECT_TRUE(composer->attachments().empty());
}

// A pasted picture's chip keeps its picture after the paste's own copy went with the finished
// upload, also when the chip is made again (the chat shown anew).
TEST_F(ComposerViewFixture, APastedPicturesChipKeepsItsPictureAfterItsCopyIsGone) {
    scriptedChat(R"({"turns": []})");
    auto* chat = openComposer();
    ASSERT_NE(chat, nullptr);
    auto* composer = chat->composer();
    QMimeData pasted;
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    pasted.setImageData(picture);
    ASSERT_TRUE(mgui::ComposerTextController::stage(pasted, *composer));
    ASSERT_TRUE(spinUntil([&] { return composer->attachments().size() == 1; }, 10s));
    const auto upload = composer->attachments().front();
    ASSERT_TRUE(upload->ownsFile());
    const auto copy = upload->filePath();
    ASSERT_TRUE(spinUntil([&] { return upload->state() == mgkit::AttachmentUpload::State::finished && !upload->isRunning(); }, 30s))
        << upload->failure().toStdString();
    EXPECT_FALSE(QFile::exists(copy));

    auto shows = [&] {
        auto* chip = qobject_cast<QQuickItem*>(find("pending-attachment-pasted.png"));
        auto* thumbnail = chip ? findItemNamed(chip, "pending-attachment-thumbnail") : nullptr;
        return thumbnail && thumbnail->property("status").toInt() == 1;
    };
    EXPECT_TRUE(spinUntil(shows, 5s)) << "the picture shows on its chip";
    // The row's chips made anew.
    auto* row = find("composer-chips");
    ASSERT_NE(row, nullptr);
    const auto model = row->property("model");
    row->setProperty("model", QVariant());
    ASSERT_TRUE(spinUntil([&] { return find("pending-attachment-pasted.png") == nullptr; }, 5s));
    row->setProperty("model", model);
    EXPECT_TRUE(spinUntil(shows, 5s)) << "the chip made again shows the picture";
    // The chips' fade-ins end before the window goes.
    mgkit::testing::spinFor(std::chrono::milliseconds(400));
    shot("pasted");
    composer->removeAttachment(upload);
    mgkit::testing::spinFor(std::chrono::milliseconds(400));
}

TEST_F(ComposerViewFixture, AReplyIsWrittenInItsSheetAndWaitsAsAChip) {
    scriptedChat(R"({"turns": []})");
    auto* chat = openComposer();
    ASSERT_NE(chat, nullptr);
    auto* composer = chat->composer();
    chat->reply("the quoted passage");
    auto* sheet = awaitItem("reply-sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    auto* save = awaitItem("reply-save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->property("enabled").toBool()) << "an empty reply cannot be saved";
    composer->replyDraft()->composer()->setText("why this?");
    EXPECT_TRUE(save->property("enabled").toBool());
    // The reply's own file chooser stages into the reply, not into the chat's prompt.
    const auto notes = box_.path() + "/why.txt";
    std::ofstream(notes.toStdString()) << "because";
    ASSERT_TRUE(chooseFile(find("reply-attach-button"), notes));
    EXPECT_EQ(composer->replyDraft()->composer()->attachments().size(), 1u);
    EXPECT_TRUE(composer->attachments().empty());
    ASSERT_TRUE(spinUntil([&] { return save->property("enabled").toBool(); }, 20s)) << "saved once uploaded";
    mgkit::testing::spinFor(std::chrono::milliseconds(300));
    shot("reply");
    click(save);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    ASSERT_EQ(composer->replies().size(), 1u);
    EXPECT_EQ(composer->replies()[0].text, "why this?");
    EXPECT_EQ(composer->replies()[0].attachments.size(), 1u);
    EXPECT_NE(awaitItem("reply-chip"), nullptr);
    composer->setText("About that:");
    mgkit::testing::spinFor(std::chrono::milliseconds(300));
    shot("reply-chip");
    // Cancel drops a new draft and leaves the saved reply.
    chat->reply("another");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    click(find("reply-cancel"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    EXPECT_EQ(composer->replies().size(), 1u);
}

// Return, then typing on while the prompt travels: the agent cannot start and the host gives the
// prompt back. It lands in front of what was typed, and the typing goes on where it
// was, in the field, in the composer and in the draft the host keeps.
TEST_F(ComposerViewFixture, APromptGivenBackWhileThePersonTypesLandsInFrontOfTheTyping) {
    // The agent refuses only once the test has typed on: on a busy machine it could come first.
    const auto refuse = std::filesystem::path(box_.path().toStdString()) / "refuse";
    scriptedChat(R"({"newSession": {"waitFile": ")" + refuse.string() +
                 R"(", "error": {"code": -32000, "message": "Authentication required"}}, "turns": []})");
    auto* chat = openComposer();
    ASSERT_NE(chat, nullptr);
    auto* composer = chat->composer();
    auto* field = qobject_cast<QQuickItem*>(find("composer-field"));
    ASSERT_NE(field, nullptr);
    window()->requestActivate();
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));

    type("second try");
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(composer->isSending());
    // The host may take the prompt meanwhile; the agent's refusal is still to come.
    type("abcdef");
    std::ofstream(refuse).close();
    // The host takes the prompt, its agent does not start, and the prompt comes back as the draft.
    ASSERT_TRUE(spinUntil([&] { return !composer->isSending() && composer->text().startsWith("second try"); }, 60s))
        << composer->text().toStdString();
    type("ghij");

    const QString expected = "second try\n\nabcdefghij";
    EXPECT_EQ(field->property("text").toString().toStdString(), expected.toStdString());
    EXPECT_EQ(field->property("cursorPosition").toInt(), expected.size());
    EXPECT_EQ(composer->text().toStdString(), expected.toStdString());
    shot("given-back");
    ASSERT_TRUE(spinUntil([&] { return host->sessions().at(chatId).draft.has_value() &&
                                       host->sessions().at(chatId).draft->text == expected.toStdString(); }, 30s))
        << (host->sessions().at(chatId).draft ? host->sessions().at(chatId).draft->text : std::string("no draft"));
}

// A prompt given back at every moment of the typing after Return: keys through the refusal (no
// save yet), a pause longer than the save's wait before it (the save on its way, answered, or
// shown back by the host), nothing typed, typing only once it came back, and given back while this
// window was away from its host. The typing stays behind the prompt with the cursor where it was
// in it (after the prompt when nothing was typed), in the field, the composer and the host's draft.
TEST_F(ComposerViewFixture, APromptGivenBackAtEveryMomentOfTheTypingLandsInFrontOfIt) {
    const auto refuse = std::filesystem::path(box_.path().toStdString()) / "refuse";
    scriptedChat(R"({"newSession": {"waitFile": ")" + refuse.string() +
                 R"(", "error": {"code": -32000, "message": "Authentication required"}}, "turns": []})");
    ASSERT_NE(openComposer(), nullptr);
    auto* view = find("composer-view");
    // The window's composers on a clock of the test's: the save's wait is passed by hand.
    mgkit::ManualClock clock;
    mgkit::ComposerDrafts drafts(clock);
    view->setProperty("drafts", QVariant::fromValue(&drafts));
    auto* chat = view->property("controller").value<mgkit::ChatController*>();
    auto* field = qobject_cast<QQuickItem*>(find("composer-field"));
    ASSERT_NE(field, nullptr);
    mgkit::HostModel phone(host->record(), mg_crypto::KeyPair::generate(), "phone");
    phone.start();
    ASSERT_TRUE(spinUntil([&] { return phone.isConnected(); }, 30s)) << "a second client";

    enum class Moment { noPause, saveOnItsWay, saveAnswered, saveShownBack, awayFromTheHost };
    struct Row {
        const char* name;
        QString prompt, before; // typed before the refusal
        Moment moment;
        QString after; // typed once the prompt came back
    };
    const Row rows[] = {
        {"keys through the refusal", "second try", "abcdef", Moment::noPause, "ghij"},
        {"a pause of 0.5 s: the save on its way", "second try", "abcdef", Moment::saveOnItsWay, "ghij"},
        {"a pause of 1 s: the save answered", "fix the login", "and ", Moment::saveAnswered, "also the tests"},
        {"a pause of 3 s: the save shown back", "second try", "abcdef", Moment::saveShownBack, "ghij"},
        {"nothing typed", "run 1", "", Moment::noPause, ""},
        {"typing only once it came back", "run 1", "", Moment::noPause, " more"},
        {"given back while away from the host", "second try", "abcdef", Moment::awayFromTheHost, "ghij"},
    };
    auto hostDraft = [&](const mgkit::HostModel& client) {
        const auto at = client.sessions().find(chatId);
        return at != client.sessions().end() && at->second.draft ? QString::fromStdString(at->second.draft->text) : QString();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        chatId = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
        window()->setProperty("chatId", QString::fromStdString(chatId));
        ASSERT_TRUE(spinUntil([&] { return chat->sessionId() == chatId && chat->composer() == drafts.existing(chatId); }, 10s));
        auto* composer = chat->composer();
        window()->requestActivate();
        field->forceActiveFocus();
        ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }, 5s));

        type(row.prompt);
        QTest::keyClick(window(), Qt::Key_Return);
        type(row.before);
        ASSERT_TRUE(spinUntil([&] { return !composer->isSending(); }, 30s)) << "the host took the prompt";
        QSignalSpy synced(composer, &mgkit::ComposerModel::draftSynced);
        if (row.moment != Moment::noPause) clock.advance(mgkit::ComposerModel::saveDelay);
        switch (row.moment) {
        case Moment::noPause:
        case Moment::saveOnItsWay: break;
        case Moment::saveAnswered: ASSERT_TRUE(spinUntil([&] { return synced.count() == 1; }, 30s)) << "the save's answer"; break;
        case Moment::saveShownBack:
        case Moment::awayFromTheHost:
            ASSERT_TRUE(spinUntil([&] { return hostDraft(*host) == row.before; }, 30s)) << "the host shows the save";
            break;
        }
        // Away: this window's connection ends and hears nothing until it connects again.
        if (row.moment == Moment::awayFromTheHost) host->stop();
        std::ofstream(refuse).close();
        if (row.moment == Moment::awayFromTheHost) {
            ASSERT_TRUE(spinUntil([&] { return hostDraft(phone).startsWith(row.prompt); }, 60s)) << "given back meanwhile";
            EXPECT_EQ(composer->text().toStdString(), row.before.toStdString()) << "nothing heard while away";
            host->reconnect();
        }
        ASSERT_TRUE(spinUntil([&] { return composer->text().startsWith(row.prompt); }, 60s)) << composer->text().toStdString();
        std::filesystem::remove(refuse);
        const QString back = row.before.isEmpty() ? row.prompt : row.prompt + "\n\n" + row.before;
        EXPECT_EQ(composer->text().toStdString(), back.toStdString()) << "given back";
        EXPECT_EQ(field->property("cursorPosition").toInt(), back.size()) << "the cursor after the typing, or the prompt";
        field->forceActiveFocus();
        type(row.after);

        const QString expected = back + row.after;
        EXPECT_EQ(field->property("text").toString().toStdString(), expected.toStdString());
        EXPECT_EQ(composer->text().toStdString(), expected.toStdString());
        EXPECT_EQ(field->property("cursorPosition").toInt(), expected.size());
        EXPECT_EQ(composer->selection(), (mgkit::TextRange{expected.size(), expected.size()}));
        shot(QString("given-back-%1").arg(&row - rows));
        clock.advance(mgkit::ComposerModel::saveDelay);
        EXPECT_TRUE(spinUntil([&] { return hostDraft(*host) == expected && hostDraft(phone) == expected; }, 30s))
            << "the host's draft: " << hostDraft(phone).toStdString();
        EXPECT_FALSE(composer->isDirty());
    }
    phone.stop();
}

TEST_F(ComposerViewFixture, TheNewChatComposerStartsAChat) {
    scriptedChat(R"({"turns": [[{"text": "Hi."}]]})");
    const auto project = await(host->addProject(gitRepository(box_.path() + "/repo").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspacesIn(project.id).empty(); }));
    const auto workspace = host->workspacesIn(project.id).front();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*engine_);
    engine_->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow { width: 900; height: 600; visible: true
            property alias composer: composer
            NewChatComposer { id: composer; anchors.fill: parent } })");
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    auto* view = find("new-chat-composer");
    ASSERT_NE(view, nullptr);
    view->setProperty("host", QVariant::fromValue(host));
    view->setProperty("workspaceId", QString::fromStdString(workspace.id));
    EXPECT_EQ(find("new-chat-title")->property("text").toString(), "What should we do in main?");
    EXPECT_FALSE(find("new-chat-account-picker")->property("visible").toBool());
    auto* chooser = fileChooserOf(find("new-chat-attach"));
    ASSERT_NE(chooser, nullptr);
    // In the home folder, whatever folder the app was started from.
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    EXPECT_EQ(chooser->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
    auto* model = view->property("model").value<mgkit::NewChatComposerModel*>();
    model->setAgentId("scripted");
    EXPECT_FALSE(find("new-chat-send")->property("enabled").toBool());
    model->composer()->setText("start here");
    EXPECT_TRUE(find("new-chat-send")->property("enabled").toBool());
    mgkit::testing::spinFor(std::chrono::milliseconds(300));
    shot("new-chat");
    QSignalSpy opened(view, SIGNAL(opened(QString)));
    click(find("new-chat-send"));
    ASSERT_TRUE(spinUntil([&] { return opened.count() == 1; }, 30s));
    const auto id = opened.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(spinUntil([&] { return endedTurns(*host, id) == 1; }, 60s));
    EXPECT_EQ(model->composer()->text(), "");
}

} // namespace
} // namespace mgdesktop::testing
