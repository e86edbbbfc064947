/*
 * Makes uids: the fixed nil value on request, otherwise a random one from a local generator.
 */
#include "tavin/prj/model/uid.h"

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/random_generator.hpp>

namespace tavin::prj::model {

Uid generate_uid(bool nil)
{
    if (nil)
        return boost::uuids::nil_uuid();
    boost::uuids::random_generator generator;
    return generator();
}

} // namespace tavin::prj::model
