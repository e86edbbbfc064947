#pragma once
// tavin::cmp::Component_factory_entry: one registered component factory:
// the description of the class it makes (whose class name is the type name
// pipelines ask for) and the callable that makes a new instance. A factory
// may return an empty pointer, which callers treat as a failed creation.

#include <functional>
#include <memory>

#include "tavin/cmp/component_info.h"

namespace tavin::cmp {

class Component;

using Component_factory = std::function<std::shared_ptr<Component>()>;

struct Component_factory_entry {
    Component_info info;
    Component_factory factory;
};

} // namespace tavin::cmp
