#pragma once
// tavin::lyr::Pipe_container: the named set of pipes one owner publishes
// (the application, the presentation layer, each system layer). Two owners
// are wired together by connecting their containers: every pair of pipes of
// equal name is connected in the directions the call mode and the entries'
// modes select, and the pipes' flow models refuse the impossible ones.
//
// Modes: 2 joins a pair both ways, whatever the other values are. 0 and 1
// are side labels: when neither the call mode nor either entry's mode is 2,
// an entry whose mode equals the call mode feeds the other container's pipe,
// and an entry whose mode differs receives from it.
//
// Not guarded: fill it while its owner is being built and connect it while
// owners are wired together, from one thread. Connections belong to the
// pipes: destroying a container ends none of them.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "tavin/contracts/pipe.h"
#include "tavin/contracts/shared_pipe.h"

namespace tavin::lyr {

class Pipe_container {
public:
    explicit Pipe_container(std::string name);
    virtual ~Pipe_container();
    Pipe_container(const Pipe_container&) = delete;
    Pipe_container& operator=(const Pipe_container&) = delete;

    const std::string& name() const noexcept { return name_; }

    // Adds a pipe under its name, wrapped in a new Shared_pipe that shares
    // the implementation with its owner. Entries of the same name stay.
    template <typename Implementation>
    void add_pipe(std::shared_ptr<Implementation> pipe, std::int32_t mode) {
        const std::string pipe_name = pipe ? pipe->name() : std::string();
        add_entry(pipe_name,
                  std::make_shared<contracts::Shared_pipe<Implementation>>(std::move(pipe)), mode);
    }

    // Connects the pipes of equal name of both containers; returns the names
    // of the pipes for which at least one connection was made. A Bad_down_cast
    // from a pipe propagates; connections made before stay.
    std::set<std::string> connect(Pipe_container& other, const contracts::Connection_names& names,
                                  std::int32_t mode);
    // Walks the same pairs as `connect` and asks each selected receiving pipe
    // to disconnect `names`; returns the names of the pipes that lost at
    // least one connection.
    std::set<std::string> disconnect(Pipe_container& other, const contracts::Connection_names& names,
                                     std::int32_t mode);

private:
    struct Entry {
        std::shared_ptr<contracts::Pipe> pipe;
        std::int32_t mode;
    };

    void add_entry(const std::string& pipe_name, std::shared_ptr<contracts::Pipe> pipe, std::int32_t mode);

    template <typename Action>
    std::set<std::string> walk(Pipe_container& other, std::int32_t mode, Action action);

    std::string name_;
    std::unordered_multimap<std::string, Entry> entries_;
};

} // namespace tavin::lyr
