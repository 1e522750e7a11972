/*
 * Wraps a network planned for one fixed square tile. load reads the ONNX graph, requires a single
 * input named "input", builds it for a 3×inputSize×inputSize input and refuses it unless the
 * output is 3×outputSize×outputSize. upscaleTile turns an 8-bit BGR or BGRA tile into planar RGB
 * floats outside the lock, then, holding the mutex, runs one pass, adds its time and count, and
 * writes the planar output back as 8-bit BGR into the caller's destination. statistics reads those
 * counters under the same mutex.
 */
#include "engine/upscale/RealESRGAN512.h"

#include "engine/upscale/DnnlNetwork.h"
#include "engine/upscale/ModelLocation.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <vector>

namespace tl {
namespace {

constexpr const char* inputName = "input";
constexpr TensorShape inputShape { 3, RealESRGAN512::inputSize, RealESRGAN512::inputSize };
constexpr TensorShape outputShape { 3, RealESRGAN512::outputSize, RealESRGAN512::outputSize };

// Planar RGB float in [0, 1] from an 8-bit BGR(A) tile.
std::vector<float> planarInput(const cv::Mat& tile)
{
    cv::Mat rgb, values;
    // A BGRA tile loses its alpha here; the network takes three channels.
    cv::cvtColor(tile, rgb, tile.channels() == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
    // Scales 0–255 to 0–1, so 255 becomes 1.0 and 51 becomes 0.2.
    rgb.convertTo(values, CV_32F, 1.0 / 255.0);
    std::vector<float> planar(inputShape.elements());
    std::array<cv::Mat, 3> planes;
    for (int channel = 0; channel < 3; ++channel) {
        // Each plane is a Mat over a slice of the vector, so cv::split writes straight into it:
        // channel c starts c × tile.total() floats in, tile.total() being inputSize².
        planes[static_cast<std::size_t>(channel)]
            = cv::Mat(tile.size(), CV_32F, planar.data() + static_cast<std::size_t>(channel) * tile.total());
    }
    cv::split(values, planes.data());
    return planar;
}

// Writes the RGB planes of one output as 8-bit BGR (rounded, saturated) into destination.
void paintOutput(const float* output, cv::Mat& destination)
{
    const cv::Size size(RealESRGAN512::outputSize, RealESRGAN512::outputSize);
    const auto plane = static_cast<std::size_t>(size.area());
    std::array<cv::Mat, 3> bgr;
    for (int channel = 0; channel < 3; ++channel) {
        // The network's planes are R, G, B, so BGR index 0 takes plane 2; the Mat is only read.
        const cv::Mat values(size, CV_32F, const_cast<float*>(output + static_cast<std::size_t>(2 - channel) * plane));
        // convertTo multiplies by 255, rounds and saturates: 0.2 gives 51, values above 1 give 255
        // and negative ones 0.
        values.convertTo(bgr[static_cast<std::size_t>(channel)], CV_8U, 255.0);
    }
    // destination shares its pixels with the caller's Mat, and upscaleTile has checked its size
    // and type, so the merge fills that buffer.
    cv::merge(bgr.data(), bgr.size(), destination);
}

} // namespace

RealESRGAN512::RealESRGAN512(std::unique_ptr<DnnlNetwork> network, KernelChoice kernels, double flopsPerTile)
    : network_(std::move(network))
    , kernels_(std::move(kernels))
    , flopsPerTile_(flopsPerTile)
{
}

RealESRGAN512::~RealESRGAN512() = default;

Result<std::shared_ptr<const RealESRGAN512>, UpscaleError> RealESRGAN512::load(
    const std::filesystem::path& file, const KernelChoice& kernels)
{
    const auto failed = UpscaleError::of(UpscaleError::Kind::modelLoadFailed);
    const auto graph = readOnnxGraph(file);
    if (!graph || graph->inputs.size() != 1 || graph->inputs.front() != inputName) return failed;
    // Planning infers every result's shape, so a model of the wrong shape is refused here.
    auto built = buildNetwork(*graph, inputShape, kernels);
    if (!built || built->network->outputShape() != outputShape) return failed;
    return std::shared_ptr<const RealESRGAN512>(
        new RealESRGAN512(std::move(built->network), built->kernels, built->flopsPerPass));
}

Result<std::shared_ptr<const RealESRGAN512>, UpscaleError> RealESRGAN512::loadShipped()
{
    const auto file = findUpscaleModel();
    if (!file) return UpscaleError::of(UpscaleError::Kind::modelLoadFailed);
    return load(*file);
}

Result<void, UpscaleError> RealESRGAN512::upscaleTile(
    const cv::Mat& tile, cv::Mat destination, const std::stop_token& stop) const
{
    if (tile.rows != inputSize || tile.cols != inputSize || tile.depth() != CV_8U
        || (tile.channels() != 3 && tile.channels() != 4) || destination.rows != outputSize
        || destination.cols != outputSize || destination.type() != CV_8UC3) {
        return UpscaleError::of(UpscaleError::Kind::imageCreateFailed);
    }
    const auto input = planarInput(tile);
    const std::lock_guard lock(mutex_);
    // Checked after the lock, since waiting for another tile's pass can take long.
    if (stop.stop_requested()) return UpscaleError::of(UpscaleError::Kind::cancelled);
    const auto start = std::chrono::steady_clock::now();
    const float* output = network_->run(input.data(), stop);
    // A null output without a stop still adds its time and a pass before it is reported as
    // missingOutput.
    if (!output && stop.stop_requested()) return UpscaleError::of(UpscaleError::Kind::cancelled);
    forwardNanoseconds_
        += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    ++passes_;
    if (!output) return UpscaleError::of(UpscaleError::Kind::missingOutput);
    // Painted under the lock: the output lives in the network's memory until the next pass.
    paintOutput(output, destination);
    return {};
}

RealESRGAN512::Statistics RealESRGAN512::statistics() const
{
    const std::lock_guard lock(mutex_);
    return { passes_.load(), std::chrono::nanoseconds(forwardNanoseconds_.load()), network_->primitiveTime() };
}

} // namespace tl
