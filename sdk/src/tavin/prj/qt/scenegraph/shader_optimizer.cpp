/*
 * Passes shader text through: optimize copies source to output and succeeds, and
 * default_optimizers returns a factory making a new instance per call.
 */
#include "tavin/prj/qt/scenegraph/shader_optimizer.h"

namespace tavin::prj::qt::scenegraph {

bool Shader_optimizer::optimize(const std::string& source, std::string& output)
{
    output = source;
    return true;
}

Optimizer_factory default_optimizers()
{
    return [](int target, int stage) { return std::make_unique<Shader_optimizer>(target, stage); };
}

} // namespace tavin::prj::qt::scenegraph
