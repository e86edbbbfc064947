/*
 * Each call makes a new uid and returns its raw bytes, not text.
 */
#include "tavin/prj/qt/q_uid_generator.h"

#include "tavin/prj/model/uid.h"
#include "tavin/prj/qt/model/uid_bytes.h"

namespace tavin::prj::qt {

QByteArray QUidGenerator::generateQByteArray() const { return model::uid_bytes(prj::model::generate_uid()); }

} // namespace tavin::prj::qt
