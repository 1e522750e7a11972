#pragma once

#include "engine/upscale/KernelChoice.h"
#include "engine/upscale/NetworkPlan.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace tl {

// A planned network compiled into oneDNN primitives for the CPU: convolutions in the plan's layout
// and precision with their folded element-wise operations, weights reordered once at compile time. Compiling runs
// nothing, so it costs well under a second even for a large model.
//
// One instance runs one pass at a time; its intermediate results live in memory it owns.
class DnnlNetwork {
public:
    // Nothing when the plan asks for something oneDNN cannot build on this machine.
    static std::unique_ptr<DnnlNetwork> compile(const OnnxGraph& graph, const NetworkPlan& plan);
    ~DnnlNetwork();

    TensorShape outputShape() const;

    // Runs one pass over a planar float input of the plan's input shape and returns the planar output,
    // valid until the next pass; nothing when oneDNN reports a failure or `stop` was triggered. The stop
    // is looked at between layers, so a pass of several seconds ends within one layer's time.
    const float* run(const float* input, const std::stop_token& stop = {});

    // The time spent inside oneDNN's primitives over every pass so far; the rest of a pass is work of
    // our own between them.
    std::chrono::nanoseconds primitiveTime() const { return primitiveTime_; }

private:
    struct Compiled;
    explicit DnnlNetwork(std::unique_ptr<Compiled> compiled);
    std::unique_ptr<Compiled> compiled_;
    std::chrono::nanoseconds primitiveTime_ {};
};

// A network planned and compiled for an input of `input` shape with `kernels`, or in full precision
// where a half-precision one cannot be made; nothing when neither can.
struct BuiltNetwork {
    std::unique_ptr<DnnlNetwork> network;
    KernelChoice kernels;
    double flopsPerPass = 0; // of its convolutions
};
std::optional<BuiltNetwork> buildNetwork(const OnnxGraph& graph, TensorShape input, const KernelChoice& kernels);

} // namespace tl
