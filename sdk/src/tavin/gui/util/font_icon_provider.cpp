#include "tavin/gui/util/font_icon_provider.h"

#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace tavin::gui::util {
namespace {

const QString family = QStringLiteral("Material Design Icons");
const QString symbol_prefix = QStringLiteral("symbol/");
const QString mirror_suffix = QStringLiteral("/mirror");

QSize produced_size(const QSize& requested) {
    return {requested.width() > 0 ? requested.width() : 512, requested.height() > 0 ? requested.height() : 512};
}

} // namespace

Font_icon_provider::Font_icon_provider() : QQuickImageProvider(QQuickImageProvider::Image) {}

Font_icon_provider::~Font_icon_provider() = default;

QImage Font_icon_provider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    const QSize produced = produced_size(requested_size);
    if (size) *size = produced;
    QImage image(produced, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!id.startsWith(symbol_prefix)) return image;
    const bool mirrored = id.endsWith(mirror_suffix);
    QString glyphs = id;
    glyphs.remove(symbol_prefix).remove(mirror_suffix);

    // Measured at the image's height, drawn so that its width fills the image.
    QFont measuring(family);
    measuring.setPointSize(produced.height());
    const qreal advance = QFontMetricsF(measuring).horizontalAdvance(glyphs);
    if (advance <= 0) return image;
    const int point_size = static_cast<int>(std::floor(produced.width() / advance * produced.height()));
    if (point_size <= 0) return image;
    QFont drawing(family);
    drawing.setPointSize(point_size);

    {
        QPainter painter(&image);
        painter.setFont(drawing);
        painter.drawText(QRect(QPoint(0, 0), produced), Qt::AlignCenter, glyphs);
    }
    // Flipping the drawn image, rather than drawing through a flipped
    // painter, keeps the mirror exact: glyphs sit at fractional positions,
    // and antialiasing would differ from one side to the other.
    return mirrored ? image.mirrored(true, false) : image;
}

QPixmap Font_icon_provider::requestPixmap(const QString& id, QSize* size, const QSize& requested_size) {
    return QPixmap::fromImage(requestImage(id, size, requested_size));
}

QQuickTextureFactory* Font_icon_provider::requestTexture(const QString& id, QSize* size,
                                                         const QSize& requested_size) {
    return QQuickTextureFactory::textureFactoryForImage(requestImage(id, size, requested_size));
}

} // namespace tavin::gui::util
