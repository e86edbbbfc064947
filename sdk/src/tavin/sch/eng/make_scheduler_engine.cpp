/*
 * Checks the statistics setting, packs the interval and the cache capacity under string keys, and
 * returns whatever the synchronous or the executor builder makes of them.
 */
#include "tavin/sch/eng/make_scheduler_engine.h"

#include "tavin/sch/eng/builder_parameters.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::sch::eng {

std::shared_ptr<Scheduler_engine> make_scheduler_engine(const pb::controlmessages::v1::Pipeline& pipeline,
                                                        bool synchronous, po::Enable_option statistics,
                                                        const boost::posix_time::time_duration& statistics_interval,
                                                        std::uint64_t output_cache_capacity, std::string* failure) {
    // Has to come before with_statistics is computed, which would treat every value other than On
    // as Off. The failure pointer may be null, hence the test before writing.
    if (statistics != po::Enable_option::On && statistics != po::Enable_option::Off) {
        if (failure) *failure = "The connection statistics setting is neither on nor off.";
        return nullptr;
    }
    Builder_parameters parameters;
    parameters.insert("connection_statistics_interval", statistics_interval);
    parameters.insert("output_cache_capacity", output_cache_capacity);
    const bool with_statistics = statistics == po::Enable_option::On;
    // Both builders take the same arguments, so synchronous decides only which message scheduler
    // the engine is built with.
    if (synchronous) return detail::build_synchronous_scheduler_engine(with_statistics, pipeline, parameters, failure);
    return detail::build_executor_scheduler_engine(with_statistics, pipeline, parameters, failure);
}

} // namespace tavin::sch::eng
