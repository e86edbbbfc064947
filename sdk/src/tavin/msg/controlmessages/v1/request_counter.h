#pragma once
// The request numbers of one sender: 1 for its first request, then 2, 3 and
// so on. Receivers never rely on the numbers being unique; they only have
// to fit the signed 32-bit Id of a request.
//
// Thread-safe: concurrent callers of next() get distinct numbers.

#include <atomic>
#include <cstdint>

namespace tavin::msg::controlmessages::v1 {

class Request_counter {
public:
    Request_counter() = default;
    // Continues a count: the next request gets the number after last.
    explicit Request_counter(std::uint64_t last) noexcept : count_(last) {}

    // Counts one more request and returns its number. Throws Bad_cast_to when
    // the count passes 2147483647, the largest Id a request can carry.
    std::int32_t next();

    // Number of the last request counted (0 before the first). Throws
    // Bad_cast_to once the count has passed the largest Id.
    std::int32_t last() const;

    // Starts again at 0: the next request is number 1.
    void reset() noexcept;

private:
    // Wider than an Id, so that counting past the largest Id is detected
    // instead of wrapping round to negative numbers.
    std::atomic<std::uint64_t> count_{0};
};

} // namespace tavin::msg::controlmessages::v1
