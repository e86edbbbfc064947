/*
 * Passes on an action whose name equals the filter's type, case included; while the type is unset,
 * only an empty name matches.
 */
#include "tavin/gui/flux/filter.h"

namespace tavin::gui::flux {

Filter::Filter(QObject* parent) : QObject(parent) {}

Filter::~Filter() = default;

void Filter::set_type(const QString& type) {
    if (type == type_) return;
    type_ = type;
    Q_EMIT typeChanged();
}

void Filter::dispatch(const QString& type, const QJSValue& message) {
    if (type == type_) Q_EMIT dispatched(type, message);
}

} // namespace tavin::gui::flux
