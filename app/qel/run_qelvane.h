#pragma once
// run_qelvane: the whole program between the process's entry and exit.
// With a display it opens the operator's window at `main_url` and runs
// until the window closes or SIGINT/SIGTERM arrives; without one (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM all unset) it serves as a networked
// system until SIGINT/SIGTERM. Returns the exit code: 1 for an option
// error, 0 after options that only print, -1 when the window's QML did not
// load, else the event loop's result. Errors of start-up propagate.
//
// Call once, from the process's first thread, before any other thread
// starts (the termination signals are blocked for every thread).

#include <QUrl>

namespace tavin::app::qel {

int run_qelvane(int argc, char* argv[], const QUrl& main_url = QUrl(QStringLiteral("qrc:/main.qml")));

// Makes the C library print and read numbers the "C" way, and the standard
// library's global locale follow the C library's. Throws when the C
// library refuses.
void force_c_numeric_locale();

} // namespace tavin::app::qel
