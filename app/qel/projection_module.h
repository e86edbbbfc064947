#pragma once
// The application's two calls into the projection QML module
// ("org.tavin.prj" 1.0): its types are registered once before the QML
// engine exists, and each engine is prepared for them before the user
// interface runs. GUI thread.

class QQmlEngine;

namespace tavin::app::qel {

void register_projection_types();
void initialize_projection_engine(QQmlEngine& engine);

} // namespace tavin::app::qel
