#pragma once
// tavin::cmp::Property with its change signal defined, for code that
// connects to properties (the class is in tavin/cmp/property_fwd.h).

#include "tavin/cmp/property_fwd.h"
#include "tavin/core/subject.h"
