/*
 * Checks the descriptive side of components: the message type sets of pipes, the accept checks
 * built on them, the predefined keywords and the icon generated from a display name. The
 * ComponentInfo tests share one description from make_info, whose input and output pipes accept
 * different types so that a mix-up of the two shows. The icon tests generate an SVG, pull the
 * label and its layout out with a regular expression and then hand the document to xmllint, which
 * therefore has to be on the path of the shell that runs the tests.
 */
#include "tavin/cmp/component_info.h"
#include "tavin/cmp/compound_message.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/exception.h"
#include "tavin/cmp/text_icon.h"

#include <cstdlib>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tavin::cmp {
namespace {

// "any" works as a wildcard when it is the sole entry. A list of named types matches exactly those
// names, so asking such a list for the id "any" gives false like for any other id that is not in
// it.
TEST(MessageTypeSet, AnyAcceptsEveryIdAndAListExactlyItsIds) {
    const Message_type_set any{"any"};
    for (const char* id : {"empty", "compound", "base_type_safe", "whatever"}) EXPECT_TRUE(any.contains(id)) << id;

    const Message_type_set list{"base_type_safe", "empty"};
    EXPECT_TRUE(list.contains("base_type_safe"));
    EXPECT_TRUE(list.contains("empty"));
    EXPECT_FALSE(list.contains("compound"));
    EXPECT_FALSE(list.contains("any"));
}

// Three rules are covered: a set may not be empty, an id may not occur twice, and "any" may not be
// combined with another entry, whichever of the two comes first.
TEST(MessageTypeSet, InvalidListsThrow) {
    const std::vector<std::vector<std::string>> invalid = {
        {}, {"empty", "empty"}, {"any", "empty"}, {"empty", "any"}, {"any", "any"}};
    for (const auto& ids : invalid) {
        SCOPED_TRACE(testing::PrintToString(ids));
        // A try block instead of EXPECT_THROW, because the message text is compared as well.
        // ADD_FAILURE does not leave the test, so the remaining lists are still tried.
        try {
            Message_type_set set(ids);
            ADD_FAILURE() << "no exception";
        } catch (const Bad_message_type_set& e) {
            EXPECT_STREQ(e.what(), "tavin::cmp: Message type set is not valid.");
        }
    }
}

// The input takes just "empty" while the output takes "any", so the same message can be accepted
// on one side and refused on the other. Without an argument the icon is an empty string, which
// makes the description generate one from the display name "Gate".
Component_info make_info(std::string icon = {}) {
    Component_info::Pipe_map inputs;
    inputs.emplace("input", Pipe_info({"empty"}, Text("Input"), Text("Messages to pass.")));
    Component_info::Pipe_map outputs;
    outputs.emplace("output", Pipe_info({"any"}, Text("Output"), Text("Passed messages.")));
    return Component_info("tavin::cmp::msg::Gate_component", std::move(inputs), std::move(outputs),
                          Processing_mode::Sequential, Text("Gate"), Text("Passes messages."),
                          {get_control_keyword()}, std::move(icon));
}

TEST(ComponentInfo, AcceptChecksUseThePipeTypeSets) {
    const auto info = make_info();
    const Message_ptr empty = std::make_shared<Empty_message>();
    const Message_ptr compound = std::make_shared<Compound_message>();

    EXPECT_TRUE(info.input_pipe_accepts("input", empty));
    EXPECT_FALSE(info.input_pipe_accepts("input", compound));
    // A null message is refused by a named type set here and, further down, also by the output
    // whose set is "any": the wildcard covers type ids, not a missing message.
    EXPECT_FALSE(info.input_pipe_accepts("input", nullptr));
    EXPECT_FALSE(info.input_pipe_accepts("output", empty));  // names only an output pipe
    EXPECT_TRUE(info.output_pipe_accepts("output", compound));
    // Input and output pipes are looked up separately. An id known just on the other side gives
    // false and does not throw.
    EXPECT_FALSE(info.output_pipe_accepts("input", empty));
    EXPECT_FALSE(info.output_pipe_accepts("output", nullptr));
}

TEST(ComponentInfo, KeepsAGivenIconAndGeneratesAMissingOne) {
    EXPECT_EQ(make_info("<svg/>").icon(), "<svg/>");
    EXPECT_EQ(make_info().icon(), make_text_icon("Gate"));

    const auto copy = make_info();
    EXPECT_EQ(copy.class_name(), "tavin::cmp::msg::Gate_component");
    EXPECT_EQ(copy.processing_mode(), Processing_mode::Sequential);
    ASSERT_EQ(copy.keywords().size(), 1u);
    EXPECT_EQ(copy.keywords()[0].id, "control");
}

TEST(ComponentKeyword, PredefinedKeywords) {
    struct Case {
        const Component_keyword& keyword;
        const char* id;
        const char* display_name;
    } cases[] = {
        {get_control_keyword(), "control", "Control"}, {get_debug_keyword(), "debug", "Debug"},
        {get_file_system_keyword(), "file_system", "File System"}, {get_ptz_keyword(), "ptz", "PTZ"},
        {get_rpc_keyword(), "rpc", "RPC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.keyword.id, c.id);
        EXPECT_EQ(c.keyword.display_name.text, c.display_name);
    }
    // Keywords compare equal by id; the differing display name does not count.
    EXPECT_EQ(Component_keyword("rpc", Text("Other name")), get_rpc_keyword());
}

struct Icon_text {
    std::string label;
    std::string font_size;
    std::string base_line;
};

// The groups come in document order, base line, font size, label, and the return statement puts
// them into the order of the struct. Without a match all three strings stay empty, so the
// comparison of the font size fails and a missing text element cannot go unnoticed.
Icon_text read_icon(const std::string& svg) {
    static const std::regex text_element(
        "<text x=\"256\" y=\"([0-9]+)\" font-size=\"([0-9]+)\" fill=\"#FFFFFE\" text-anchor=\"middle\">(.*)</text>");
    std::smatch match;
    if (!std::regex_search(svg, match, text_element)) return {};
    return {match[3], match[2], match[1]};
}

// Runs xmllint on the document; true when it is well-formed.
bool is_well_formed(const test::Temp_dir& dir, const std::string& svg, int n) {
    // The number keeps the documents of different cases apart in the shared directory.
    const auto path = dir / ("icon" + std::to_string(n) + ".svg");
    // The stream is a temporary, destroyed at the end of this statement. The document is thus
    // flushed and closed before xmllint opens it.
    std::ofstream(path, std::ios::binary) << svg;
    const std::string command = "xmllint --noout --nonet '" + path.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(TextIcon, LabelsFontSizesAndWellFormedSvg) {
    const struct {
        std::string text;
        std::string label;  // as it appears in the document
        const char* font_size;
        const char* base_line;
    } cases[] = {
        {"Timer", "Tim.", "190", "300"},
        {"Synchronizer", "Syn.", "190", "300"},
        {"Coordinate Combiner", "CC", "380", "400"},
        {"Real To Logical", "RTL", "200", "340"},
        {"PTZ", "PTZ", "200", "340"},
        {"Gate", "Gate", "190", "300"},
        {"Not", "Not", "200", "340"},
        {"A  B", "A  B", "190", "300"},
        {"Disk  Cleaner", "DC", "380", "400"},
        {"", "", "380", "400"},
        {"Ab", "Ab", "380", "400"},
        // Markup characters are escaped; the count is of characters, not bytes.
        {"A<B&", "A&lt;B&amp;", "190", "300"},
        {"<Tag> & Co", "&lt;&amp;C", "200", "340"},
        {"Ünïcödé", "Ünï.", "190", "300"},
        {"Čtyři Žluté", "ČŽ", "380", "400"},
        // Control characters and broken UTF-8 become U+FFFD.
        {"Bad \x01x \xFFy name", "B\xEF\xBF\xBD\xEF\xBF\xBDn", "190", "300"},
    };
    const test::Temp_dir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto svg = make_text_icon(c.text);
        const auto text = read_icon(svg);
        EXPECT_EQ(text.label, c.label);
        EXPECT_EQ(text.font_size, c.font_size);
        EXPECT_EQ(text.base_line, c.base_line);
        EXPECT_TRUE(is_well_formed(dir, svg, n++));
    }
}

TEST(TextIcon, DocumentShape) {
    const auto svg = make_text_icon("Gate");
    // rfind with position 0 can match at the very start alone, which makes this a prefix check. An
    // XML declaration has to be the first thing in a document.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    for (const char* part : {
             "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">",
             "id=\"Layer_1\"", "xmlns=\"http://www.w3.org/2000/svg\"", "xmlns:xlink=\"http://www.w3.org/1999/xlink\"",
             "viewBox=\"0 0 512 512\"", "enable-background=\"new 0 0 512 512\"", "xml:space=\"preserve\"",
             "<rect x=\"0\" y=\"0\" width=\"512\" height=\"512\" fill=\"#424242\"/>", "</svg>"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    // The label "Gate" brings no brace of its own, so a brace found here would stem from the text
    // around it.
    EXPECT_EQ(svg.find('{'), std::string::npos);
}

} // namespace
} // namespace tavin::cmp
