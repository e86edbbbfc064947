#pragma once
// Qt knows tavin::lyr::Source as an interface, so qobject_cast finds the
// presentation source in every QObject source of the user interface.

#include <QObject>

#include "tavin/lyr/source.h"

Q_DECLARE_INTERFACE(tavin::lyr::Source, "tavin::lyr::Source")
