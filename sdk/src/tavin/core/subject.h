#pragma once
// tavin::Subject: an observable object. Changes of the observed state are
// made under the subject's exclusive lock and announced to the receivers
// after the lock is released, so receivers may read the subject or even
// change it again (a nested notification).
//
//   class Volume : public Subject<> {
//   public:
//       void set(int v) { Change_scope change(*this); level_ = v; }  // emits after unlock
//       int get() { Read_scope read(*this); return level_; }
//   private:
//       int level_ = 0;
//   };
//
// The class templates live in tavin/core/subject_fwd.h, which headers
// include when they only hold, lock or read subjects; this header adds the
// signal's definition for connecting, emitting, creating and destroying.

#include <functional>
#include <type_traits>

#include <boost/signals2/signal.hpp>

#include "tavin/core/catching_combiner.h"
#include "tavin/core/subject_fwd.h"

namespace tavin {

static_assert(std::is_same_v<Subject_signal<Simple_subject_change_event>,
                             boost::signals2::signal<void(const Simple_subject_change_event&),
                                                     detail::Catching_combiner<void>, int>>,
              "Subject_signal must name the signal with Boost.Signals2's own defaults");

} // namespace tavin
