#pragma once
// The object list models of the QML projection objects: one instantiation
// per item class, made in object_list_models.cpp only.

#include "tavin/ext0/qt/q_qml_object_list_model.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_view.h"

extern template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QCamera>;
extern template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QExtrinsic>;
extern template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QIntrinsic>;
extern template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QView>;
extern template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QScene>;
