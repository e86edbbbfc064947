#pragma once
// tavin::contracts::Pipe: a named, typed message channel through which an
// owner (the application, the presentation layer, a system layer) exchanges
// messages with the pipes of other owners. A pipe has no queue: a message
// sent on it is handed, in the sender's thread and before the send returns,
// to every receiver connected at that moment.
//
// A pipe's direction is a bit set: `input_bit` (2) means the pipe can be the
// receiving end of a connection, `output_bit` (4) that it can be its source.
// In pipes have the code 2, Out pipes 4, Forward pipes (with or without a
// history) 6.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace tavin::contracts {

inline constexpr std::int32_t input_bit = 2;
inline constexpr std::int32_t output_bit = 4;

inline constexpr std::int32_t in_direction = input_bit;
inline constexpr std::int32_t out_direction = output_bit;
inline constexpr std::int32_t forward_direction = input_bit | output_bit;

// Labels of one connection, chosen by the caller so that the connection can
// be removed selectively later. Every caller in the system passes the empty
// set.
using Connection_names = std::set<std::string>;

class Pipe {
public:
    virtual ~Pipe() = default;

    virtual std::string name() const = 0;
    // The direction code: 2, 4, 6, or 0 for a pipe without an implementation.
    virtual std::int32_t direction() const = 0;
    // Makes this pipe receive from `source`. False when no connection was
    // made (null or incompatible pipe, impossible direction).
    virtual bool connect(const std::shared_ptr<Pipe>& source, const Connection_names& names) = 0;
    virtual bool connect(Pipe& source, const Connection_names& names) = 0;
    // Removes the connections this pipe receives through: all of them for an
    // empty set, else those labelled with one of `names`. Returns how many.
    virtual std::uint64_t disconnect(const Connection_names& names) = 0;
};

} // namespace tavin::contracts
