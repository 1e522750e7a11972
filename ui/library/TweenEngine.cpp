/*
 * Provides the engine-backed tween engine. Previews are blended here from small decodes of both
 * pictures, while full frames are written by the engine's tween generator. engineTweens returns a
 * fresh instance shared as const, and its only member is that generator.
 */
#include "ui/library/TweenEngine.h"

#include "engine/tween/LinearLightBlend.h"
#include "platform/ImageDecoding.h"

#include <opencv2/imgproc.hpp>

namespace tl::ui {
namespace {

class EngineTweens final : public TweenEngine {
public:
    Result<std::vector<std::shared_ptr<const Image>>, EngineError> previewTweens(const std::string& source,
        const std::string& target, int count, const Progress& progress, std::stop_token stop) const override
    {
        if (count < 1) return EngineError(TweenGeneratorError::invalidImageCount);
        cv::Mat from = decodePreview(source, previewLongSide);
        cv::Mat to = decodePreview(target, previewLongSide);
        if (from.empty() || to.empty()) return EngineError(TweenGeneratorError::imageLoadFailed);
        // Three-channel decodes are widened to four channels so both blend inputs share a layout;
        // other channel counts are used as decoded.
        if (from.channels() == 3) cv::cvtColor(from, from, cv::COLOR_BGR2BGRA);
        if (to.channels() == 3) cv::cvtColor(to, to, cv::COLOR_BGR2BGRA);
        // The target is scaled to the source's size, so the source's shape decides the shape of
        // every preview.
        if (to.size() != from.size()) cv::resize(to, to, from.size(), 0, 0, cv::INTER_AREA);
        std::vector<std::shared_ptr<const Image>> previews;
        // Each blend weight comes from easedTime(index, count) for index 1 through count; stop is
        // checked before each frame, and a stop throws away the frames already made.
        for (int index = 1; index <= count; ++index) {
            if (stop.stop_requested()) return EngineError(Cancelled {});
            previews.push_back(
                std::make_shared<const Image>(blendLinearLight(from, to, TweenGenerator::easedTime(index, count))));
            // Reported after each frame, so with count 3 the calls are (1, 3), (2, 3), (3, 3).
            if (progress) progress(index, count);
        }
        return previews;
    }

    Result<std::vector<std::string>, EngineError> writeTweens(const std::string& source, const std::string& target,
        int count, const std::filesystem::path& folder, const std::string& baseName, const Progress& progress,
        std::stop_token stop) const override
    {
        return generator_.generateTweenFiles(source, target, count, folder, baseName, progress, std::move(stop));
    }

private:
    TweenGenerator generator_;
};

} // namespace

std::shared_ptr<const TweenEngine> engineTweens()
{
    return std::make_shared<const EngineTweens>();
}

} // namespace tl::ui
