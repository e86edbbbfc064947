#pragma once
// tavin::res::Discoverer: finds devices that a pipeline could use. Made by
// the discoverer factories of component plug-ins and extensions; the
// device discovery keys each one by its id and runs them concurrently.

#include <functional>
#include <string>

#include "tavin/core/control_message_safe.h"

namespace tavin::res {

class Discoverer {
public:
    // Takes one discovered device, as a control message. Valid only during
    // the discover or rediscover call it is handed to.
    using Report = std::function<void(const Control_message_safe&)>;

    virtual ~Discoverer();

    // The key of the discoverer.
    virtual std::string id() const = 0;
    // Discovers devices and reports each one.
    virtual void discover(const Report& report) = 0;
    // Looks at a message that some discoverer (this one included) reported
    // and reports further messages when it can add to it.
    virtual void rediscover(const Control_message_safe& message, const Report& report) = 0;
};

} // namespace tavin::res
