#pragma once
// Registers the QML module "QuickFlux" 1.1: the singleton AppDispatcher
// (one per engine) and the types KeyTable, ActionCreator, Store and Filter.
// Call once, before the first QML engine loads anything.

namespace tavin::gui::flux {

void register_quick_flux_types();

} // namespace tavin::gui::flux
