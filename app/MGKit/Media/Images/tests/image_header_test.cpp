/*
 * Checks ImageHeader::read() on files built in memory: whole, patched, cut short or not images at
 * all. The first tests cover orientation, resolution and rejected input one by one. The last runs
 * a table of formats and prefix lengths through one loop, with two helpers building files that
 * encoded() cannot make. Together they fix which bytes suffice for a size and which must give
 * none.
 */
#include <optional>

#include <QImageReader>

#include <gtest/gtest.h>

#include "image_support.hpp"
#include "MGKit/Media/Images/ImageHeader.hpp"

namespace mgkit::testing {
namespace {

TEST(ImageHeader, SizesOrientationAndResolution) {
    // 144 dpi is 5669.29 dots per metre, stored as the whole number 5669, so the point size comes
    // out slightly off 100 by 50 and is compared with a tolerance.
    auto png = ImageHeader::read(encoded(200, 100, "png", 144));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelSize, QSizeF(200, 100));
    ASSERT_TRUE(png->dpi);
    EXPECT_NEAR(png->pointSize(true).width(), 100, 0.01);
    EXPECT_NEAR(png->pointSize(true).height(), 50, 0.01);
    EXPECT_EQ(png->pointSize(false), QSizeF(200, 100));

    // Orientation 6 is a quarter turn and swaps the sides; 3 is a half turn and keeps them.
    auto turned = ImageHeader::read(withOrientation(encoded(400, 300, "jpeg"), 6));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelSize, QSizeF(300, 400));
    auto upright = ImageHeader::read(withOrientation(encoded(400, 300, "jpeg"), 3));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelSize, QSizeF(400, 300));

    // The negative dpi removes the resolution chunk, so the point size falls back to the pixel
    // size even when resolution is honoured.
    auto plain = ImageHeader::read(encoded(30, 20, "png", -1));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->dpi, std::nullopt);
    EXPECT_EQ(plain->pointSize(true), QSizeF(30, 20));
}

TEST(ImageHeader, ZeroResolutionIsNoResolution) {
    auto jpeg = encoded(40, 40, "jpeg", 96);
    // The patch below writes at fixed offsets, so the layout is checked first. Zeroing one
    // direction is enough to drop the whole resolution, although the vertical density still
    // stands.
    ASSERT_EQ(jpeg.mid(6, 4), "JFIF");
    ASSERT_TRUE(ImageHeader::read(jpeg)->dpi);
    jpeg[14] = 0, jpeg[15] = 0; // horizontal density 0
    auto header = ImageHeader::read(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->dpi, std::nullopt);
    EXPECT_EQ(header->pointSize(true), QSizeF(40, 40));
}

TEST(ImageHeader, NonImagesHaveNoHeader) {
    // The first 12 bytes of a PNG are its signature and a chunk length, which identify the format
    // but hold no size.
    const auto png = encoded(50, 50, "png");
    for (const QByteArray& bytes : {QByteArray(), QByteArray("hello, world"), png.left(12)})
        EXPECT_EQ(ImageHeader::read(bytes), std::nullopt) << bytes.size();
}

// A GIF of one colour, written by hand: Qt reads GIFs but writes none.
QByteArray gif(int width, int height) {
    // Low byte first: 300 is 0x012c and becomes 2c, then 01.
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8)); };
    QByteArray out("GIF89a");
    out += le16(width) + le16(height) + QByteArray("\x80\0\0", 3);                 // a 2-colour table
    // The explicit lengths matter here and below: without them the literal would end at its first
    // zero byte.
    out += QByteArray("\0\x80\0\xff\xff\xff", 6);
    out += QByteArray("\x2c", 1) + le16(0) + le16(0) + le16(width) + le16(height) + QByteArray(1, 0);
    out += QByteArray("\x02\x02\x44\x01\0", 5);                                     // clear, 0, end
    out += QByteArray("\x3b", 1);
    return out;
}

// A JPEG whose size lies behind 60 KiB of metadata, as a camera's preview picture puts it.
QByteArray jpegBehindMetadata(int width, int height) {
    // The segment length 0xea62 is 60002 and counts its own two bytes. Less those and the six of
    // the Exif mark, 59994 filler bytes remain. The segment goes in at offset 2, right behind the
    // start marker.
    auto jpeg = encoded(width, height, "jpeg");
    QByteArray segment("\xff\xe1\xea\x62", 4); // APP1 of 0xea62 bytes with its length
    segment += QByteArray("Exif\0\0", 6);
    segment += QByteArray(0xea62 - 2 - 6, 'x');
    jpeg.insert(2, segment);
    return jpeg;
}

// What the transcript reads before an image's file: its first 4 KiB, and 256 KiB where the size
// lay further in. Each format's size comes from those first bytes; cut or bogus ones give none.
TEST(ImageHeader, SizesComeFromTheFirstBytesOfEachFormat) {
    // Without the WebP plugin the WebP rows would fail for a reason unrelated to the header code,
    // so the test stops here and names the package.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp")) << "the WebP reader (qt6-image-formats-plugins)";
    struct Case {
        const char* what;
        QByteArray bytes;
        // None means that read() must return no header at all.
        std::optional<QSizeF> size;
    };
    const auto png = encoded(1200, 800, "png");
    const auto jpeg = encoded(640, 480, "jpeg");
    const auto webp = encoded(500, 300, "webp");
    const auto turned = withOrientation(encoded(400, 300, "jpeg"), 8);
    const auto deep = jpegBehindMetadata(320, 200);
    // The cuts fall at chosen fields. 20 bytes of PNG are the signature (8), chunk length (4),
    // type (4) and width (4), so the height is missing. 10 bytes of GIF are the signature (6) and
    // the screen size (4).
    const Case cases[] = {
        {"a PNG's first 4 KiB", png.left(4096), QSizeF(1200, 800)},
        {"a PNG cut inside its size chunk", png.left(20), std::nullopt},
        {"a PNG's signature before text", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'z'), std::nullopt},
        {"a JPEG's first 4 KiB", jpeg.left(4096), QSizeF(640, 480)},
        {"a turned JPEG's first 4 KiB", turned.left(4096), QSizeF(300, 400)},
        {"a JPEG cut before its frame header", jpeg.left(6), std::nullopt},
        {"a JPEG whose size lies behind 60 KiB, its first 4 KiB", deep.left(4096), std::nullopt},
        {"the same JPEG's first 256 KiB", deep.left(256 * 1024), QSizeF(320, 200)},
        {"a GIF", gif(300, 200), QSizeF(300, 200)},
        {"a GIF cut after its screen size", gif(300, 200).left(10), std::nullopt},
        {"a WebP's first 4 KiB", webp.left(4096), QSizeF(500, 300)},
        {"a WebP cut in its header", webp.left(16), std::nullopt},
        {"RIFF text that is no WebP", QByteArray("RIFF\x10\0\0\0WAVEfmt ") + QByteArray(64, 'q'), std::nullopt},
        {"text", QByteArray("just some words, no picture at all"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto header = ImageHeader::read(c.bytes);
        // A mismatch does not end the loop, so one run reports each failing row by its text. The
        // check below keeps both optionals from being read when empty.
        EXPECT_EQ(header.has_value(), c.size.has_value()) << c.what;
        if (header && c.size) {
            EXPECT_EQ(header->pixelSize, *c.size) << c.what;
        }
    }
}

} // namespace
} // namespace mgkit::testing
