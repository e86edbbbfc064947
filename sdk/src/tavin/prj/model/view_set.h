#pragma once
// tavin::prj::model::View_set: the views of a scene, each node held once,
// in the order they were added. Layer order, list rows and the view that
// answers a pointer position follow this order, so it must not depend on
// where the nodes happen to lie in memory.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tavin::prj::model {

struct View;

class View_set {
public:
    using value_type = std::shared_ptr<View>;
    using const_iterator = std::vector<value_type>::const_iterator;

    View_set() = default;
    View_set(std::initializer_list<value_type> views)
    {
        for (const auto& view : views)
            insert(view);
    }

    // Appends the view unless it is held already; true when appended.
    bool insert(value_type view)
    {
        if (contains(view))
            return false;
        views_.push_back(std::move(view));
        return true;
    }

    // Removes the view; true when it was held.
    bool erase(const value_type& view)
    {
        auto found = find(view);
        if (found == views_.end())
            return false;
        views_.erase(found);
        return true;
    }

    const_iterator find(const value_type& view) const { return std::find(views_.begin(), views_.end(), view); }
    bool contains(const value_type& view) const { return find(view) != views_.end(); }
    std::size_t count(const value_type& view) const { return contains(view) ? 1 : 0; }

    const_iterator begin() const noexcept { return views_.begin(); }
    const_iterator end() const noexcept { return views_.end(); }
    std::size_t size() const noexcept { return views_.size(); }
    bool empty() const noexcept { return views_.empty(); }
    void clear() noexcept { views_.clear(); }

    // The views ordered by pointer value: the set the scene order compares.
    std::vector<const View*> by_address() const;

private:
    std::vector<value_type> views_;
};

} // namespace tavin::prj::model
