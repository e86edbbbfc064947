/*
 * Turns calls from QML into presentations and sink deliveries, and turns failures into return
 * values instead of exceptions. A source is first built from its query, then offered to the
 * transducer, and enters its list only once accepted; that list later drives the ending of
 * presentations. JS values pass through JSON text on their way to a property tree or a protobuf
 * message. Sinks are shared by name between forwarding sources and single messages.
 */
#include "tavin/gui/qml/presentation_layer.h"

#include <exception>
#include <sstream>
#include <string>
#include <utility>

#include <QJSValue>
#include <QJsonDocument>
#include <boost/property_tree/json_parser.hpp>

#include "tavin/core/base_type_safe.h"
#include "tavin/core/text.h"
#include "tavin/gui/qml/base_type_forwarding_source.h"
#include "tavin/gui/qml/base_type_source.h"
#include "tavin/gui/qml/base_type_wrapper.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/lyr/resource_query.h"
#include "tavin/lyr/sink.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/json.h"

namespace tavin::gui::qml {
namespace {

const Text owner("Presentation_layer");

// The JSON text of a JS value (an object or an array); "" for anything else.
QByteArray json_of(const QVariant& value) {
    // QML may hand over a JS object wrapped in a QJSValue, which QJsonDocument cannot convert;
    // toVariant() first unwraps it into a plain map or list.
    const QVariant plain = value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    const auto document = QJsonDocument::fromVariant(plain);
    return document.isNull() ? QByteArray() : document.toJson(QJsonDocument::Indented);
}

// Throws boost's JSON parser error for text that is no object or array.
boost::property_tree::ptree tree_of(const QVariant& conf) {
    std::istringstream in(json_of(conf).toStdString());
    boost::property_tree::ptree tree;
    // An empty text is a parse error too, so a conf of undefined or 7 becomes "" and throws here;
    // create_source catches that and returns undefined.
    boost::property_tree::read_json(in, tree);
    return tree;
}

void warn(const QString& query, const std::exception& e) {
    log::Entry(log::Severity::Warning)
        .write(prefix_message(owner, format(Text::format("Source '%s' cannot be created: %s"), query.toStdString(),
                                            e.what())));
}

} // namespace

Presentation_layer::Presentation_layer(QObject* parent) : QObject(parent) {}

Presentation_layer::~Presentation_layer() {
    // Must come first: it needs both the transducer and the source lists, which are dropped below.
    end_presentations();
    // A delivery still running may hold a source a moment longer: its last
    // owner deletes it, never the QObject tree as well.
    for (const auto& source : sources_) source->setParent(nullptr);
    for (const auto& source : forwarding_sources_) source->setParent(nullptr);
    sinks_.clear();
    sources_.clear();
    forwarding_sources_.clear();
    transducer_.reset();
}

void Presentation_layer::set_presentation(std::shared_ptr<lyr::Presentation_transducer_access> transducer) {
    transducer_ = std::move(transducer);
}

QVariant Presentation_layer::create_source(const QString& source, const QVariant& conf) {
    if (!transducer_) return QVariant(false);
    std::shared_ptr<Base_type_source> made;
    try {
        // The source gets two owners, the shared pointer and this object as QObject parent; the
        // destructor undoes the parenthood so that it is deleted once.
        made = std::make_shared<Base_type_source>(delivery_context_, lyr::Resource_query(source.toStdString()),
                                                  tree_of(conf), this);
    } catch (const std::exception& e) {
        warn(source, e);
        return {};
    }
    try {
        if (!transducer_->create_presentation(made)) return {};
    } catch (const std::exception& e) {
        warn(source, e);
        return {};
    }
    // Reached only after the transducer accepted the source, so end_presentations never meets a
    // refused one. The list also keeps alive the raw pointer returned to QML.
    sources_.push_back(made);
    return QVariant::fromValue(made.get());
}

QVariant Presentation_layer::connect_source_to_sink(const QString& source, const QString& sink) {
    if (!transducer_) return {};
    try {
        auto target = get_or_create_sink(sink);
        if (!target) return {};
        auto made = std::make_shared<Base_type_forwarding_source>(lyr::Resource_query(source.toStdString()),
                                                                  std::move(target), this);
        if (!transducer_->create_presentation(made)) return {};
        forwarding_sources_.push_back(made);
        return QVariant::fromValue(made.get());
    } catch (const std::exception& e) {
        warn(source, e);
        return {};
    }
}

std::shared_ptr<lyr::Sink> Presentation_layer::get_or_create_sink(const QString& name) {
    if (const auto found = sinks_.find(name); found != sinks_.end()) return found->second;
    if (!transducer_) return {};
    auto sink = transducer_->create_sink(name.toStdString());
    // An empty result is not stored, otherwise the lookup above would keep returning it and the
    // transducer would not be asked again.
    if (sink) sinks_.emplace(name, sink);
    return sink;
}

bool Presentation_layer::send_to_sink(const QVariant& message, const QString& sink) {
    if (!transducer_) return false;
    try {
        // The sink is resolved before the message is touched: if there is none, a wrapper passed
        // in still has its message.
        const auto target = get_or_create_sink(sink);
        if (!target) return false;
        std::shared_ptr<::tavin::pb::container::v1::BaseType> base_type;
        // A plain JS object or array holds no QObject and takes the JSON branch; a QObject of
        // another class is refused, not converted.
        if (auto* object = message.value<QObject*>()) {
            auto* wrapper = qobject_cast<Base_type_wrapper*>(object);
            if (!wrapper || !wrapper->hasMessage()) return false;
            base_type = wrapper->take_message();
        } else {
            base_type = std::make_shared<::tavin::pb::container::v1::BaseType>();
            const auto json = json_of(message);
            // A scalar such as 5 gives empty JSON and stops here, before the protobuf parser.
            if (json.isEmpty() || !::tavin::pb::from_json(json.toStdString(), *base_type)) return false;
        }
        target->deliver(std::make_shared<Base_type_holder>(std::move(base_type)));
        return true;
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Warning).write(prefix_message(owner, Text(e.what())));
        return false;
    }
}

void Presentation_layer::unregister_sources() {
    end_presentations();
    sinks_.clear();
}

// Leaves both lists filled, so after unregister_sources the destructor passes the same ids to the
// transducer again.
void Presentation_layer::end_presentations() {
    if (!transducer_) return;
    for (const auto& source : sources_) {
        transducer_->destroy_presentation(source->query().id());
        // QML hears nothing more from it.
        QObject::disconnect(source.get(), nullptr, nullptr, nullptr);
    }
    for (const auto& source : forwarding_sources_) transducer_->destroy_presentation(source->query().id());
}

} // namespace tavin::gui::qml
