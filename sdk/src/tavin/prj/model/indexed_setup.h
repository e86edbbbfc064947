#pragma once
// tavin::prj::model::Indexed_setup: turns a protobuf projection setup into
// a model Setup. The message lists every node kind apart and links nodes
// by uid bytes; the converter indexes the nodes of each kind by uid and
// resolves the links through those indexes.
//
// Uid rule: a fresh random uid with the field's first (at most 16) bytes
// copied over it. A 16-byte field gives exactly those bytes; an absent or
// empty one a random uid, which no link can name. A present, non-empty
// field of another length than 16 bytes logs one Warning per conversion,
// naming the node kinds that held one.
//
// Link rule: a reference field is made into a key by the uid rule and
// looked up in the index of its kind; no node there gives an empty link.
// The first node of a kind with a given uid wins, and so does the first
// scene; a scene's view uid that names no view is skipped.
//
// Create one, call create_setup, drop it: a node no scene reaches goes with
// the converter. Not thread-safe; any thread.

#include <map>
#include <memory>

#include "tavin/prj/model/camera.h"
#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/imagery.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/model/photometric.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/uid.h"
#include "tavin/prj/model/view.h"

namespace tavin::pb::projection {
class Setup;
}

namespace tavin::prj::model {

class Indexed_setup {
public:
    // Never fails on the message's content: absent sub-messages read as
    // their defaults. Clears the indexes first, so one converter may
    // convert several messages in turn.
    Setup create_setup(const pb::projection::Setup& message);

    std::map<Uid, std::shared_ptr<Extrinsic>> extrinsics;
    std::map<Uid, std::shared_ptr<Intrinsic>> intrinsics;
    std::map<Uid, std::shared_ptr<Imagery>> imageries;
    std::map<Uid, std::shared_ptr<Photometric>> photometrics;
    std::map<Uid, std::shared_ptr<Camera>> cameras;
    std::map<Uid, std::shared_ptr<View>> views;
};

} // namespace tavin::prj::model
