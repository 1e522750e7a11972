/*
 * Turns an ONNX graph into a NetworkPlan: a flat list of steps over numbered values, each with a
 * layout, a precision and a place in shared memory blocks. plan works in order. It infers shapes
 * node by node, rejecting any unsupported op or attribute, then counts each value's readers. It
 * folds relu, scale and add consumers into the convolution or addition before them, with reorders
 * inserted wherever a step needs another form. Concatenation parts go in place where possible, and
 * finally memory blocks are shared among values whose lifetimes do not overlap. bytesOf sizes a
 * value, and convolutionFlops counts a plan's convolution work.
 */
#include "engine/upscale/NetworkPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tl {
namespace {

using Kind = PlannedStep::Kind;

// One node of the graph as a step, before fusion and placement; inputs are value names.
struct NodeStep {
    PlannedStep step;
    std::vector<std::string> inputs;
    std::string output;
    // The output's shape as inferred from the node's inputs.
    TensorShape shape;
};

bool fitsInt(std::int64_t value)
{
    // Zero and negative values fail too, so empty kernels or output sizes are rejected.
    return value > 0 && value <= std::numeric_limits<int>::max();
}

class Planner {
public:
    Planner(const OnnxGraph& graph, ActivationFormat format)
        : graph_(graph)
    {
        plan_.format = format;
    }

    // Shapes come from nodes already visited, so the nodes must be in topological order; a node
    // reading a value made later fails because its shape is unknown. A graph needs exactly one
    // input and one output.
    std::optional<NetworkPlan> plan(TensorShape input)
    {
        if (graph_.inputs.size() != 1 || graph_.outputs.size() != 1) return std::nullopt;
        shapes_[graph_.inputs.front()] = input;
        for (const auto& node : graph_.nodes) {
            auto step = nodeStep(node);
            if (!step) return std::nullopt;
            shapes_[step->output] = step->shape;
            nodeSteps_.push_back(std::move(*step));
        }
        if (!shapes_.contains(graph_.outputs.front())) return std::nullopt;
        countConsumers();
        if (!fuse()) return std::nullopt;
        placeConcatenations();
        assignBlocks();
        return std::move(plan_);
    }

private:
    const OnnxTensor* constant(const std::string& name) const
    {
        const auto found = graph_.constants.find(name);
        return found == graph_.constants.end() ? nullptr : &found->second;
    }

    std::optional<TensorShape> shapeOf(const std::string& name) const
    {
        const auto found = shapes_.find(name);
        if (found == shapes_.end()) return std::nullopt;
        return found->second;
    }

    std::optional<NodeStep> nodeStep(const OnnxNode& node) const
    {
        // Any op not listed, or any node with several outputs or no input, rejects the whole
        // graph.
        if (node.outputs.size() != 1 || node.inputs.empty()) return std::nullopt;
        NodeStep result;
        result.output = node.outputs.front();
        if (node.op == "Conv") return convolution(node, std::move(result));
        if (node.op == "Relu") {
            result.step.kind = Kind::relu;
            return elementwise(node, std::move(result), 1);
        }
        if (node.op == "Add") {
            result.step.kind = Kind::add;
            return elementwise(node, std::move(result), 2);
        }
        if (node.op == "Mul") return scale(node, std::move(result));
        if (node.op == "Concat") return concat(node, std::move(result));
        if (node.op == "DepthToSpace") return depthToSpace(node, std::move(result));
        if (node.op == "Resize") return resize(node, std::move(result));
        return std::nullopt;
    }

    std::optional<NodeStep> convolution(const OnnxNode& node, NodeStep result) const
    {
        const auto input = shapeOf(node.inputs[0]);
        const auto* weights = node.inputs.size() > 1 ? constant(node.inputs[1]) : nullptr;
        if (!input || !weights || weights->dims.size() != 4 || node.inputs.size() > 3) return std::nullopt;
        const auto& dims = weights->dims;
        if (dims[1] != input->channels || !fitsInt(dims[0]) || !fitsInt(dims[2]) || !fitsInt(dims[3])) {
            return std::nullopt;
        }
        if (node.inputs.size() == 3) {
            const auto* bias = constant(node.inputs[2]);
            if (!bias || bias->values.size() != static_cast<std::size_t>(dims[0])) return std::nullopt;
            result.step.bias = node.inputs[2];
        }
        const auto ones = [](const std::vector<std::int64_t>& values) {
            return std::all_of(values.begin(), values.end(), [](std::int64_t value) { return value == 1; });
        };
        // Empty strides or dilations lists pass, since all_of over an empty range is true;
        // auto_pad must be absent or NOTSET so only explicit pads are used.
        if (node.integer("group", 1) != 1 || !ones(node.integers("strides")) || !ones(node.integers("dilations"))
            || node.text("auto_pad", "NOTSET") != "NOTSET") {
            return std::nullopt;
        }
        auto pads = node.integers("pads");
        // ONNX gives pads as both beginnings then both ends, hence top, left, bottom, right; each
        // must lie in 0..64.
        if (pads.empty()) pads.assign(4, 0);
        if (pads.size() != 4
            || std::any_of(pads.begin(), pads.end(), [](std::int64_t pad) { return pad < 0 || pad > 64; })) {
            return std::nullopt;
        }
        auto& step = result.step;
        step.kind = Kind::convolution;
        step.weights = node.inputs[1];
        step.padTop = static_cast<int>(pads[0]);
        step.padLeft = static_cast<int>(pads[1]);
        step.padBottom = static_cast<int>(pads[2]);
        step.padRight = static_cast<int>(pads[3]);
        // A 32-pixel height with pads 1 and 1 and a 3-high kernel gives 32 + 2 - 3 + 1 = 32. A
        // kernel taller than the padded input gives a value of 0 or less, which fitsInt rejects.
        const std::int64_t height = input->height + step.padTop + step.padBottom - dims[2] + 1;
        const std::int64_t width = input->width + step.padLeft + step.padRight - dims[3] + 1;
        if (!fitsInt(height) || !fitsInt(width)) return std::nullopt;
        result.inputs = { node.inputs[0] };
        result.shape = { static_cast<int>(dims[0]), static_cast<int>(height), static_cast<int>(width) };
        return result;
    }

    // Every input must have exactly the first input's shape, so nothing is broadcast. Constants
    // have no entry in shapes_, so an addition with a constant operand is rejected.
    std::optional<NodeStep> elementwise(const OnnxNode& node, NodeStep result, std::size_t arity) const
    {
        if (node.inputs.size() != arity) return std::nullopt;
        const auto first = shapeOf(node.inputs[0]);
        if (!first) return std::nullopt;
        for (const auto& name : node.inputs) {
            if (shapeOf(name) != first) return std::nullopt;
        }
        result.inputs = node.inputs;
        result.shape = *first;
        return result;
    }

    // Exactly one input must be a single-value constant, on either side. With two constants, the
    // operand has no shape; with none, there is no factor; both cases are rejected.
    std::optional<NodeStep> scale(const OnnxNode& node, NodeStep result) const
    {
        if (node.inputs.size() != 2) return std::nullopt;
        const bool constantFirst = constant(node.inputs[0]) != nullptr;
        const auto* factor = constant(node.inputs[constantFirst ? 0 : 1]);
        const auto& operand = node.inputs[constantFirst ? 1 : 0];
        const auto shape = shapeOf(operand);
        if (!factor || factor->values.size() != 1 || !shape) return std::nullopt;
        result.step.kind = Kind::scale;
        result.step.factor = factor->values.front();
        result.inputs = { operand };
        result.shape = *shape;
        return result;
    }

    std::optional<NodeStep> concat(const OnnxNode& node, NodeStep result) const
    {
        const auto axis = node.integer("axis", 1);
        // Only the channel axis is accepted, as 1 or its rank-4 negative form -3.
        if (axis != 1 && axis != -3) return std::nullopt;
        TensorShape total;
        for (const auto& name : node.inputs) {
            const auto shape = shapeOf(name);
            if (!shape) return std::nullopt;
            if (total.channels != 0 && (shape->height != total.height || shape->width != total.width)) {
                return std::nullopt;
            }
            // total.channels is 0 only before the first part, which sets height and width; 64 and
            // 32 channels at 48x48 give 96x48x48.
            total = { total.channels + shape->channels, shape->height, shape->width };
        }
        result.step.kind = Kind::concat;
        result.inputs = node.inputs;
        result.shape = total;
        return result;
    }

    std::optional<NodeStep> depthToSpace(const OnnxNode& node, NodeStep result) const
    {
        if (node.inputs.size() != 1) return std::nullopt;
        const auto input = shapeOf(node.inputs[0]);
        const auto block = node.integer("blocksize", 0);
        // Only DCR mode with blocks 1 to 16; the channels must split evenly, so 48 channels with
        // block 4 give 3 channels at four times the height and width.
        if (!input || block < 1 || block > 16 || node.text("mode", "DCR") != "DCR") return std::nullopt;
        const int size = static_cast<int>(block);
        if (input->channels % (size * size) != 0) return std::nullopt;
        result.step.kind = Kind::depthToSpace;
        result.step.factor = static_cast<float>(size);
        result.inputs = { node.inputs[0] };
        result.shape = { input->channels / (size * size), input->height * size, input->width * size };
        return result;
    }

    std::optional<NodeStep> resize(const OnnxNode& node, NodeStep result) const
    {
        const auto input = shapeOf(node.inputs[0]);
        // Scales come from a constant third input; the second input is not read.
        const auto* scales = node.inputs.size() == 3 ? constant(node.inputs[2]) : nullptr;
        if (!input || !scales || scales->values.size() != 4 || node.text("mode", "nearest") != "nearest"
            || node.text("coordinate_transformation_mode", "") != "asymmetric"
            || node.text("nearest_mode", "") != "floor") {
            return std::nullopt;
        }
        const auto& factors = scales->values;
        const float factor = factors[2];
        // Batch and channel factors must be 1, and the height and width factors equal and whole in
        // 1..16: scales {1, 1, 2, 2} give factor 2.
        if (factors[0] != 1 || factors[1] != 1 || factors[3] != factor || factor < 1 || factor > 16
            || factor != std::floor(factor)) {
            return std::nullopt;
        }
        const int size = static_cast<int>(factor);
        result.step.kind = Kind::resizeNearest;
        result.step.factor = factor;
        result.inputs = { node.inputs[0] };
        result.shape = { input->channels, input->height * size, input->width * size };
        return result;
    }

    // A node reading a value twice lists it twice, so Add(x, x) makes x not solely consumed. Each
    // graph output gets the sentinel index nodeSteps_.size(), which soleConsumer refuses, so a
    // graph output is never folded away.
    void countConsumers()
    {
        for (std::size_t index = 0; index < nodeSteps_.size(); ++index) {
            for (const auto& name : nodeSteps_[index].inputs) {
                consumers_[name].push_back(index);
            }
        }
        for (const auto& name : graph_.outputs) {
            consumers_[name].push_back(nodeSteps_.size());
        }
    }

    // The one node that reads `name`, when exactly one does and it is not a graph output.
    std::optional<std::size_t> soleConsumer(const std::string& name) const
    {
        const auto found = consumers_.find(name);
        if (found == consumers_.end() || found->second.size() != 1 || found->second.front() >= nodeSteps_.size()) {
            return std::nullopt;
        }
        return found->second.front();
    }

    int valueIndex(const std::string& name) const
    {
        const auto found = valueIndices_.find(name);
        // -1 marks a name not yet made into a value.
        return found == valueIndices_.end() ? -1 : found->second;
    }

    int addValue(const std::string& name, TensorShape shape, TensorLayout layout, bool halfPrecision = false)
    {
        // A name is rebound to the newest value; appendStep relies on this to point later readers
        // at a half-precision copy.
        valueIndices_[name] = static_cast<int>(plan_.values.size());
        // Planar values are kept f32 even when half precision is asked for.
        plan_.values.push_back({ name, shape, layout, halfPrecision && layout != TensorLayout::planar });
        return static_cast<int>(plan_.values.size()) - 1;
    }

    const PlannedValue& value(int index) const { return plan_.values[static_cast<std::size_t>(index)]; }

    bool wholeBlocks(TensorShape shape) const { return shape.channels % plan_.format.blockChannels == 0; }

    // Where the activations of this many channels are kept: blocked ones only in whole blocks.
    TensorLayout activationLayout(TensorShape shape) const
    {
        const auto layout = plan_.format.layout;
        // With 16-channel blocks, a 3-channel tensor is kept planar.
        return layout == TensorLayout::blocked && !wholeBlocks(shape) ? TensorLayout::planar : layout;
    }

    struct Ordered {
        // Index of the last node folded into the entry; the step runs there.
        std::size_t position = 0;
        NodeStep node;
        std::vector<std::pair<std::string, PostOperation>> postOperations; // add operands by name
    };

    // Folds element-wise consumers into convolutions and additions, then orders the steps by
    // where their last folded node stood, so every operand exists when a step runs.
    bool fuse()
    {
        // Marks consumers already folded into an earlier entry so they do not become steps of
        // their own.
        std::vector<bool> folded(nodeSteps_.size(), false);
        std::vector<Ordered> ordered;
        for (std::size_t index = 0; index < nodeSteps_.size(); ++index) {
            if (folded[index]) continue;
            Ordered entry { index, nodeSteps_[index], {} };
            const auto kind = entry.node.step.kind;
            if (kind == Kind::convolution || kind == Kind::add) {
                // Holds the first folded scaling's factor; until one is folded, value_or accepts
                // any factor.
                std::optional<float> chainFactor;
                while (const auto next = soleConsumer(entry.node.output)) {
                    const auto& consumer = nodeSteps_[*next];
                    PostOperation operation;
                    std::string operand;
                    if (consumer.step.kind == Kind::relu) {
                        operation.kind = PostOperation::Kind::relu;
                    } else if (consumer.step.kind == Kind::scale
                        && consumer.step.factor == chainFactor.value_or(consumer.step.factor)) {
                        // oneDNN 2.6's vectorised convolution applies the first scaling factor of a
                        // chain to every later scaling as well, so only equal factors share one.
                        operation.kind = PostOperation::Kind::scale;
                        operation.factor = consumer.step.factor;
                        chainFactor = operation.factor;
                    } else if (consumer.step.kind == Kind::add && consumer.inputs[0] != consumer.inputs[1]) {
                        operation.kind = PostOperation::Kind::add;
                        operand = consumer.inputs[consumer.inputs[0] == entry.node.output ? 1 : 0];
                    } else {
                        break;
                    }
                    entry.postOperations.emplace_back(operand, operation);
                    entry.node.output = consumer.output;
                    entry.position = *next;
                    folded[*next] = true;
                }
            }
            ordered.push_back(std::move(entry));
        }
        // Running a fused step at its last node's position keeps operands ready. If conv A feeds
        // an add at node 2 whose other input comes from node 1, the fused A + add runs after node
        // 1.
        std::stable_sort(
            ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) { return a.position < b.position; });

        // The graph input is planar f32, which run fills by a flat copy.
        plan_.input = addValue(graph_.inputs.front(), shapes_.at(graph_.inputs.front()), TensorLayout::planar);
        for (auto& entry : ordered) {
            if (!appendStep(entry)) return false;
        }
        const int output = valueIndex(graph_.outputs.front());
        if (output < 0) return false;
        // The caller reads planar f32, so the output is reordered into that form when needed.
        plan_.output = inForm(output, TensorLayout::planar, false);
        return true;
    }

    // The value itself when it has this layout and precision, else a copy made by a step appended
    // the first time one is asked for.
    int inForm(int index, TensorLayout layout, bool halfPrecision)
    {
        // Planar copies are always full precision, as addValue enforces.
        halfPrecision = halfPrecision && layout != TensorLayout::planar;
        const auto original = value(index);
        if (original.layout == layout && original.halfPrecision == halfPrecision) return index;
        // The name encodes the target layout's number and an "h" for half, so later requests for
        // the same form reuse the first copy.
        const std::string name
            = original.name + "#" + std::to_string(static_cast<int>(layout)) + (halfPrecision ? "h" : "");
        if (const int made = valueIndex(name); made >= 0) return made;
        PlannedStep copy;
        copy.kind = Kind::reorder;
        copy.inputs = { index };
        copy.output = addValue(name, original.shape, layout, halfPrecision);
        // Appended at the current end of the step list, i.e. just before the step that asked for
        // it.
        plan_.steps.push_back(copy);
        return copy.output;
    }

    // The output's layout and precision. A convolution keeps its input's precision, but the one that
    // makes the network's output runs in full; in half precision, one reading a full-precision input
    // writes blocks the vectorised first-layer kernels make and is copied to half at once.
    std::pair<TensorLayout, bool> outputForm(const PlannedStep& step, const NodeStep& node) const
    {
        // Element-wise steps and resizing keep their first input's form, depth-to-space works on
        // planar f32, and a concatenation uses the activation layout. Only convolutions reach the
        // rules below.
        const auto& first = value(step.inputs.front());
        switch (step.kind) {
        case Kind::relu:
        case Kind::scale:
        case Kind::add:
        case Kind::resizeNearest:
            return { first.layout, first.halfPrecision };
        case Kind::depthToSpace:
            return { TensorLayout::planar, false };
        case Kind::concat:
            return { activationLayout(node.shape), plan_.format.halfPrecision };
        case Kind::convolution:
        case Kind::reorder:
            break;
        }
        // Blocked ones pad a last partial block: a planar output would leave the vectorised kernels.
        const auto layout = plan_.format.layout;
        // In f32 every convolution writes the chosen layout. In half precision, one reading f32
        // writes blocked f32, and one reading half writes the chosen layout in half unless it
        // makes the graph's output.
        if (!plan_.format.halfPrecision) return { layout, false };
        if (!first.halfPrecision) return { TensorLayout::blocked, false };
        return { layout, node.output != graph_.outputs.front() };
    }

    bool appendStep(Ordered& entry)
    {
        auto step = entry.node.step;
        for (const auto& name : entry.node.inputs) {
            const int index = valueIndex(name);
            // An input never produced fails the plan.
            if (index < 0) return false;
            step.inputs.push_back(index);
        }
        for (auto& [operand, operation] : entry.postOperations) {
            if (operation.kind == PostOperation::Kind::add) {
                // Resolved by name at this point, so an add operand picks up any half-precision
                // copy made earlier.
                operation.operand = valueIndex(operand);
                if (operation.operand < 0) return false;
            }
            step.postOperations.push_back(operation);
        }
        // The custom depth-to-space code reads plain floats, so its input is first reordered to
        // planar f32.
        if (step.kind == Kind::depthToSpace)
            step.inputs.front() = inForm(step.inputs.front(), TensorLayout::planar, false);
        const auto [layout, halfPrecision] = outputForm(step, entry.node);
        // The parts of a concatenation, and the operands of an addition, take its output's form.
        if (step.kind == Kind::concat || step.kind == Kind::add) {
            for (auto& input : step.inputs)
                input = inForm(input, layout, halfPrecision);
        }
        step.output = addValue(entry.node.output, entry.node.shape, layout, halfPrecision);
        plan_.steps.push_back(std::move(step));
        // Half precision's first layers run in full; every later reader takes the half copy.
        if (plan_.format.halfPrecision && !halfPrecision && entry.node.output != graph_.outputs.front()
            && layout != TensorLayout::planar) {
            const int full = plan_.steps.back().output;
            valueIndices_[entry.node.output] = inForm(full, plan_.format.layout, true);
        }
        return true;
    }

    int newSlot(std::size_t bytes)
    {
        // Block -1 until assignBlocks runs.
        plan_.slots.push_back({ bytes, -1 });
        return static_cast<int>(plan_.slots.size()) - 1;
    }

    // Walking back from the last step, a concatenation whose parts are made by steps, have its
    // layout, start on a channel block and are not already placed elsewhere gets them made in place.
    void placeConcatenations()
    {
        std::vector<bool> produced(plan_.values.size(), false);
        for (const auto& step : plan_.steps)
            produced[static_cast<std::size_t>(step.output)] = true;
        for (auto step = plan_.steps.rbegin(); step != plan_.steps.rend(); ++step) {
            if (step->kind != Kind::concat) continue;
            auto& output = plan_.values[static_cast<std::size_t>(step->output)];
            if (output.slot < 0) output.slot = newSlot(bytesOf(output, plan_.format));
            std::vector<int> seen;
            // Channels-last interleaves channels per pixel, so its parts cannot be contiguous
            // channel ranges.
            bool fits = output.layout == TensorLayout::planar || output.layout == TensorLayout::blocked;
            for (const int input : step->inputs) {
                const auto& part = plan_.values[static_cast<std::size_t>(input)];
                const bool alignedPart = part.layout == TensorLayout::planar || wholeBlocks(part.shape);
                // The graph input is not produced by a step, so it is never placed in place; a
                // part listed twice would need two offsets, so the concatenation is refused.
                fits = fits && produced[static_cast<std::size_t>(input)] && part.slot < 0 && alignedPart
                    && part.layout == output.layout && part.halfPrecision == output.halfPrecision
                    && std::find(seen.begin(), seen.end(), input) == seen.end();
                seen.push_back(input);
            }
            if (!fits) continue;
            int offset = output.channelOffset;
            for (const int input : step->inputs) {
                auto& part = plan_.values[static_cast<std::size_t>(input)];
                part.slot = output.slot;
                part.channelOffset = offset;
                offset += part.shape.channels;
            }
            step->inPlace = true;
        }
        // Every value not placed inside a concatenation gets a slot of its own.
        for (auto& value : plan_.values) {
            if (value.slot < 0) value.slot = newSlot(bytesOf(value, plan_.format));
        }
    }

    // Gives each slot a block from its first write to its last read, reusing blocks set free.
    void assignBlocks()
    {
        const int count = static_cast<int>(plan_.steps.size());
        std::vector<int> first(plan_.slots.size(), count), last(plan_.slots.size(), -1);
        const auto slotOf = [this](int value) {
            return static_cast<std::size_t>(plan_.values[static_cast<std::size_t>(value)].slot);
        };
        first[slotOf(plan_.input)] = -1;
        for (int index = 0; index < count; ++index) {
            const auto& step = plan_.steps[static_cast<std::size_t>(index)];
            auto& written = first[slotOf(step.output)];
            written = std::min(written, index);
            for (const int input : step.inputs)
                last[slotOf(input)] = std::max(last[slotOf(input)], index);
            for (const auto& operation : step.postOperations) {
                if (operation.operand >= 0)
                    last[slotOf(operation.operand)] = std::max(last[slotOf(operation.operand)], index);
            }
        }
        last[slotOf(plan_.output)] = count;
        std::vector<int> freeBlocks;
        // At each moment, slots first written now take a block, then slots whose last use is now
        // give theirs back. A block freed at moment m is only reused from m + 1, so a step's
        // output never lands in the block of an input it reads. The max frees a written but
        // never-read slot at its write.
        for (int moment = -1; moment <= count; ++moment) {
            for (std::size_t slot = 0; slot < plan_.slots.size(); ++slot) {
                if (first[slot] != moment) continue;
                plan_.slots[slot].block = takeBlock(freeBlocks, plan_.slots[slot].bytes);
            }
            for (std::size_t slot = 0; slot < plan_.slots.size(); ++slot) {
                if (std::max(last[slot], first[slot]) == moment) freeBlocks.push_back(plan_.slots[slot].block);
            }
        }
    }

    // The smallest free block that holds `bytes`, else the largest one grown, else a new one.
    int takeBlock(std::vector<int>& freeBlocks, std::size_t bytes)
    {
        auto& sizes = plan_.blockBytes;
        auto chosen = freeBlocks.end();
        for (auto candidate = freeBlocks.begin(); candidate != freeBlocks.end(); ++candidate) {
            const auto size = sizes[static_cast<std::size_t>(*candidate)];
            if (chosen == freeBlocks.end()) {
                chosen = candidate;
                continue;
            }
            const auto best = sizes[static_cast<std::size_t>(*chosen)];
            const bool fits = size >= bytes, bestFits = best >= bytes;
            if ((fits && (!bestFits || size < best)) || (!fits && !bestFits && size > best)) chosen = candidate;
        }
        if (chosen == freeBlocks.end()) {
            sizes.push_back(bytes);
            return static_cast<int>(sizes.size()) - 1;
        }
        const int block = *chosen;
        freeBlocks.erase(chosen);
        sizes[static_cast<std::size_t>(block)] = std::max(sizes[static_cast<std::size_t>(block)], bytes);
        return block;
    }

    const OnnxGraph& graph_;
    std::map<std::string, TensorShape> shapes_;
    std::vector<NodeStep> nodeSteps_;
    std::map<std::string, std::vector<std::size_t>> consumers_;
    std::map<std::string, int> valueIndices_;
    NetworkPlan plan_;
};

} // namespace

double convolutionFlops(const OnnxGraph& graph, const NetworkPlan& plan)
{
    double flops = 0;
    for (const auto& step : plan.steps) {
        if (step.kind != Kind::convolution) continue;
        const auto& kernel = graph.constants.at(step.weights).dims;
        const auto& output = plan.values[static_cast<std::size_t>(step.output)].shape;
        // Two operations per multiply-add and O*I*kH*kW of them per output pixel. A 64x64x3x3
        // kernel over a 100x100 output gives 2 * 36864 * 10000 = 737,280,000.
        flops += 2.0 * static_cast<double>(kernel[0] * kernel[1] * kernel[2] * kernel[3])
            * static_cast<double>(output.height) * static_cast<double>(output.width);
    }
    return flops;
}

std::size_t bytesOf(const PlannedValue& value, const ActivationFormat& format)
{
    auto channels = static_cast<std::size_t>(value.shape.channels);
    if (value.layout == TensorLayout::blocked) {
        const auto block = static_cast<std::size_t>(format.blockChannels);
        // Blocked layouts pad the last partial block, so 20 channels in 16-channel blocks take
        // room for 32.
        channels = (channels + block - 1) / block * block;
    }
    const std::size_t element = value.halfPrecision ? 2 : sizeof(float);
    return channels * static_cast<std::size_t>(value.shape.height) * static_cast<std::size_t>(value.shape.width)
        * element;
}

std::optional<NetworkPlan> planNetwork(const OnnxGraph& graph, TensorShape input, ActivationFormat format)
{
    return Planner(graph, format).plan(input);
}

} // namespace tl
