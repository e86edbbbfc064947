#pragma once
// tavin::gui::util::Font_icon_provider: the QML image provider
// "icon_provider", which draws one glyph of the icon font ("Material Design
// Icons") into a transparent image: "symbol/<glyphs>" upright,
// "symbol/<glyphs>/mirror" mirrored left to right, anything else as a
// fully transparent image. The glyph is scaled to the image's width and
// centred; without a requested size the image is 512 x 512.
//
// The font must be loaded into the application. Stateless: the engine may
// call it from its image-loading threads.

#include <QObject>
#include <QQuickImageProvider>

namespace tavin::gui::util {

class Font_icon_provider : public QObject, public QQuickImageProvider {
    Q_OBJECT
public:
    Font_icon_provider();
    ~Font_icon_provider() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested_size) override;
    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requested_size) override;
};

} // namespace tavin::gui::util
