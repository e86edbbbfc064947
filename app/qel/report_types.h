#pragma once
// The native types the report store makes (the printer and the mail
// object), registered under "Tavin" 1.0 once per process, before the first
// engine. The program and the QML tests of the stores call it alike.

namespace tavin::app::qel {

void register_report_types();

} // namespace tavin::app::qel
