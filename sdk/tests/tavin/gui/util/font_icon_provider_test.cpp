// The icon image provider draws glyphs of the committed icon font: sizes,
// scaling to the image's width, mirroring and ids it does not draw.

#include "tavin/gui/util/font_icon_provider.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

namespace tavin::gui::util {
namespace {

const QString square = QString(QChar(0xF12E));      // checkbox-blank, a filled square
const QString arrow_left = QString(QChar(0xF04D));  // not symmetric

// The box of the pixels that are not fully transparent; empty when none.
QRect opaque_box(const QImage& image) {
    // A null QRect united with another gives the other, so the first visible pixel starts the box.
    // Pixels at (2, 3) and (5, 7) give a box at (2, 3) that is 4 wide and 5 high.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(FontIconProvider, SizesAndTransparentIds) {
    Font_icon_provider provider;
    // QSize() is -1 by -1, so the first two rows show that sizes that aren't positive fall back to
    // 512 by 512. An id that draws nothing still gets an image of the requested size, fully
    // transparent, not a null one.
    const struct {
        const char* what;
        QString id;
        QSize requested;
        QSize produced;
        bool drawn;
    } cases[] = {
        {"no size", "symbol/" + square, QSize(), QSize(512, 512), true},
        {"negative size", "symbol/" + square, QSize(-1, 0), QSize(512, 512), true},
        {"requested size", "symbol/" + square, QSize(24, 48), QSize(24, 48), true},
        {"no prefix", square, QSize(32, 32), QSize(32, 32), false},
        {"prefix not at the start", "x/symbol/" + square, QSize(32, 32), QSize(32, 32), false},
        {"prefix in another case", "Symbol/" + square, QSize(32, 32), QSize(32, 32), false},
        {"nothing to draw", "symbol/", QSize(32, 32), QSize(32, 32), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts out invalid, so the check on it passes only if the provider fills it in.
        QSize reported;
        const QImage image = provider.requestImage(c.id, &reported, c.requested);
        EXPECT_EQ(image.size(), c.produced);
        EXPECT_EQ(reported, c.produced);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(!opaque_box(image).isEmpty(), c.drawn);
    }
}

TEST(FontIconProvider, GlyphFillsTheWidthAndIsCentredVertically) {
    Font_icon_provider provider;
    // A tall, a square and a wide image. In the 100x40 one the glyph must still be at least 70
    // wide, which shows that its scale follows the width even when its height then exceeds the
    // image.
    for (const QSize size : {QSize(24, 48), QSize(64, 64), QSize(100, 40)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QRect box = opaque_box(provider.requestImage("symbol/" + square, nullptr, size));
        ASSERT_FALSE(box.isEmpty());
        // The square's side bearings are small: as wide as the image within
        // a few pixels.
        EXPECT_GE(box.width(), size.width() * 0.7);
        EXPECT_LE(box.width(), size.width());
        // QRect::center() rounds down to a whole pixel, and 0.5 moves it to that pixel's middle. A
        // box over rows 0 to 39 gives 19 + 0.5 = 19.5 against 20, well within the tolerance of 2.
        EXPECT_NEAR(box.center().y() + 0.5, size.height() / 2.0, 2.0);
        EXPECT_NEAR(box.center().x() + 0.5, size.width() / 2.0, 2.0);
    }
}

TEST(FontIconProvider, MirrorIsTheFlippedImage) {
    Font_icon_provider provider;
    // The string of two glyphs shows that the image is flipped as a whole, which also swaps the
    // order of the glyphs.
    for (const QString& glyphs : {arrow_left, arrow_left + square}) {
        const QImage upright = provider.requestImage("symbol/" + glyphs, nullptr, QSize(48, 48));
        const QImage mirrored = provider.requestImage("symbol/" + glyphs + "/mirror", nullptr, QSize(48, 48));
        // Guards the next check: with a symmetric drawing, a provider that ignored "/mirror" would
        // pass it.
        EXPECT_NE(upright, mirrored);
        EXPECT_EQ(upright.mirrored(true, false), mirrored);
    }
}

TEST(FontIconProvider, PixmapsAndTexturesAreTheSameImage) {
    Font_icon_provider provider;
    QSize size;
    const QImage image = provider.requestImage("symbol/" + square, &size, QSize(16, 16));
    const QPixmap pixmap = provider.requestPixmap("symbol/" + square, &size, QSize(16, 16));
    // A pixmap may hand back its pixels in another format, and QImage's comparison takes the
    // format into account, so it is converted first.
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), image);
    // The caller owns the returned factory, so the unique_ptr frees it.
    std::unique_ptr<QQuickTextureFactory> texture(provider.requestTexture("symbol/" + square, &size, QSize(16, 16)));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureSize(), QSize(16, 16));
}

} // namespace
} // namespace tavin::gui::util
