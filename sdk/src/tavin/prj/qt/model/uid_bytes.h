#pragma once
// The 16 bytes of a node uid as QML sees them: raw, not as text.

#include <QByteArray>

#include "tavin/prj/model/uid.h"

namespace tavin::prj::qt::model {

inline QByteArray uid_bytes(const ::tavin::prj::model::Uid& uid)
{
    return QByteArray(reinterpret_cast<const char*>(uid.data), static_cast<int>(uid.size()));
}

} // namespace tavin::prj::qt::model
