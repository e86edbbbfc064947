#pragma once
// tavin::gui::qml::Base_type_source: a presentation source whose messages
// QML receives: every base-type message the presentation delivers is
// re-emitted on the GUI thread as `notify`, wrapped read-only (the wrapper
// holds the message's shared lock until QML's garbage collector takes it).
//
// receive_data runs on any delivery thread and never touches QML there: it
// posts one call to the delivery context's thread (direct when already
// there). With no delivery context, or nobody connected to `notify` when the
// call runs, the message is dropped. Made and destroyed on the GUI thread
// by the presentation facade.

#include <memory>

#include <QObject>
#include <QVariant>
#include <boost/property_tree/ptree.hpp>

#include "tavin/gui/qml/source_interface.h"

namespace tavin::gui::qml {

class Base_type_source : public QObject, public lyr::Source {
    Q_OBJECT
    Q_INTERFACES(tavin::lyr::Source)
public:
    // Copies the query and the configuration; a configuration without
    // "transport" gets "transport" = 0. Borrows the delivery context, which
    // must outlive the source's deliveries.
    Base_type_source(QObject* delivery_context, lyr::Resource_query query,
                     const boost::property_tree::ptree& configuration, QObject* parent = nullptr);
    ~Base_type_source() override;

    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) override;
    const boost::property_tree::ptree& get_configuration() const override { return configuration_; }
    void on_transformation_selected() override {}

Q_SIGNALS:
    // Holds a Base_type_safe_wrapper pointer with JavaScript ownership.
    void notify(const QVariant& message);

private:
    boost::property_tree::ptree configuration_;
    QObject* delivery_context_;
};

} // namespace tavin::gui::qml
