#pragma once
// The process-wide handler of Qt's diagnostics: one line on standard error
// per message ("Warning: %s (%s:%u, %s)" and the like), except those of
// Qt's scene-graph default layer, which repeat every frame and say nothing
// to the operator. Installed before main (static_setup.cpp).

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace tavin::app::qel {

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Whether the source file is the scene graph's default layer, written with
// either separator.
bool is_scene_graph_default_layer(const char* file);

} // namespace tavin::app::qel
