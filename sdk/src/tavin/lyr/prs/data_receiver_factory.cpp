/*
 * Wraps a pointer to `create_data_receiver` in the `std::function` that callers take.
 */
#include "tavin/lyr/prs/data_receiver_factory.h"

#include "tavin/lyr/prs/create_data_receiver.h"

namespace tavin::lyr::prs {

Data_receiver_factory standard_data_receiver_factory() { return &create_data_receiver; }

} // namespace tavin::lyr::prs
