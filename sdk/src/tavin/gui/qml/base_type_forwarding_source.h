#pragma once
// tavin::gui::qml::Base_type_forwarding_source: a presentation source that
// passes every message on to a sink of the presentation layer, in the
// delivering thread, without copying it: a loop-back from a system's output
// to one of its inputs. `enabled` turns forwarding off and on; a message
// already in flight when it is cleared may still pass.
//
// `enabled` is written on the GUI thread and read on delivery threads.

#include <atomic>
#include <memory>

#include <QObject>
#include <boost/property_tree/ptree.hpp>

#include "tavin/gui/qml/source_interface.h"

namespace tavin::lyr {
class Sink;
}

namespace tavin::gui::qml {

class Base_type_forwarding_source : public QObject, public lyr::Source {
    Q_OBJECT
    Q_INTERFACES(tavin::lyr::Source)
    Q_PROPERTY(bool enabled READ enabled WRITE set_enabled NOTIFY enabledChanged)
public:
    // Shares the sink (not null).
    Base_type_forwarding_source(lyr::Resource_query query, std::shared_ptr<lyr::Sink> sink, QObject* parent = nullptr);
    ~Base_type_forwarding_source() override;

    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) override;
    const boost::property_tree::ptree& get_configuration() const override { return configuration_; }
    void on_transformation_selected() override {}

    bool enabled() const noexcept { return enabled_.load(std::memory_order_relaxed); }
    // An unchanged value emits nothing.
    void set_enabled(bool enabled);

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    boost::property_tree::ptree configuration_;
    std::shared_ptr<lyr::Sink> sink_;
    std::atomic<bool> enabled_{true};
};

} // namespace tavin::gui::qml
