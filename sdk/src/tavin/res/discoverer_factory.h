#pragma once
// tavin::res::Discoverer_factory: made by component plug-ins and
// extensions; makes the device discoverers they contribute.

#include <memory>
#include <vector>

namespace tavin::res {

class Discoverer;

class Discoverer_factory {
public:
    virtual ~Discoverer_factory();
    // Appends new discoverers to the list.
    virtual void create_discoverers(std::vector<std::shared_ptr<Discoverer>>& discoverers) = 0;
};

} // namespace tavin::res
