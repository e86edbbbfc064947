/*
 * Binds C++ classes to QML type names, each at version 1.0, and registers a wrapper's pointer as a
 * meta-type, so that QML can create the former and variants can carry the latter.
 */
#include "tavin/gui/qml/plugin.h"

#include <QMetaType>
#include <QtQml>

#include "tavin/gui/media/clip_player.h"
#include "tavin/gui/pb/discovered_system_wrapper.h"
#include "tavin/gui/qml/base_type_wrapper.h"
#include "tavin/gui/qml/file_io.h"
#include "tavin/gui/qml/muxer.h"
#include "tavin/gui/qml/url_parser.h"
#include "tavin/gui/qml/video_item.h"
#include "tavin/gui/qml/video_thumbnail.h"
#include "tavin/gui/qml/video_thumbnail_extractor.h"
#include "tavin/gui/qml/window_uitl.h"

namespace tavin::gui::qml {

void Plugin::registerTypes(const char* uri) {
    qmlRegisterType<FileIO>(uri, 1, 0, "FileIO");
    qmlRegisterType<Window_uitl>(uri, 1, 0, "Window_uitl");
    qmlRegisterType<UrlParser>(uri, 1, 0, "UrlParser");
    qmlRegisterType<Muxer>(uri, 1, 0, "Muxer");
    qmlRegisterType<Video_item>(uri, 1, 0, "VideoItem");
    qmlRegisterType<Video_thumbnail>(uri, 1, 0, "VideoThumbnail");
    qmlRegisterType<Video_thumbnail_extractor>(uri, 1, 0, "VideoThumbnailExtractor");
    // The clips' player has a module of its own.
    qmlRegisterType<gui::media::Clip_player>("Tavin.Media", 1, 0, "ClipPlayer");
    qmlRegisterType<Base_type_wrapper>("Tavin", 1, 0, "Base_type");
    qRegisterMetaType<pb::Discovered_system_wrapper*>();
    // Adds a second name for the type registered above: Qt looks meta-types up by their spelled
    // name, so a signature written this way resolves to the same type id.
    qRegisterMetaType<pb::Discovered_system_wrapper*>("tavin::gui::qml::Discovered_system_wrapper*");
}

} // namespace tavin::gui::qml
