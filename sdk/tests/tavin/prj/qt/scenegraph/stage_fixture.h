#pragma once
// What a stage leaves in a context, as plain values to compare.

#include <functional>
#include <set>
#include <string>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tavin/prj/qt/scenegraph/shader_context.h"

namespace tavin::prj::qt::scenegraph::test {

// (name, GLSL type, dynamic, literal) of every value.
using Value_set = std::set<std::tuple<std::string, std::string, bool, std::string>>;

inline Value_set values_of(const Shader_context& context)
{
    Value_set values;
    for (const auto& [name, value] : context.values)
        values.emplace(name, value.glsl_type(), value.dynamic, value.literal());
    return values;
}

inline std::string float_literal(float value) { return Shader_value{value, false, ""}.literal(); }

// Whether a refresh over the built context left its text as it was.
inline bool same_text(const Shader_context& a, const Shader_context& b)
{
    return a.functions == b.functions && a.body == b.body && a.closing == b.closing;
}

// A produced stage: its one statement and empty closing text; run again in
// refresh mode over what it built, it stores the same values and touches no
// text.
inline void expect_stage(const std::function<Shader_context(Shader_context)>& stage, const Shader_context& built,
                         const Value_set& values, const std::string& statement)
{
    EXPECT_THAT(built.body, testing::ElementsAre(statement));
    EXPECT_FALSE(built.functions.empty());
    EXPECT_THAT(built.closing, testing::ElementsAre(""));
    Shader_context refreshing = built;
    refreshing.build = false;
    const Shader_context refreshed = stage(refreshing);
    EXPECT_TRUE(same_text(refreshed, built));
    EXPECT_EQ(values_of(refreshed), values);
}

} // namespace tavin::prj::qt::scenegraph::test
