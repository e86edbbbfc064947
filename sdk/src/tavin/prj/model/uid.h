#pragma once
// tavin::prj::model::Uid: the 16-byte identity of every projection node,
// ordered by unsigned bytewise comparison; the nil uid is 16 zero bytes.

#include <boost/uuid/uuid.hpp>

namespace tavin::prj::model {

using Uid = boost::uuids::uuid;

// A new random (version 4) uid, or the nil uid when `nil` is true. Seeds a
// generator of its own on every call: uids are made when nodes are, never
// per frame.
Uid generate_uid(bool nil = false);

} // namespace tavin::prj::model
