// The shown size of a local video, read from the file's movie box.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "MGKit/Records/Prompts.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Movie box numbers are stored with the most significant byte first, so the shift runs 24, 16, 8,
// 0: be32(8) gives the bytes 00 00 00 08.
QByteArray be32(std::uint32_t v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return b;
}
QByteArray be16(std::uint16_t v) { return QByteArray(1, static_cast<char>(v >> 8)) + QByteArray(1, static_cast<char>(v & 0xff)); }
// The size field counts its own header, four bytes of size and four of type, so an empty body
// gives 8. `type` has to be exactly four characters or the size no longer fits.
QByteArray box(const char* type, const QByteArray& body) { return be32(static_cast<std::uint32_t>(8 + body.size())) + type + body; }
// 16.16 fixed point. The step through a signed integer is needed for the negative matrix values,
// as -1 becomes -65536 and then 0xFFFF0000.
std::uint32_t fixed(double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536)); }

// A movie with one track: its handler, its matrix and the coded size of its sample description.
QByteArray movie(const char* handler, double a, double b, double c, double d, std::uint16_t width, std::uint16_t height) {
    QByteArray tkhd = be32(0) + QByteArray(20, 0) + QByteArray(16, 0);
    tkhd += be32(fixed(a)) + be32(fixed(b)) + be32(0) + be32(fixed(c)) + be32(fixed(d)) + be32(0) + be32(0) + be32(0) +
            be32(0x40000000);
    tkhd += be32(fixed(width)) + be32(fixed(height));
    const QByteArray hdlr = be32(0) + be32(0) + QByteArray(handler, 4) + QByteArray(12, 0);
    QByteArray entry = QByteArray(6, 0) + be16(1) + QByteArray(16, 0) + be16(width) + be16(height) + QByteArray(50, 0);
    const QByteArray stsd = be32(0) + be32(1) + box("avc1", entry);
    const QByteArray mdia = box("hdlr", hdlr) + box("minf", box("stbl", box("stsd", stsd)));
    // The media data comes before the movie box, so a reader has to step over it by its size.
    return box("ftyp", QByteArray("isom") + be32(0)) + box("mdat", QByteArray(32, 'x')) +
           box("moov", box("mvhd", QByteArray(100, 0)) + box("trak", box("tkhd", tkhd) + box("mdia", mdia)));
}

// The file closes when `f` goes out of scope, so the bytes are written out before the caller opens
// the returned path.
QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(VideoSize, TurnedByTheTrackTransform) {
    QTemporaryDir dir;
    EXPECT_EQ(videoSize(write(dir, "plain.mp4", movie("vide", 1, 0, 0, 1, 1920, 1080))), (MediaSize{1920, 1080}));
    // A quarter turn puts the coded 1920 by 1080 on its side, so width and height change places.
    EXPECT_EQ(videoSize(write(dir, "turned.mp4", movie("vide", 0, 1, -1, 0, 1920, 1080))), (MediaSize{1080, 1920}));
    EXPECT_EQ(videoSize(write(dir, "audio.m4a", movie("soun", 1, 0, 0, 1, 0, 0))), std::nullopt);
    // One zero side is enough to give no size, even with a height of 1080.
    EXPECT_EQ(videoSize(write(dir, "empty.mp4", movie("vide", 1, 0, 0, 1, 0, 1080))), std::nullopt);
    EXPECT_EQ(videoSize(write(dir, "text.mp4", QByteArray("not a movie at all"))), std::nullopt);
    EXPECT_EQ(videoSize(dir.filePath(QStringLiteral("missing.mp4"))), std::nullopt);
}

TEST(VideoSize, ReadOnTheThreadPool) {
    QTemporaryDir dir;
    const auto path = write(dir, "turned.mp4", movie("vide", 0, -1, 1, 0, 640, 480));
    // The opposite quarter turn swaps the sides just the same. waitFor blocks the test until the
    // coroutine has its result.
    EXPECT_EQ(QCoro::waitFor(videoSizeOf(path)), (MediaSize{480, 640}));
    EXPECT_EQ(QCoro::waitFor(videoSizeOf(dir.filePath(QStringLiteral("missing.mp4")))), std::nullopt);
}

} } // namespace
} // namespace mgkit
