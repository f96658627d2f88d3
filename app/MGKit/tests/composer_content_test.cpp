// Staged uploads made from files and bytes, and a composer's content turned into prompt parts;
// the uploads' transfers run against the real mgd.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "host_model_support.hpp"
#include "MGKit/Chat/ComposerContent.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace prompt = mg_proto::domain::prompt;
using State = AttachmentUpload::State;

// Writes `size` bytes of 'x' whatever the name says, so a type such as image/png for "a.png"
// cannot come from the content. Size 0 still creates the file. The file is closed on return, so
// the bytes are on disk for the caller.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
    return f.fileName();
}

// The fixed size of 10 is what stored() later reports for an upload made from this record.
Attachment record(std::string id, std::string name, std::string mime) {
    return Attachment{std::move(id), std::move(name), std::move(mime), 10, "/host/path", 1, std::nullopt};
}

// Makes a finished upload with neither a host nor a file; the path is never opened. Its
// promptContent() carries the record's id, as an Image for image types and a File otherwise:
// "image/png" with "img" gives Image{"img"}, while "application/pdf" with "doc" gives File{"doc"}.
std::shared_ptr<AttachmentUpload> finishedUpload(const std::string& mime, const std::string& id) {
    auto u = std::make_shared<AttachmentUpload>("/nowhere", "f", QString::fromStdString(mime), 10);
    u->setAttachment(record(id, "f", "application/octet-stream")); // the upload's own type decides
    u->setFinished();
    return u;
}

TEST(AttachmentStaging, FilesGetTypesSizesAndPreviews) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        qint64 size;
        const char* mime;
        bool preview;
    };
    // The preview limit is inclusive: 4194304 bytes, which is 4 * 1024 * 1024, still get one, and
    // a single byte more does not. The small PDF shows that size alone is not enough; the file
    // must be an image.
    for (auto c : {Case{"README", 3, "application/octet-stream", false}, Case{"a.png", 4194304, "image/png", true},
                   Case{"b.png", 4194305, "image/png", false}, Case{"c.pdf", 1024, "application/pdf", false},
                   Case{"empty.txt", 0, "text/plain", false}}) {
        auto u = AttachmentUpload::fromFile(writeFile(dir, c.name, c.size));
        EXPECT_EQ(u->mimeType(), c.mime) << c.name;
        EXPECT_EQ(u->size(), std::uint64_t(c.size)) << c.name;
        EXPECT_EQ(u->previewData().has_value(), c.preview) << c.name;
        EXPECT_FALSE(u->ownsFile());
        u->end();
        EXPECT_TRUE(QFile::exists(dir.filePath(c.name))) << "the user's file stays";
    }
    auto empty = AttachmentUpload::fromFile(dir.filePath("empty.txt"));
    EXPECT_EQ(empty->state(), State::uploading);
    // Zero of zero bytes has no fraction, so an empty file reports full progress although its
    // state is still uploading.
    EXPECT_EQ(empty->progress(), 1.0);
    // A missing file is refused when it is staged, before any transfer starts.
    EXPECT_THROW(AttachmentUpload::fromFile(dir.filePath("missing")), Error);
    // Two uploads of one file are two uploads.
    EXPECT_NE(AttachmentUpload::fromFile(dir.filePath("README"))->id(), AttachmentUpload::fromFile(dir.filePath("README"))->id());
}

TEST(AttachmentStaging, TemporaryFilesLieAloneAndGoAtTheEnd) {
    auto u = AttachmentUpload::fromData(QByteArray("\x89PNG", 4), "paste.png");
    EXPECT_TRUE(u->ownsFile());
    EXPECT_TRUE(u->isImage());
    const QFileInfo file(u->filePath());
    EXPECT_EQ(file.fileName(), "paste.png");
    const QDir folder = file.dir();
    // The layout is the uploads folder, then a folder for this upload alone, then the file. The
    // file can so keep its plain name without clashing with another paste, and end() can remove
    // the whole folder.
    EXPECT_EQ(QDir::cleanPath(QFileInfo(folder.absolutePath()).absolutePath()), QDir::cleanPath(AttachmentUpload::temporaryDirectory()));
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(folder.dirName().size(), 36);
    EXPECT_EQ(folder.dirName(), folder.dirName().toUpper());
    u->end();
    EXPECT_FALSE(folder.exists());

    QTemporaryDir dir;
    // Slashes and the NUL are dropped and the rest is kept, so "../../evil", NUL, "name.txt"
    // becomes "....evilname.txt". The dots alone cannot climb, and the next check confirms that
    // the copy lies two levels below the uploads folder's path.
    auto copy = AttachmentUpload::temporaryCopy(writeFile(dir, "notes.txt", 5), QStringLiteral("../../evil\0name.txt"));
    EXPECT_EQ(QFileInfo(copy).fileName(), "....evilname.txt");
    EXPECT_EQ(QDir::cleanPath(QFileInfo(QFileInfo(copy).absolutePath()).absolutePath()),
              QDir::cleanPath(AttachmentUpload::temporaryDirectory()));
    AttachmentUpload::fromTemporaryFile(copy)->end();
    EXPECT_FALSE(QFile::exists(copy));

    // These names leave nothing usable as a file name: "//" is empty without its slashes, and "."
    // and ".." mean folders. plainName answers none, and fromData turns that into an error.
    for (const char* bad : {"", ".", "..", "/", "//"}) {
        EXPECT_EQ(AttachmentUpload::plainName(QString::fromUtf8(bad)), std::nullopt) << bad;
        EXPECT_THROW(AttachmentUpload::fromData("x", QString::fromUtf8(bad)), Error) << bad;
    }
    // A file outside the uploads folder is never removed as if it were a copy.
    const QString outside = writeFile(dir, "mine.txt", 3);
    // The path decides about removal, not the function that made the upload: fromTemporaryFile
    // leaves this file alone because it lies elsewhere.
    AttachmentUpload::fromTemporaryFile(outside)->end();
    EXPECT_TRUE(QFile::exists(outside));
}

TEST(AttachmentStaging, AnUploadedAttachmentIsFinishedWithoutALocalFile) {
    auto u = AttachmentUpload::uploaded(record("a1", "clip.mp4", "video/mp4"));
    EXPECT_EQ(u->state(), State::finished);
    EXPECT_TRUE(u->filePath().isEmpty());
    EXPECT_EQ(u->stored(), 10u);
    EXPECT_EQ(u->promptContent(), PromptContent{prompt::File{"a1"}});
    EXPECT_EQ(await(u->finished()).id, "a1");
    // An upload that was never started has nothing to wait for, so finished() throws the cancelled
    // error instead of hanging.
    EXPECT_EQ(failureOf(std::make_shared<AttachmentUpload>("/x", "x", "text/plain", 1)->finished()),
              UploadCancelled().what());
}

TEST(ComposerContent, PartsComeAttachmentsFirstThenTheTrimmedText) {
    // Text of nothing but white space counts as empty and yields no part. With no attachments
    // there is also nothing left to upload, so isUploaded() holds.
    ComposerContent blank(" \n\t \n");
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_TRUE(blank.promptContent().empty());
    EXPECT_TRUE(blank.isUploaded());

    auto png = finishedUpload("image/png", "img");
    auto pdf = finishedUpload("application/pdf", "doc");
    auto running = std::make_shared<AttachmentUpload>("/x", "r", "image/png", 10);
    auto failed = std::make_shared<AttachmentUpload>("/x", "f", "image/png", 10);
    failed->setFailed("The disk is full.");
    // The running and the failed upload both keep isUploaded() false and are skipped in the parts,
    // while the finished ones keep their order around them.
    ComposerContent c("  hello world \n", {png, running, pdf, failed});
    EXPECT_FALSE(c.isUploaded());
    EXPECT_EQ(c.promptContent(),
              (std::vector<PromptContent>{prompt::Image{"img"}, prompt::File{"doc"}, prompt::Text{"hello world"}}));

    // The quote has a Windows line end: each line gets its own "> " and no carriage return may
    // remain. The comment follows after a blank line.
    SelectionReply reply{QUuid::createUuid(), "line one\r\nline two", "why?", {finishedUpload("image/jpeg", "r1")}};
    EXPECT_EQ(reply.markdown(), "> line one\n> line two\n\nwhy?");
    SelectionReply second{QUuid::createUuid(), "more", "", {}};
    ComposerContent withText("go");
    // All replies join into one text part in the order given, with a blank line between them; the
    // one without a comment is just its quote. The replies' attachments come next and the
    // composer's own text last.
    EXPECT_EQ(withText.promptContent({second, reply}),
              (std::vector<PromptContent>{prompt::Text{"> more\n\n> line one\n> line two\n\nwhy?"}, prompt::Image{"r1"},
                                          prompt::Text{"go"}}));
}

TEST(ComposerContent, ChangesNotifyOnlyWhenDifferent) {
    auto a = finishedUpload("image/png", "a");
    ComposerContent c("x", {a});
    QSignalSpy text(&c, &ComposerContent::textChanged);
    QSignalSpy list(&c, &ComposerContent::attachmentsChanged);
    QSignalSpy uploads(&c, &ComposerContent::uploadsChanged);
    c.setText("x");
    c.setAttachments({a});
    EXPECT_EQ(text.count(), 0);
    EXPECT_EQ(list.count(), 0);
    auto b = std::make_shared<AttachmentUpload>("/x", "b", "text/plain", 1);
    c.setAttachments({a, b});
    EXPECT_EQ(list.count(), 1);
    // A failure inside an upload added later is passed on by the composer, so setAttachments must
    // also watch the new entries.
    b->setFailed("no");
    EXPECT_EQ(uploads.count(), 1);
    c.setText("y");
    EXPECT_EQ(text.count(), 2); // the list change and the text change
}

// The attachments come from the records and not from the prompt's ids: "gone" has no record and
// disappears, while "a1" is restored though the prompt never names it. The text parts join with a
// blank line.
TEST(ComposerContent, FromAStoredPrompt) {
    auto c = ComposerContent::fromPrompt({prompt::Text{"first"}, prompt::Image{"gone"}, prompt::Text{"second"}},
                                         {record("a1", "photo.jpg", "image/jpeg")});
    EXPECT_EQ(c->text(), "first\n\nsecond");
    ASSERT_EQ(c->attachments().size(), 1u);
    EXPECT_EQ(c->attachments()[0]->state(), State::finished);
    EXPECT_EQ(c->promptContent(), (std::vector<PromptContent>{prompt::Image{"a1"}, prompt::Text{"first\n\nsecond"}}));
}

// The model is declared after the daemon, so it is destroyed first, while the daemon is still
// there.
struct LiveUploads : ::testing::Test {
    Daemon d;
    std::unique_ptr<HostModel> m;
    // The check stands here and not in a constructor because a fatal assertion can only return
    // from a void function; when it fails, the test body is skipped.
    void SetUp() override {
        m = connectedModel(d);
        ASSERT_TRUE(m->isConnected());
    }
    void TearDown() override { m->stop(); }
};

TEST_F(LiveUploads, PastedBytesReachTheHostWithProgressAndTheirFolderGoes) {
    // The 17 extra bytes keep the size off every round block size, and the changing values let the
    // comparison with the host's copy catch lost or misplaced bytes.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    auto u = AttachmentUpload::fromData(bytes, "paste.bin");
    const QString folder = QFileInfo(u->filePath()).absolutePath();
    std::vector<std::uint64_t> seen;
    // Connected before the upload starts so that no progress step is missed. The steps must not go
    // backwards and must end at the full size.
    QObject::connect(u.get(), &AttachmentUpload::storedChanged, [&] { seen.push_back(u->stored()); });
    m->startUpload(u, std::nullopt);
    auto a = await(u->finished());
    EXPECT_EQ(a.size, std::uint64_t(bytes.size()));
    EXPECT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), std::uint64_t(bytes.size()));
    EXPECT_EQ(await(m->attachmentData(a.id)), bytes);
    // Nobody called end() here: finishing the upload removes the temporary folder by itself.
    EXPECT_FALSE(QDir(folder).exists());
    ComposerContent c("done", {u});
    EXPECT_EQ(c.promptContent(), (std::vector<PromptContent>{prompt::File{a.id}, prompt::Text{"done"}}));

    // Starting an upload that is already on the host reads nothing and sends nothing.
    auto again = AttachmentUpload::uploaded(a);
    m->startUpload(again, std::nullopt);
    EXPECT_FALSE(again->isRunning());
    EXPECT_EQ(await(again->finished()).id, a.id);
}

TEST_F(LiveUploads, ACancelledUploadIsDeletedOnTheHostAndAFailedOneSaysWhy) {
    QTemporaryDir dir;
    // 48 MiB keep the transfer busy long enough for the cancel to land in the middle of it.
    auto u = AttachmentUpload::fromFile(writeFile(dir, "big.bin", 48 * 1024 * 1024));
    m->startUpload(u, std::nullopt);
    // The host's record arrives before the transfer ends. Its id is noted before the cancel,
    // because it is needed to ask the host for the data afterwards.
    ASSERT_TRUE(spinUntil([&] { return u->attachment().has_value(); }));
    const auto id = u->attachment()->id;
    m->cancelUpload(u);
    EXPECT_EQ(failureOf(u->finished()), UploadCancelled().what());
    EXPECT_NE(u->state(), State::finished);
    // The deletion may reach the host after the cancelled task has ended, so the data is requested
    // again until that request fails.
    EXPECT_TRUE(spinUntil([&] { return !failureOf(m->attachmentData(id)).empty(); }));
    EXPECT_TRUE(QFile::exists(dir.filePath("big.bin")));

    auto gone = AttachmentUpload::fromFile(writeFile(dir, "gone.txt", 10));
    // The file vanishes between staging and transfer, so the error can only show up once the
    // upload runs. It must end as failed with a text, and give no prompt part.
    QFile::remove(dir.filePath("gone.txt"));
    m->startUpload(gone, std::nullopt);
    EXPECT_FALSE(failureOf(gone->finished()).empty());
    EXPECT_EQ(gone->state(), State::failed);
    EXPECT_FALSE(gone->failure().isEmpty());
    EXPECT_EQ(gone->promptContent(), std::nullopt);
}

} } // namespace
} // namespace mgkit::testing
