#pragma once
// tavin::tsf::Transformer: stands between the data of one presented source
// and the source itself, turning every message into what the source accepts
// and delivering it to the source's receive_data. Made by an extension's
// transformer kind, initialised once from the match that chose it, then fed
// by the source's combined transformer on the caller's thread.

#include <memory>
#include <set>
#include <string>

#include "tavin/cntr/generic_match_record.h"
#include "tavin/tsf/data_description_tree.h"

namespace tavin::tsf {

class Base_type_safe_parser;
class Data;
class Source;

// What initialize is given; valid only during the call, so a transformer
// copies what it keeps.
struct Transformer_init_context {
    // The parser that described the first message.
    std::shared_ptr<Base_type_safe_parser> parser;
    // The first message, stream index -1, no name.
    std::shared_ptr<const Data> data;
    // The match of this kind's output tree against the source's tree.
    const cntr::Generic_match_record& match_record;
    // The stream names the source asks for.
    std::set<std::string> selected_streams;
};

class Transformer {
public:
    explicit Transformer(std::string name) : name_(std::move(name)) {}
    virtual ~Transformer();
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;

    // Turns one message into output for the source.
    virtual void process(const std::shared_ptr<const Data>& data) = 0;
    // Non-null when the transformer is ready; null refuses the stream.
    virtual std::shared_ptr<void> initialize(const Transformer_init_context& context) = 0;
    // The description of what the transformer outputs.
    virtual Description_tree get_output_tree() const = 0;

    const std::string& get_name() const noexcept { return name_; }

    // The source served; set once, after a successful initialize and before
    // the first process.
    std::shared_ptr<Source> get_source() const noexcept { return source_.lock(); }
    void set_source(std::weak_ptr<Source> source) noexcept { source_ = std::move(source); }

private:
    std::string name_;
    std::weak_ptr<Source> source_;
};

} // namespace tavin::tsf
