/*
 * Registers two QML types behind a function-local once flag, so repeated or concurrent calls run
 * the registration a single time.
 */
#include "report_types.h"

#include <mutex>

#include <QtQml>

#include "document_printer.h"
#include "tavin/ext/qt/curl/qsmtp.h"

namespace tavin::app::qel {

void register_report_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterType<DocumentPrinter>("Tavin", 1, 0, "DocumentPrinter");
        qmlRegisterType<ext::qt::curl::Qsmtp>("Tavin", 1, 0, "Qsmtp");
    });
}

} // namespace tavin::app::qel
