// What Qt needs before any GUI application exists, done while the program
// loads: the Quick Controls style, the application attributes and the
// handler of Qt's diagnostics. The compiled-in QML trees register
// themselves the same way (rcc).

#include <QCoreApplication>
#include <QQuickStyle>

#include "qt_message_handler.h"

namespace {

bool set_up_qt() {
    QQuickStyle::setStyle("Material");
    // Switched on whatever "high_dpi_scaling" says: the options are parsed
    // later.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    // The web view's engine shares its OpenGL context with Qt Quick's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    // A window asked to draw (a video item with a new frame) draws at the
    // event loop's next turn: Qt waits 5 ms by default to gather requests,
    // and every video frame paid them. A value the user set stays.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    qInstallMessageHandler(tavin::app::qel::qt_message_handler);
    return true;
}

[[maybe_unused]] const bool qt_set_up = set_up_qt();

} // namespace
