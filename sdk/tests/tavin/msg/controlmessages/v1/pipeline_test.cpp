/*
 * Pins which pipelines validate_pipeline accepts for each System_kind, and what make_pipeline and
 * mutable_recording_settings leave in a message. Most validation cases start from one well-formed
 * pipeline and change it in a single respect, so a refusal points at that change. The later tests
 * go from make_pipeline, which sets a version but no settings, to mutable_recording_settings,
 * which creates named settings or clears the graph of existing ones. Presence matters here: a
 * field set to an empty or zero value still counts as set.
 */
#include "tavin/msg/controlmessages/v1/pipeline.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::System_kind;
using tavin::msg::controlmessages::v1::Invalid_pipeline;
using tavin::msg::controlmessages::v1::make_pipeline;
using tavin::msg::controlmessages::v1::mutable_recording_settings;
using tavin::msg::controlmessages::v1::validate_pipeline;

// Version 3 plus a settings name is a base that System_v2 accepts, even with components added. A
// case that adds one other field and expects a refusal therefore tests that field. The name is a
// parameter because System_v2 checks it too: "System V1 Pipeline" is refused although the version
// is 3.
pb::Pipeline v2_with_settings(const char* name = "System V2 Pipeline") {
    pb::Pipeline pipeline;
    pipeline.set_version(3);
    pipeline.mutable_recordingsettings()->set_name(name);
    return pipeline;
}

// Fills in both name and type. The same grabber passes for System_v1 and Unknown, so its refusal
// under System_v2 is about having a grabber at all, not about an incomplete one.
void add_grabber(pb::Pipeline& pipeline) {
    auto* grabber = pipeline.add_grabbers();
    grabber->set_name("cam");
    grabber->set_grabbertype("camera");
}

// Sets ComponentType as well as the id, because a component without the type fails validation even
// for System_v1.
void add_component(pb::RecordingSettings& settings) {
    auto* component = settings.add_pipelinecomponents();
    component->set_componenttype("tavin::cmp::msg::Gate_component");
    component->set_id(1);
}

TEST(ValidatePipeline, RulesPerSystemKind) {
    const struct {
        const char* name;
        System_kind kind;
        // A builder rather than a ready message, so each case gets its own pipeline and no change
        // leaks into the next one.
        std::function<pb::Pipeline()> make;
        bool valid;
    } cases[] = {
        {"v2 without version", System_kind::System_v2, [] { return pb::Pipeline(); }, false},
        {"v2 version 3 only", System_kind::System_v2, [] { return *make_pipeline(System_kind::System_v2); }, true},
        {"v2 version 2", System_kind::System_v2, [] { return *make_pipeline(System_kind::System_v1); }, false},
        {"v2 named for v1", System_kind::System_v2, [] { return v2_with_settings("System V1 Pipeline"); }, false},
        {"v2 with components", System_kind::System_v2,
         [] {
             auto p = v2_with_settings();
             add_component(*p.mutable_recordingsettings());
             p.mutable_recordingsettings()->add_pipelineoutputpipes()->set_id(2);
             return p;
         },
         true},
        {"v2 name suffix", System_kind::System_v2,
         [] {
             auto p = v2_with_settings();
             // Setting the suffix to "" still makes the field present, and presence alone is
             // enough for System_v2 to refuse it.
             p.mutable_recordingsettings()->set_namesuffix("");
             return p;
         },
         false},
        {"v2 total size", System_kind::System_v2,
         [] {
             auto p = v2_with_settings();
             // Zero is refused just as 1 is for the single file size below: the rule looks at
             // whether the limit is set, not at its value.
             p.mutable_recordingsettings()->set_maximumpipelinetotalsize(0);
             return p;
         },
         false},
        {"v2 single file size", System_kind::System_v2,
         [] {
             auto p = v2_with_settings();
             p.mutable_recordingsettings()->set_maximumpipelinesinglefilesize(1);
             return p;
         },
         false},
        {"v2 grabbers", System_kind::System_v2,
         [] {
             auto p = v2_with_settings();
             add_grabber(p);
             return p;
         },
         false},
        {"v1 version 3 with grabbers and components", System_kind::System_v1,
         [] {
             auto p = v2_with_settings();
             add_grabber(p);
             add_component(*p.mutable_recordingsettings());
             return p;
         },
         true},
        {"v1 output pipe", System_kind::System_v1,
         [] {
             auto p = v2_with_settings();
             // The same output pipe is accepted for System_v2 above; for System_v1 a pipe in
             // either direction is refused.
             p.mutable_recordingsettings()->add_pipelineoutputpipes()->set_id(2);
             return p;
         },
         false},
        {"v1 input pipe", System_kind::System_v1,
         [] {
             auto p = v2_with_settings();
             p.mutable_recordingsettings()->add_pipelineinputpipes()->set_id(2);
             return p;
         },
         false},
        {"unknown with anything complete", System_kind::Unknown,
         [] {
             auto p = v2_with_settings("x");
             add_grabber(p);
             // Neither the name "x" nor the mix of grabber and input pipe matters for Unknown,
             // which only asks that required fields are filled.
             p.mutable_recordingsettings()->add_pipelineinputpipes()->set_id(2);
             return p;
         },
         true},
        {"unknown missing required name", System_kind::Unknown,
         [] {
             pb::Pipeline p;
             // The call alone creates the settings submessage. Once present, it must have its
             // required name, so even Unknown refuses this pipeline.
             p.mutable_recordingsettings();
             return p;
         },
         false},
        {"v1 missing required field deep down", System_kind::System_v1,
         [] {
             auto p = v2_with_settings();
             p.mutable_recordingsettings()->add_pipelinecomponents()->set_id(1);  // no ComponentType
             return p;
         },
         false},
        {"other kind value", static_cast<System_kind>(7), [] { return pb::Pipeline(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case passes an empty pipeline with kind 7, which has to be accepted, whereas
        // the same empty pipeline is refused for System_v2.
        const pb::Pipeline pipeline = c.make();
        if (c.valid)
            EXPECT_NO_THROW(validate_pipeline(pipeline, c.kind));
        else
            EXPECT_THROW(validate_pipeline(pipeline, c.kind), Invalid_pipeline);
    }
}

TEST(ValidatePipeline, ExceptionText) {
    try {
        validate_pipeline(pb::Pipeline(), System_kind::System_v2);
        // Reached only if nothing was thrown. The handler takes the base class tavin::Exception,
        // so the test also relies on Invalid_pipeline deriving from it.
        FAIL();
    } catch (const tavin::Exception& e) {
        EXPECT_STREQ(e.what(), "tavin::msg::controlmessages::v1: Invalid tavin::pb::controlmessages::v1::Pipeline.");
    }
}

// The version follows from the kind, and the settings name then follows from the version: 3 gives
// "System V2 Pipeline", while 2 and -1 both give "System V1 Pipeline". The kind value 9 is treated
// like Unknown.
TEST(MakePipeline, HoldsOnlyTheVersionOfTheKind) {
    const struct {
        System_kind kind;
        int version;
        const char* settings_name;
    } cases[] = {
        {System_kind::Unknown, -1, "System V1 Pipeline"},
        {System_kind::System_v1, 2, "System V1 Pipeline"},
        {System_kind::System_v2, 3, "System V2 Pipeline"},
        {static_cast<System_kind>(9), -1, "System V1 Pipeline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto pipeline = make_pipeline(c.kind);
        // Presence is checked apart from the value, since -1 has to be stored explicitly and not
        // merely be left unset.
        ASSERT_TRUE(pipeline->has_version());
        EXPECT_EQ(pipeline->version(), c.version);
        EXPECT_EQ(pipeline->grabbers_size(), 0);
        EXPECT_FALSE(pipeline->has_recordingsettings());
        auto& settings = mutable_recording_settings(*pipeline);
        EXPECT_EQ(settings.name(), c.settings_name);
        // The returned reference must be the submessage inside the pipeline, so that edits made
        // through it end up in the message.
        EXPECT_EQ(&settings, &pipeline->recordingsettings());
    }
    // With no version at all the name falls back to the V1 one, as it does for -1.
    pb::Pipeline without_version;
    EXPECT_EQ(mutable_recording_settings(without_version).name(), "System V1 Pipeline");
}

TEST(MutableRecordingSettings, EmptiesTheGraphAndKeepsTheRest) {
    // Version 3 would suggest "System V2 Pipeline", so the custom name shows that an existing name
    // is not overwritten.
    auto pipeline = v2_with_settings("Custom");
    auto& settings = *pipeline.mutable_recordingsettings();
    settings.set_namesuffix("suffix");
    settings.set_maximumpipelinetotalsize(10);
    settings.add_pipelineinputpipes()->set_id(1);
    add_component(settings);
    settings.add_pipelineoutputpipes()->set_id(3);
    settings.add_pipelinecomponentconnections()->set_fromid(1);
    // Grabbers belong to the pipeline, not to its settings, and must survive the reset.
    add_grabber(pipeline);

    auto& reset = mutable_recording_settings(pipeline);
    // The settings are emptied in place, not replaced, so references taken before the call stay
    // usable.
    EXPECT_EQ(&reset, &settings);
    EXPECT_EQ(reset.name(), "Custom");
    EXPECT_EQ(reset.namesuffix(), "suffix");
    EXPECT_EQ(reset.maximumpipelinetotalsize(), 10u);
    EXPECT_EQ(reset.pipelineinputpipes_size(), 0);
    EXPECT_EQ(reset.pipelinecomponents_size(), 0);
    EXPECT_EQ(reset.pipelineoutputpipes_size(), 0);
    EXPECT_EQ(reset.pipelinecomponentconnections_size(), 0);
    EXPECT_EQ(pipeline.grabbers_size(), 1);
}

} // namespace
