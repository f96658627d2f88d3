#include <gtest/gtest.h>

#include "image_support.hpp"
#include "MGKit/Media/Images/ImageHeader.hpp"

namespace mgkit::testing {
namespace {

TEST(ImageHeader, SizesOrientationAndResolution) {
    auto png = ImageHeader::read(encoded(200, 100, "png", 144));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelSize, QSizeF(200, 100));
    ASSERT_TRUE(png->dpi);
    EXPECT_NEAR(png->pointSize(true).width(), 100, 0.01);
    EXPECT_NEAR(png->pointSize(true).height(), 50, 0.01);
    EXPECT_EQ(png->pointSize(false), QSizeF(200, 100));

    auto turned = ImageHeader::read(withOrientation(encoded(400, 300, "jpeg"), 6));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelSize, QSizeF(300, 400));
    auto upright = ImageHeader::read(withOrientation(encoded(400, 300, "jpeg"), 3));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelSize, QSizeF(400, 300));

    auto plain = ImageHeader::read(encoded(30, 20, "png", -1));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->dpi, std::nullopt);
    EXPECT_EQ(plain->pointSize(true), QSizeF(30, 20));
}

TEST(ImageHeader, ZeroResolutionIsNoResolution) {
    auto jpeg = encoded(40, 40, "jpeg", 96);
    ASSERT_EQ(jpeg.mid(6, 4), "JFIF");
    ASSERT_TRUE(ImageHeader::read(jpeg)->dpi);
    jpeg[14] = 0, jpeg[15] = 0; // horizontal density 0
    auto header = ImageHeader::read(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->dpi, std::nullopt);
    EXPECT_EQ(header->pointSize(true), QSizeF(40, 40));
}

TEST(ImageHeader, NonImagesHaveNoHeader) {
    const auto png = encoded(50, 50, "png");
    for (const QByteArray& bytes : {QByteArray(), QByteArray("hello, world"), png.left(12)})
        EXPECT_EQ(ImageHeader::read(bytes), std::nullopt) << bytes.size();
}

} // namespace
} // namespace mgkit::testing
