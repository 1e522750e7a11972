/*
 * Compiles a NetworkPlan into an ordered list of oneDNN primitives and custom steps that share one
 * CPU engine and stream. compile allocates the plan's blocks and lays every planned value over its
 * block at that value's channel offset. It then builds each step through addStep, reorders each
 * convolution's weights once, and binds a single scratchpad sized for the most demanding
 * primitive. run copies the input into the input value's memory, executes the steps in plan order
 * and checks the stop token between them. It returns a pointer into the output value's block.
 * buildNetwork tries the requested kernel choice first and then its full-precision form.
 */
#include "engine/upscale/DnnlNetwork.h"

#include <omp.h>
#include <oneapi/dnnl/dnnl.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tl {
namespace {

using dnnl::memory;
using Tag = memory::format_tag;
using Kind = PlannedStep::Kind;

constexpr auto f32 = memory::data_type::f32;
constexpr auto bf16 = memory::data_type::bf16;

struct FreeDeleter {
    void operator()(void* data) const { std::free(data); }
};
using Block = std::unique_ptr<std::byte, FreeDeleter>;

// aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded up to
// 64 bytes, e.g. 100 becomes 128; an allocation failure yields an empty Block, which callers test.
Block alignedBlock(std::size_t bytes)
{
    return Block(static_cast<std::byte*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)));
}

// Batch is fixed at 1 and the dims stay in N, C, H, W order for every layout; the memory tag alone
// says how they sit in memory.
memory::dims dimsOf(TensorShape shape)
{
    return { 1, shape.channels, shape.height, shape.width };
}

memory::desc descOf(const PlannedValue& value, const ActivationFormat& format)
{
    auto tag = Tag::nchw;
    if (value.layout == TensorLayout::channelsLast) tag = Tag::nhwc;
    // Any blockChannels other than 8 is read as 16-channel blocks, the same rule layoutName uses.
    if (value.layout == TensorLayout::blocked) tag = format.blockChannels == 8 ? Tag::nChw8c : Tag::nChw16c;
    return { dimsOf(value.shape), value.halfPrecision ? bf16 : f32, tag };
}

// DepthToSpace in DCR order: output channel c at (y*b + i, x*b + j) is input channel (i*b + j)*C + c at (y, x).
void depthToSpace(const float* source, TensorShape from, float* target, int block)
{
    // Each output channel draws on block² input channels: 12 channels with block 2 give 3 output
    // channels of twice the height and width.
    const int channels = from.channels / (block * block);
    const int width = from.width * block, height = from.height * block;
    const auto plane = static_cast<std::size_t>(from.height) * static_cast<std::size_t>(from.width);
    // One task per output row, i.e. per (channel, y) pair of the planar output; rows write
    // disjoint memory, so tasks need no coordination.
    cv::parallel_for_(cv::Range(0, channels * height), [&](const cv::Range& rows) {
        for (int row = rows.start; row < rows.end; ++row) {
            const int channel = row / height, y = row % height;
            float* out = target + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int j = 0; j < block; ++j) {
                // For block 2, 3 output channels and output row y = 5: i = 5 % 2 = 1, so j = 0
                // reads input channel (1*2+0)*3 + c = 6 + c from input row 5 / 2 = 2.
                const int sourceChannel = ((y % block) * block + j) * channels + channel;
                const float* in = source + static_cast<std::size_t>(sourceChannel) * plane
                    + static_cast<std::size_t>(y / block) * static_cast<std::size_t>(from.width);
                // Each input pixel lands in every block-th output column, starting at column j.
                for (int x = 0; x < from.width; ++x)
                    out[x * block + j] = in[x];
            }
        }
    });
}

// Reordering one kernel's weights is a few microseconds of work; spread over all threads, the
// start of the parallel region costs far more on a busy machine. Only the reorders may run
// this way: a primitive keeps the thread count it was created with for every later pass.
class SingleThreaded {
public:
    // Saves the OpenMP thread count and drops it to one for the guard's lifetime. The destructor
    // restores it, and copying is deleted so the restore happens once.
    SingleThreaded()
        : previous_(omp_get_max_threads())
    {
        omp_set_num_threads(1);
    }
    ~SingleThreaded() { omp_set_num_threads(previous_); }
    SingleThreaded(const SingleThreaded&) = delete;
    SingleThreaded& operator=(const SingleThreaded&) = delete;

private:
    int previous_;
};

} // namespace

// Everything one compiled network owns: the engine and stream, the raw blocks and the memory
// objects over them, the reordered constants and the step list that run walks.
struct DnnlNetwork::Compiled {
    dnnl::engine engine { dnnl::engine::kind::cpu, 0 };
    // Declared after engine, so member order guarantees the engine is built before the stream that
    // uses it.
    dnnl::stream stream { engine };
    // values wrap pointers into these blocks without owning them; blocks is declared before
    // values, so it is destroyed after them.
    std::vector<Block> blocks;
    // Indexed like plan.values; several entries can point into one block at different offsets.
    std::vector<memory> values;
    std::vector<memory> weights; // kept alive for the primitives' arguments
    // A primitive with its arguments, or work of our own (custom) between primitives.
    struct Step {
        std::optional<dnnl::primitive> primitive;
        std::unordered_map<int, memory> arguments;
        std::function<void()> custom;
    };
    std::vector<Step> steps;
    // One scratch area for every primitive, as they run one after another; primitives left to
    // find their own would share a per-thread one that breaks when passes come from several threads.
    Block scratch;
    TensorShape inputShape, outputShape;
    // Point into the blocks behind the plan's input and output values, which the planner keeps
    // planar f32.
    float* inputData = nullptr;
    const float* outputData = nullptr;

    void addPrimitive(dnnl::primitive primitive, std::unordered_map<int, memory> arguments)
    {
        steps.push_back({ std::move(primitive), std::move(arguments), {} });
    }

    // User scratchpad mode makes the primitive expect a DNNL_ARG_SCRATCHPAD argument, which
    // shareScratch supplies; every primitive added to steps is built with it.
    static dnnl::primitive_attr ownScratch(dnnl::primitive_attr attributes = {})
    {
        attributes.set_scratchpad_mode(dnnl::scratchpad_mode::user);
        return attributes;
    }

    // Sizes one block to the largest scratchpad any primitive asks for and hands it to each
    // primitive that needs one. It returns false only when that allocation fails; when no
    // primitive needs scratch, no block is taken.
    bool shareScratch()
    {
        std::size_t bytes = 0;
        for (const auto& step : steps) {
            if (step.primitive) bytes = std::max(bytes, scratchDesc(*step.primitive).get_size());
        }
        if (bytes == 0) return true;
        scratch = alignedBlock(bytes);
        if (!scratch) return false;
        for (auto& step : steps) {
            if (!step.primitive) continue;
            const auto desc = scratchDesc(*step.primitive);
            if (desc.get_size() > 0) step.arguments[DNNL_ARG_SCRATCHPAD] = memory(desc, engine, scratch.get());
        }
        return true;
    }

    // The C API is used to reach the primitive's descriptor from the primitive alone; a missing
    // scratchpad descriptor becomes an empty desc of size 0.
    static memory::desc scratchDesc(const dnnl::primitive& primitive)
    {
        const_dnnl_primitive_desc_t description = nullptr;
        dnnl::error::wrap_c_api(dnnl_primitive_get_primitive_desc(primitive.get(), &description), "primitive desc");
        const dnnl_memory_desc_t* scratchpad = dnnl_primitive_desc_query_md(description, dnnl_query_scratchpad_md, 0);
        return scratchpad ? memory::desc(*scratchpad) : memory::desc();
    }

    // Builds the folded chain in plan order. index counts every post-operation, relu and scale
    // included, because a binary post-op's argument is keyed by its position in the chain. With
    // relu then add, the add's operand goes under DNNL_ARG_ATTR_MULTIPLE_POST_OP(1) |
    // DNNL_ARG_SRC_1.
    dnnl::primitive_attr postOperations(const PlannedStep& step, std::unordered_map<int, memory>& arguments) const
    {
        dnnl::post_ops operations;
        int index = 0;
        for (const auto& operation : step.postOperations) {
            switch (operation.kind) {
            case PostOperation::Kind::relu:
                operations.append_eltwise(1.f, dnnl::algorithm::eltwise_relu, 0.f, 0.f);
                break;
            case PostOperation::Kind::scale:
                // eltwise_linear computes alpha * x + beta, here factor * x; the leading 1 leaves
                // the post-op's result unscaled.
                operations.append_eltwise(1.f, dnnl::algorithm::eltwise_linear, operation.factor, 0.f);
                break;
            case PostOperation::Kind::add: {
                // The operand is read in whatever layout and precision the plan gave its value.
                const auto& operand = values[static_cast<std::size_t>(operation.operand)];
                operations.append_binary(dnnl::algorithm::binary_add, operand.get_desc());
                arguments[DNNL_ARG_ATTR_MULTIPLE_POST_OP(index) | DNNL_ARG_SRC_1] = operand;
                break;
            }
            }
            ++index;
        }
        auto attributes = ownScratch();
        attributes.set_post_ops(operations);
        return attributes;
    }

    // A constant's values in a oneDNN-owned copy of the given dims and layout.
    memory constantMemory(const OnnxTensor& tensor, const memory::dims& dims, Tag tag)
    {
        // Copies tensor.values.size() floats, so the tensor must hold no more values than the
        // product of dims.
        memory stored({ dims, f32, tag }, engine);
        std::memcpy(stored.get_data_handle(), tensor.values.data(), tensor.values.size() * sizeof(float));
        return stored;
    }

    // The weights are described with Tag::any so the primitive picks its preferred weight layout.
    // A one-time reorder then moves the plain OIHW copy into that layout. The weight type follows
    // the source's, so bf16 activations get bf16 weights and the reorder converts them.
    void addConvolution(const OnnxGraph& graph, const PlannedStep& step)
    {
        const auto& source = values[static_cast<std::size_t>(step.inputs.front())];
        const auto& target = values[static_cast<std::size_t>(step.output)];
        const auto& kernel = graph.constants.at(step.weights);
        const memory::dims kernelDims(kernel.dims.begin(), kernel.dims.end());
        std::unordered_map<int, memory> arguments { { DNNL_ARG_SRC, source }, { DNNL_ARG_DST, target } };
        const auto attributes = postOperations(step, arguments);
        const memory::desc anyWeights(kernelDims, source.get_desc().data_type(), Tag::any);
        // Only unit strides are built, matching the planner, which rejects any other stride or
        // dilation; padding may differ on each side.
        const memory::dims strides { 1, 1 }, padBefore { step.padTop, step.padLeft },
            padAfter { step.padBottom, step.padRight };
        const auto inference = dnnl::prop_kind::forward_inference;
        const auto direct = dnnl::algorithm::convolution_direct;
        std::optional<dnnl::convolution_forward::desc> description;
        if (step.bias.empty()) {
            description.emplace(
                inference, direct, source.get_desc(), anyWeights, target.get_desc(), strides, padBefore, padAfter);
        } else {
            // One f32 bias per output channel (kernelDims[0]); storing it in weights keeps its
            // memory alive as long as the primitive.
            const memory bias = constantMemory(graph.constants.at(step.bias), { kernelDims[0] }, Tag::x);
            weights.push_back(bias);
            arguments[DNNL_ARG_BIAS] = bias;
            description.emplace(inference, direct, source.get_desc(), anyWeights, bias.get_desc(), target.get_desc(),
                strides, padBefore, padAfter);
        }
        // The attributes go into the primitive descriptor, so the chosen kernel applies the folded
        // post-operations itself.
        const dnnl::convolution_forward::primitive_desc primitive(*description, attributes, engine);
        memory plain = constantMemory(kernel, kernelDims, Tag::oihw);
        memory reordered(primitive.weights_desc(), engine);
        {
            const SingleThreaded reordering;
            dnnl::reorder(plain, reordered).execute(stream, plain, reordered);
            // Waiting here finishes the reorder before plain goes out of scope and before the
            // guard restores the thread count.
            stream.wait();
        }
        weights.push_back(reordered);
        arguments[DNNL_ARG_WEIGHTS] = reordered;
        addPrimitive(dnnl::convolution_forward(primitive), std::move(arguments));
    }

    // Turns one planned step into a primitive or a custom step. Every argument is a value's
    // memory, so steps read and write the plan's blocks directly, and steps are appended in plan
    // order.
    void addStep(const OnnxGraph& graph, const PlannedStep& step, const NetworkPlan& plan)
    {
        const auto input = [&](std::size_t index) { return values[static_cast<std::size_t>(step.inputs[index])]; };
        const auto& target = values[static_cast<std::size_t>(step.output)];
        const auto inference = dnnl::prop_kind::forward_inference;
        switch (step.kind) {
        case Kind::convolution:
            addConvolution(graph, step);
            return;
        case Kind::relu:
        case Kind::scale: {
            const bool relu = step.kind == Kind::relu;
            const dnnl::eltwise_forward::desc description(inference,
                relu ? dnnl::algorithm::eltwise_relu : dnnl::algorithm::eltwise_linear, input(0).get_desc(),
                relu ? 0.f : step.factor, 0.f);
            addPrimitive(dnnl::eltwise_forward({ description, ownScratch(), engine }),
                { { DNNL_ARG_SRC, input(0) }, { DNNL_ARG_DST, target } });
            return;
        }
        case Kind::add: {
            std::unordered_map<int, memory> arguments { { DNNL_ARG_SRC_0, input(0) }, { DNNL_ARG_SRC_1, input(1) },
                { DNNL_ARG_DST, target } };
            // Folded consumers of the addition become post-operations of the binary primitive, as
            // they do for convolutions.
            const auto attributes = postOperations(step, arguments);
            const dnnl::binary::desc description(
                dnnl::algorithm::binary_add, input(0).get_desc(), input(1).get_desc(), target.get_desc());
            addPrimitive(dnnl::binary({ description, attributes, engine }), std::move(arguments));
            return;
        }
        case Kind::concat: {
            // An in-place concatenation's parts were already written at their channel offsets
            // inside its block, so it adds no step.
            if (step.inPlace) return;
            std::vector<memory::desc> parts;
            std::unordered_map<int, memory> arguments { { DNNL_ARG_DST, target } };
            for (std::size_t index = 0; index < step.inputs.size(); ++index) {
                parts.push_back(input(index).get_desc());
                arguments[DNNL_ARG_MULTIPLE_SRC + static_cast<int>(index)] = input(index);
            }
            // Concatenates along dimension 1, the channels.
            addPrimitive(dnnl::concat({ target.get_desc(), 1, parts, engine, ownScratch() }), std::move(arguments));
            return;
        }
        case Kind::reorder:
            // Converts layout, precision or both between two values holding the same tensor.
            addPrimitive(dnnl::reorder(dnnl::reorder::primitive_desc(input(0), target, ownScratch())),
                { { DNNL_ARG_FROM, input(0) }, { DNNL_ARG_TO, target } });
            return;
        case Kind::resizeNearest: {
            const dnnl::resampling_forward::desc description(
                inference, dnnl::algorithm::resampling_nearest, input(0).get_desc(), target.get_desc());
            addPrimitive(dnnl::resampling_forward({ description, ownScratch(), engine }),
                { { DNNL_ARG_SRC, input(0) }, { DNNL_ARG_DST, target } });
            return;
        }
        // Done in our own code on planar f32 memory, which the planner gives both this step's
        // input and its output.
        case Kind::depthToSpace: {
            const auto from = plan.values[static_cast<std::size_t>(step.inputs.front())].shape;
            const auto* source = static_cast<const float*>(input(0).get_data_handle());
            auto* destination = static_cast<float*>(target.get_data_handle());
            const int factor = static_cast<int>(step.factor);
            // Captures the raw pointers and shape by value, so the step needs nothing from the
            // plan once compiled.
            steps.push_back({ std::nullopt, {}, [=, this] {
                                 stream.wait(); // the primitives before have written the source
                                 depthToSpace(source, from, destination, factor);
                             } });
            return;
        }
        }
    }
};

DnnlNetwork::DnnlNetwork(std::unique_ptr<Compiled> compiled)
    : compiled_(std::move(compiled))
{
}

DnnlNetwork::~DnnlNetwork() = default;

std::unique_ptr<DnnlNetwork> DnnlNetwork::compile(const OnnxGraph& graph, const NetworkPlan& plan)
{
    try {
        auto compiled = std::make_unique<Compiled>();
        // Untouched pages cost nothing, so the blocks are taken now and filled on the first pass.
        for (const auto bytes : plan.blockBytes) {
            compiled->blocks.push_back(alignedBlock(bytes));
            if (!compiled->blocks.back()) return nullptr;
        }
        for (const auto& value : plan.values) {
            const auto& slot = plan.slots[static_cast<std::size_t>(value.slot)];
            const std::size_t element = value.halfPrecision ? 2 : sizeof(float);
            // A value starts channelOffset full channel planes into its block. For offset 16 at
            // 32x32 in f32 that is 16*1024*4 = 65536 bytes. In a blocked layout this lands on a
            // block boundary only because the planner places parts on whole blocks.
            std::byte* start = compiled->blocks[static_cast<std::size_t>(slot.block)].get()
                + static_cast<std::size_t>(value.channelOffset) * static_cast<std::size_t>(value.shape.height)
                    * static_cast<std::size_t>(value.shape.width) * element;
            // The memory wraps the pointer; no data is copied.
            compiled->values.emplace_back(descOf(value, plan.format), compiled->engine, start);
        }
        // Steps are built in plan order, the order run executes them.
        for (const auto& step : plan.steps)
            compiled->addStep(graph, step, plan);
        // Done after all steps exist, so the largest scratchpad is known.
        if (!compiled->shareScratch()) return nullptr;
        const auto& input = plan.values[static_cast<std::size_t>(plan.input)];
        const auto& output = plan.values[static_cast<std::size_t>(plan.output)];
        compiled->inputShape = input.shape;
        compiled->outputShape = output.shape;
        compiled->inputData
            = static_cast<float*>(compiled->values[static_cast<std::size_t>(plan.input)].get_data_handle());
        compiled->outputData
            = static_cast<const float*>(compiled->values[static_cast<std::size_t>(plan.output)].get_data_handle());
        return std::unique_ptr<DnnlNetwork>(new DnnlNetwork(std::move(compiled)));
    } catch (const dnnl::error&) {
        return nullptr;
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

TensorShape DnnlNetwork::outputShape() const
{
    return compiled_->outputShape;
}

const float* DnnlNetwork::run(const float* input, const std::stop_token& stop)
{
    try {
        // The input value is planar f32, so a flat float copy fills it.
        std::memcpy(compiled_->inputData, input, compiled_->inputShape.elements() * sizeof(float));
        for (const auto& step : compiled_->steps) {
            // Checked before each step. Waiting first ensures no queued primitive is still writing
            // the blocks when the pass is abandoned.
            if (stop.stop_requested()) {
                compiled_->stream.wait();
                return nullptr;
            }
            if (step.primitive) {
                // Only primitive execution is timed; custom steps fall outside primitiveTime.
                const auto start = std::chrono::steady_clock::now();
                step.primitive->execute(compiled_->stream, step.arguments);
                primitiveTime_ += std::chrono::steady_clock::now() - start;
            } else {
                step.custom();
            }
        }
        // The last primitives may still be running, so the stream is drained before the output is
        // read. The returned pointer is overwritten by the next pass.
        compiled_->stream.wait();
        return compiled_->outputData;
    } catch (const dnnl::error&) {
        return nullptr;
    }
}

std::optional<BuiltNetwork> buildNetwork(const OnnxGraph& graph, TensorShape input, const KernelChoice& kernels)
{
    // When kernels is already full precision, inFullPrecision returns it unchanged and the same
    // choice is tried twice. A plan that fails ends the search at once, while a compile failure
    // moves on to full precision.
    for (const auto& choice : { kernels, kernels.inFullPrecision() }) {
        const auto plan = planNetwork(graph, input, choice.format);
        if (!plan) return std::nullopt;
        if (auto network = DnnlNetwork::compile(graph, *plan))
            return BuiltNetwork { std::move(network), choice, convolutionFlops(graph, *plan) };
    }
    return std::nullopt;
}

} // namespace tl
