/*
 * Finds a transformer by trial. The message is parsed once, and the resulting tree is offered to
 * the kinds in turn; a transformer is created only after its kind's predicted output has matched
 * the source's tree. The first one that initialises is bound to the source and ends the search.
 * The debug switches are read once per call and only add log output.
 */
#include "tavin/tsfc/fac/build_transformer_group.h"

#include <string>

#include <boost/algorithm/string/trim.hpp>
#include <boost/property_tree/ptree.hpp>

#include "tavin/cntr/match_generic_tree.h"
#include "tavin/log/entry.h"
#include "tavin/tsf/base_type_safe_parser.h"
#include "tavin/tsf/data.h"
#include "tavin/tsf/source.h"

namespace tavin::tsfc::fac {
namespace {

using boost::property_tree::ptree;

// The dots split the path into three levels: "class", the combiner's name with its colons, and the
// option. An absent option is off. Blanks around the value are trimmed but the comparison is
// exact, so " true " switches on while "TRUE" and "yes" do not.
bool switched_on(const ptree& settings, const char* option) {
    const auto value = settings.get_optional<std::string>(
        ptree::path_type(std::string("class.tavin::tsf::Transformer_combiner.") + option, '.'));
    if (!value) return false;
    const std::string text = boost::algorithm::trim_copy(*value);
    return text == "1" || text == "true";
}

void log_debug(const Text& text) { log::Entry(log::Severity::Debug).write(text); }

// The tree is appended whole: a debug dump cut at the formatted-text limit
// would be no use.
void log_tree(const Text& head, const ptree& tree) { log_debug(Text(head.text + tsf::to_json_text(tree))); }

} // namespace

std::shared_ptr<Transformer_group> build_transformer_group(const std::shared_ptr<tsf::Base_type_safe_parser>& parser,
                                                           const ptree& settings,
                                                           const tsf::Transformer_factory_entries& entries,
                                                           const Base_type_safe& message,
                                                           const std::shared_ptr<tsf::Source>& source) {
    check_pointer(parser);
    check_pointer(source);
    const bool log_supported_tree = switched_on(settings, "log-supported-tree");
    const bool log_input_tree = switched_on(settings, "log-input-tree");
    const bool log_output_tree = switched_on(settings, "log-output-tree");
    const bool log_match = switched_on(settings, "log-match");

    const std::string& name = source->get_name();
    const ptree& supported_tree = source->get_configuration();
    // Testing the message before the parse makes a missing one give null here instead of reaching
    // the parser.
    if (entries.empty() || !message || supported_tree.empty()) return nullptr;
    if (log_supported_tree) log_tree(format(Text::format("%s: supported-tree: \n"), name), supported_tree);

    const ptree input_tree = parser->parse(message);
    if (input_tree.empty()) return nullptr;
    if (log_input_tree) log_tree(format(Text::format("%s: input-tree: \n"), name), input_tree);

    const std::set<std::string> selected_streams = source->get_requested_streams();
    for (const auto& entry : entries) {
        const ptree output_tree = entry.output_tree(input_tree);
        if (log_output_tree) log_tree(format(Text::format("%s: %s: output-tree: \n"), name, entry.name), output_tree);

        // A new record for each kind keeps what a failed match may have written out of a later
        // kind's initialize.
        cntr::Generic_match_record record;
        const bool matches = cntr::match_generic_tree(output_tree, supported_tree, record);
        if (log_match)
            log_debug(format(Text::format("%s: %s %s"), name, entry.name, matches ? "does match" : "does not match"));
        if (!matches) continue;

        auto transformer = entry.create(entry.name);
        // Stays null when create gives no transformer, so that case and a refused initialize take
        // the same way out below.
        std::shared_ptr<void> handle;
        if (transformer) {
            // The context refers to this round's record by reference, so it must not outlive the
            // round.
            const tsf::Transformer_init_context context{
                parser, std::make_shared<const tsf::Data>(message, -1, std::string()), record, selected_streams};
            handle = transformer->initialize(context);
        }
        if (log_match)
            log_debug(format(Text::format("%s: %s %s"), name, entry.name,
                             handle ? "has been initialized" : "cannot be initialized"));
        // The handle is only tested, then dropped with the round; the refused transformer goes
        // too, and the next kind is tried.
        if (!handle) continue;

        // The transformer holds the source weakly, so the returned group does not keep the source
        // alive.
        transformer->set_source(source);
        return std::make_shared<Transformer_group>(Transformer_group{std::move(transformer)});
    }
    return nullptr;
}

} // namespace tavin::tsfc::fac
