#pragma once
// A type-erased forward iterator over the vertices of a scheduler engine's
// graph. Scheduler_data hands these out for the plain vertex walk and for
// the depth-first traversals, so callers need not know the concrete graph.
//
// An iterator refers into its graph and is valid as long as the graph is.

#include <cstddef>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "tavin/sch/scheduler_vertex.h"

namespace tavin::sch {

class Vertex_iterator {
public:
    // What a concrete iterator implements.
    class Implementation {
    public:
        virtual ~Implementation() = default;
        virtual std::unique_ptr<Implementation> clone() const = 0;
        virtual const Scheduler_vertex& dereference() const = 0;
        virtual void increment() = 0;
        // Only ever called with an implementation of the same dynamic type.
        virtual bool equal(const Implementation& other) const = 0;
    };

    using iterator_category = std::forward_iterator_tag;
    using value_type = Scheduler_vertex;
    using difference_type = std::ptrdiff_t;
    using pointer = const Scheduler_vertex*;
    using reference = const Scheduler_vertex&;

    Vertex_iterator() = default;
    // Takes the implementation.
    explicit Vertex_iterator(std::unique_ptr<Implementation> implementation)
        : implementation_(std::move(implementation)) {}
    Vertex_iterator(const Vertex_iterator& other)
        : implementation_(other.implementation_ ? other.implementation_->clone() : nullptr) {}
    Vertex_iterator(Vertex_iterator&&) noexcept = default;
    Vertex_iterator& operator=(const Vertex_iterator& other) {
        if (this != &other) implementation_ = other.implementation_ ? other.implementation_->clone() : nullptr;
        return *this;
    }
    Vertex_iterator& operator=(Vertex_iterator&&) noexcept = default;

    reference operator*() const { return implementation_->dereference(); }
    pointer operator->() const { return &implementation_->dereference(); }
    Vertex_iterator& operator++() {
        implementation_->increment();
        return *this;
    }
    Vertex_iterator operator++(int) {
        Vertex_iterator before(*this);
        implementation_->increment();
        return before;
    }

    friend bool operator==(const Vertex_iterator& a, const Vertex_iterator& b) {
        if (!a.implementation_ || !b.implementation_) return !a.implementation_ && !b.implementation_;
        if (typeid(*a.implementation_) != typeid(*b.implementation_)) return false;
        return a.implementation_->equal(*b.implementation_);
    }

private:
    std::unique_ptr<Implementation> implementation_;
};

} // namespace tavin::sch
