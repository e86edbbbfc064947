/*
 * Brings up a server and a client in one process and takes them down again. The constructor
 * installs and loads the test extension, writes a pipeline file, hands it to the server through
 * program options, then starts the services, connects the client and waits for the output
 * catalogue. Stopping goes the other way: users of the buses are dropped first, then each bus is
 * waited for.
 */
#include "support/local_system.h"

#include <chrono>

#include "support/eventually.h"
#include "support/free_port.h"
#include "support/pipeline_definition.h"
#include "support/program_options.h"
#include "support/test_extensions.h"
#include "tavin/lyr/mgr/manager.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::test {

// Members are initialised in their declared order, so pool_keeper_ comes first and is destroyed
// last. The port is the lower of two neighbouring free ones.
Local_system::Local_system(const Passes& passes, const std::string& system_guid,
                           lyr::Pipe_container* application_pipes, const std::vector<std::string>& options)
    : extensions_(xtn::Extension_manager_singleton::instance()),
      port_(free_tcp_port_pair()),
      connector_(std::make_shared<lyr::mgr::Presentation_layer_connector>()),
      manager_(std::make_unique<lyr::mgr::Manager>([] {})) {
    install_test_extension(dir_ / "extensions" / "one", "tavin_test_extension");
    write_extension_settings(dir_ / "extensions" / "one", R"({"enabled": true})");
    // The directory passed is the parent of "one", where the extension was just installed.
    extensions_->load_extensions({{dir_ / "extensions"}, false});
    auto pipeline = make_v2_pipeline();
    // Ids run on across the passes: the first joins input 1 to output 2, the second input 3 to
    // output 4.
    int id = 0;
    for (const auto& [input, output] : passes) {
        add_input_pipe(pipeline, ++id, input);
        add_output_pipe(pipeline, ++id, output);
        add_connection(pipeline, id - 1, id, "", "");
    }
    // On a failed write nothing is started: ready_ stays false and transducer_ null, so callers
    // check ready() first.
    if (!msg::controlmessages::v1::write_pipeline_file(pipeline, dir_ / "start")) return;
    std::vector<std::string> all{"--v2-ser-net-url", url(), "--v2-discovery", "off", "--discoverer-service", "off",
                                 "--v2-server", "on", "--v2-pipeline", (dir_ / "start").string(), "--v2-start-pipeline",
                                 "--v2-start-pipeline-delay", "00:00:00.1"};
    // The caller's options come after the built-in ones.
    all.insert(all.end(), options.begin(), options.end());
    parse_program_options(all);
    if (application_pipes) connector_->connect_pipes(*application_pipes);
    manager_->start_services(system_guid, connector_);
    manager_->run_services();
    manager_->connect_to_local_server();
    transducer_ = connector_->get_transducer("QEL_Application");
    // The client asks for the catalogue once the pipeline runs.
    ready_ = eventually([&] { return transducer_->is_output_catalog_available(); }, std::chrono::seconds(20));
}

Local_system::~Local_system() { stop(); }

bool Local_system::stop() {
    // A second call, such as the destructor's after an explicit stop, finds no manager and returns
    // true.
    if (!manager_) return true;
    transducer_.reset();
    // The buses are taken while the manager still exists, because its layers are the way to reach
    // them.
    std::vector<std::shared_ptr<lyr::msg::sys::System_bus>> buses;
    for (const auto& layer : {manager_->server_layer(), manager_->v2_client_layer()})
        if (layer) buses.push_back(layer->bus());
    manager_->stop_client();
    manager_->stop_services();
    manager_.reset();
    connector_.reset();
    bool released = true;
    // release_and_wait stands left of && so that it runs for each bus even after an earlier one
    // failed.
    for (auto& bus : buses) released = release_and_wait(bus) && released;
    parse_program_options({});
    return released;
}

} // namespace tavin::test
