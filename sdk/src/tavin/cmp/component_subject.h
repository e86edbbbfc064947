#pragma once
// tavin::cmp::Component_subject: the observable side of a component. It
// holds two subjects: the state subject, whose lock guards the life-cycle
// state, and the processing subject, whose lock separates processing from
// life-cycle changes and output connections. An exclusive section on
// either subject announces its Component_change_event after the lock is
// released; shared sections announce nothing. Connecting to a subject or
// ending an exclusive section needs tavin/core/subject.h.

#include "tavin/core/subject_fwd.h"

namespace tavin::cmp {

enum class Component_change_event : int {
    Output_connected = 0,
    Life_cycle_changed = 1,
    Message_processed = 2,
};

using Component_change_subject = Subject<Subject_signal<Component_change_event>>;

// Holds the subject's lock exclusively; releasing it unlocks, then emits
// the event on the subject's signal.
using Change_notifying_lock = Component_change_subject::Change_scope;

class Component_subject {
public:
    virtual ~Component_subject();

    // Observers may connect to either subject; nothing in the runtime does.
    Component_change_subject& state_subject() noexcept { return state_subject_; }
    Component_change_subject& processing_subject() noexcept { return processing_subject_; }

protected:
    Component_subject() = default;

    mutable Component_change_subject state_subject_;
    mutable Component_change_subject processing_subject_;
};

} // namespace tavin::cmp
