#pragma once
// tavin::prj::qt::scenegraph::Shader_optimizer: optimises one generated
// GLSL text for desktop OpenGL or OpenGL ES. No GLSL optimiser is packaged
// here, so this one passes the text through unchanged; the program texts
// are written to compile as they are. Tests put a failing one in its place
// through an Optimizer_factory.

#include <functional>
#include <memory>
#include <string>

namespace tavin::prj::qt::scenegraph {

class Shader_optimizer {
public:
    // target 1 selects OpenGL ES 3.0, anything else desktop OpenGL; stage 0
    // is the vertex stage, anything else the fragment stage.
    Shader_optimizer(int target, int stage) : target_(target), stage_(stage) {}
    virtual ~Shader_optimizer() = default;
    Shader_optimizer(const Shader_optimizer&) = delete;
    Shader_optimizer& operator=(const Shader_optimizer&) = delete;

    // On success writes the optimised text to `output` and returns true;
    // otherwise leaves `output` as it was and returns false.
    virtual bool optimize(const std::string& source, std::string& output);

    int target() const noexcept { return target_; }
    int stage() const noexcept { return stage_; }

private:
    int target_;
    int stage_;
};

// Makes the optimiser of one (target, stage) for one assembly.
using Optimizer_factory = std::function<std::unique_ptr<Shader_optimizer>(int target, int stage)>;

// The pass-through optimisers.
Optimizer_factory default_optimizers();

} // namespace tavin::prj::qt::scenegraph
