#pragma once
// tavin::xtn::Extension_runnable: a runnable made by an extension's
// runnable factory. Its capability names are the services it serves; the
// system control layers run it accordingly:
//
//   "system_v2_service"  for the life of the second-generation system layer
//   "pipeline_service"   while the pipeline runs
//   "rpc"                answers remote procedure calls, when it is also an
//                        xtn::Extension_runnable_with_rpc
//
// It runs through a runner on the process thread pool (see
// xtn::start_extension_runnables) and may be started again after a stop.

#include <string_view>

#include "tavin/run/runnable.h"
#include "tavin/xtn/capability_holder.h"

namespace tavin::xtn {

inline constexpr std::string_view system_v2_service_name = "system_v2_service";
inline constexpr std::string_view pipeline_service_name = "pipeline_service";
inline constexpr std::string_view rpc_service_name = "rpc";

class Extension_runnable : public run::Runnable, public Capability_holder {
public:
    ~Extension_runnable() override;

protected:
    explicit Extension_runnable(Capability_names services) : Capability_holder(std::move(services)) {}
};

} // namespace tavin::xtn
