/*
 * Pairs the enumeration values of presentation messages with their text names, for lookup in both
 * directions. A lambda fills each table on the first call of its accessor, and later calls return
 * the same constant object. C++ runs the initialiser of a function-local static once even when
 * threads race for it, so the accessors need no lock.
 */
#include "tavin/lyr/prs/message.h"

#include "tavin/core/exception.h"

namespace tavin::lyr::prs {

template <typename E>
E Name_table<E>::value(const std::string& name) const {
    // Tested first so that an unknown name raises an exception that carries the name.
    if (!names_.contains_second(name)) throw Bad_enum_storage_string(name);
    return names_.first(name);
}

// `value` is defined in this source file, so an enumeration needs an instantiation here before
// other sources can link against it.
template class Name_table<Message_type>;
template class Name_table<Playback_status>;
template class Name_table<Playback_buffering>;
template class Name_table<Playback_consumption>;

const Name_table<Message_type>& message_type_names() {
    static const Name_table<Message_type> table = [] {
        Name_table<Message_type> t;
        t.add(Message_type::unknown, "Unknown");
        t.add(Message_type::change_state_or_time, "Change_state_or_time");
        t.add(Message_type::get_state_and_time, "Get_state_and_time");
        t.add(Message_type::get_playback_time_intervals, "Get_playback_time_intervals");
        t.add(Message_type::set_recording_location, "Set_recording_location");
        t.add(Message_type::state_and_time, "State_and_time");
        t.add(Message_type::playback_time_intervals, "Playback_time_intervals");
        // Value 7, recording_location_taken, is not added, so `name` throws for it.
        return t;
    }();
    return table;
}

const Name_table<Playback_status>& playback_status_names() {
    static const Name_table<Playback_status> table = [] {
        Name_table<Playback_status> t;
        t.add(Playback_status::live, "Live");
        t.add(Playback_status::playback, "Playback");
        return t;
    }();
    return table;
}

const Name_table<Playback_buffering>& playback_buffering_names() {
    static const Name_table<Playback_buffering> table = [] {
        Name_table<Playback_buffering> t;
        t.add(Playback_buffering::on, "On");
        t.add(Playback_buffering::off, "Off");
        return t;
    }();
    return table;
}

const Name_table<Playback_consumption>& playback_consumption_names() {
    static const Name_table<Playback_consumption> table = [] {
        Name_table<Playback_consumption> t;
        // The same texts as for buffering do not clash, as each enumeration has its own table.
        t.add(Playback_consumption::on, "On");
        t.add(Playback_consumption::off, "Off");
        return t;
    }();
    return table;
}

} // namespace tavin::lyr::prs
