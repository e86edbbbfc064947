#include "tavin/gui/qml/base_type_source.h"

#include <utility>

#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/gui/qml/base_type_safe_wrapper.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::qml {
namespace {

boost::property_tree::ptree with_transport(boost::property_tree::ptree configuration) {
    if (!configuration.get_child_optional("transport")) configuration.put("transport", 0);
    return configuration;
}

} // namespace

Base_type_source::Base_type_source(QObject* delivery_context, lyr::Resource_query query,
                                   const boost::property_tree::ptree& configuration, QObject* parent)
    : QObject(parent), lyr::Source(std::move(query), {}), configuration_(with_transport(configuration)),
      delivery_context_(delivery_context) {}

Base_type_source::~Base_type_source() = default;

void Base_type_source::receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) {
    if (!delivery_context_ || !message) return;
    // The presentation holds this source while it delivers; the queued call
    // may run after the source is gone, so it holds a guarded pointer.
    QMetaObject::invokeMethod(
        delivery_context_,
        [source = QPointer<Base_type_source>(this), holder = message->base_type_safe()] {
            // A wrapper nobody receives would hold its read lock for ever.
            if (!source || !source->isSignalConnected(QMetaMethod::fromSignal(&Base_type_source::notify))) return;
            auto* wrapper = new Base_type_safe_wrapper(holder);
            QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::JavaScriptOwnership);
            Q_EMIT source->notify(QVariant::fromValue(wrapper));
        },
        Qt::AutoConnection);
}

} // namespace tavin::gui::qml
