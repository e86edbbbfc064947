/*
 * Compiles the list model template once for each projection object class, matching the extern
 * declarations in the header, so units that include it link to these copies instead of
 * instantiating their own.
 */
#include "tavin/prj/qt/model/object_list_models.h"

#include "tavin/ext0/qt/q_qml_object_list_model_impl.h"

template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QCamera>;
template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QExtrinsic>;
template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QIntrinsic>;
template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QView>;
template class tavin::ext0::qt::QQmlObjectListModel<tavin::prj::qt::model::QScene>;
