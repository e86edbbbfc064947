/*
 * Brings a server layer up on loopback for a test and takes it down again. The constructor
 * assembles and parses the command line, hands the layer and its runnables to Layer_runner, then
 * waits for the bound address, whose port the URLs are formed from. Layer_runner pairs each
 * blocking runnable with a thread and a finished flag, which stop polls before it joins.
 */
#include "support/server_layer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/program_options.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/util/uri_parser.h"

namespace tavin::test {

Server_layer::Server_layer(const std::vector<std::string>& arguments,
                           std::optional<lyr::msg::sys::Request_timeouts> timeouts) {
    std::vector<std::string> all{"--v2-ser-net-url", any_port_url};
    // Never listen for discovery in the host's network namespace.
    if (std::find(arguments.begin(), arguments.end(), "--v2-discovery") == arguments.end())
        all.insert(all.end(), {"--v2-discovery", "off"});
    all.insert(all.end(), arguments.begin(), arguments.end());
    parse_program_options(all);
    layer_ = std::make_shared<lyr::msg::system_v2::System_v2_layer>();
    if (timeouts) layer_->set_request_timeouts(*timeouts);
    runner_.run(layer_, layer_->setup_server("test-guid"));
    po::variables().clear();
    const std::string bound = layer_->bound_control_url(std::chrono::seconds(10));
    if (bound.empty()) {
        runner_.stop();
        throw std::runtime_error("the test server layer bound no port");
    }
    port_ = static_cast<std::uint16_t>(std::stoul(util::Uri_parser(bound).port()));
}

Server_layer::~Server_layer() { destroy(); }

void Server_layer::destroy() {
    if (!layer_) return;
    // The runner shares ownership and lets go in stop, so the reset after it destroys the layer
    // unless a test still holds a copy of the pointer.
    runner_.stop();
    layer_.reset();
}

void Layer_runner::run(std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer,
                       lyr::msg::system_v2::System_v2_layer::Runnables runnables) {
    layer_ = std::move(layer);
    runnables_ = std::move(runnables);
    for (const auto& runnable : runnables_) {
        if (runnable->type() == run::Runnable::blocking) {
            // Shared with the thread, which sets it as its last act; stop reads it to learn that
            // the run has returned.
            auto done = std::make_shared<std::atomic<bool>>(false);
            finished_.push_back(done);
            threads_.emplace_back([runnable, done] {
                runnable->run();
                *done = true;
            });
        } else {
            // Runs on the calling thread, so it must return before the next runnable can start.
            runnable->run();
        }
    }
    layer_->run();
}

void Layer_runner::stop() {
    if (!layer_) return;
    layer_->stop();
    // A stop that comes before a thread entered its run is not seen by that
    // run: repeat it until every run has returned.
    const auto all_finished = [this] {
        for (const auto& done : finished_)
            if (!*done) return false;
        return true;
    };
    // The body runs at least once, so runnables without a thread are stopped too, last started
    // first. The comma expression sleeps 10 ms and yields true, so the flags alone decide on
    // another round.
    do {
        for (auto it = runnables_.rbegin(); it != runnables_.rend(); ++it) (*it)->stop();
    } while (!all_finished() && (std::this_thread::sleep_for(std::chrono::milliseconds(10)), true));
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    finished_.clear();
    runnables_.clear();
    layer_.reset();
}

} // namespace tavin::test
