/*
 * Drives the image edit sheet. On the GUI thread it checks the server address and both picture
 * paths; then, on a worker, it reads both files, sends them with the prompt to the edit service,
 * and checks that the answer decodes as a picture. Every state change from the worker is posted
 * back and ends in either a preview (the answer's bytes plus its decoded picture) or an error set
 * through fail. The reference is the first non-tween image with no parent, and discard clears a
 * preview so a new one can be generated.
 */
#include "ui/library/sheets/ImageEditModel.h"

#include "app/update/ServerAddresses.h"
#include "engine/EngineError.h"
#include "generation/GenerationServices.h"
#include "generation/OpenRouterProxyClient.h"
#include "platform/ImageFileBytes.h"
#include "platform/qt/EventLoop.h"
#include "ui/common/ImageConversion.h"
#include "ui/library/ServerAddress.h"
#include "ui/library/sheets/ImageEditPrompt.h"

#include <algorithm>
#include <cctype>

namespace tl::ui {
namespace {

std::optional<std::string> readWhole(const std::string& path)
{
    // A failed read gives nullopt; the bytes are copied unchanged into a string.
    auto bytes = readImageFileBytes(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool isBlank(const std::string& text)
{
    // The character is taken as unsigned char, as isspace requires; an empty prompt counts as
    // blank because all_of over nothing is true.
    return std::ranges::all_of(text, [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

ImageEditModel::EditService ImageEditModel::proxyService(const GenerationServices& generation)
{
    // The request lambda holds generation.server by reference, so the generation services must
    // outlive this service. It builds a new client for each request.
    return { .serverURL = serverAddress(generation),
        .request = [&server = generation.server](const std::string& serverURL, const std::string& reference,
                       const std::string& current, const std::string& prompt, std::stop_token stop) {
            OpenRouterProxyClient client(serverURL, server);
            // The reference goes first, so it arrives as "IMAGE 1" of the prompt.
            return client.editImage(reference, current, prompt, std::string(imageEditModel), std::move(stop));
        } };
}

ImageEditModel::ImageEditModel(const AppState& appState, WallpaperImage imageToEdit, EditService service)
    : appState_(appState)
    , imageToEdit_(std::move(imageToEdit))
    , service_(std::move(service))
    , runs_(postToMainThread)
{
}

std::optional<WallpaperImage> ImageEditModel::referenceImage() const
{
    const auto& images = appState_.images.get();
    const auto found
        = std::ranges::find_if(images, [](const WallpaperImage& i) { return !i.isTween && !i.parentId.has_value(); });
    if (found == images.end()) return std::nullopt;
    return *found;
}

std::string ImageEditModel::mainButtonTitle() const
{
    // Once a preview exists, the same button applies it instead of generating another one.
    return generatedPreview.get() ? "Apply Changes" : "Generate Fix";
}

bool ImageEditModel::mainButtonEnabled() const
{
    return !isBlank(editPrompt.get()) && !isGenerating.get();
}

void ImageEditModel::regenerate()
{
    // An address that resolves nowhere is what a build without a server of its own carries: say so
    // at once instead of sending the user's pictures out to fail.
    const std::string serverURL = service_.serverURL();
    if (routesNowhere(serverURL)) {
        errorMessage = std::string("No image server is set, so this image cannot be regenerated. Name a server "
                                   "under Settings > Advanced.");
        return;
    }
    const auto reference = referenceImage();
    // The checks run in order. The first one that fails sets the message and returns before
    // isGenerating or progress are touched.
    if (!reference || !reference->sourcePath) {
        errorMessage = std::string("Could not load original image");
        return;
    }
    if (!imageToEdit_.sourcePath) {
        errorMessage = std::string("Could not load current image");
        return;
    }
    // The sheet's state is reset before the worker starts, so progress shows at once and an old
    // error is cleared.
    isGenerating = true;
    errorMessage = std::nullopt;
    progress = 0;
    progressMessage = std::string("Preparing to regenerate...");
    // The address, both paths and the built prompt are copied into the request now, so later edits
    // to the prompt or the store do not reach this run.
    runs_.start([this,
                    request = Request { serverURL, *reference->sourcePath, *imageToEdit_.sourcePath,
                        imageEditPrompt(editPrompt.get()) }](const WorkerRuns::Run& run) {
        // A picture too large for memory, say, fails the request instead of ending the program.
        const auto thrown = catchingThrown([&]() -> Result<void, EngineError> {
            send(request, run);
            return {};
        });
        // Only an exception is turned into a failure here; send posts its own outcomes.
        if (!thrown) run.post([this, text = thrown.error().description()] { fail("Failed to regenerate: " + text); });
    });
}

void ImageEditModel::send(const Request& request, const WorkerRuns::Run& run)
{
    // Both files are sent exactly as they are on disk, read here off the GUI thread.
    const auto referenceBytes = readWhole(request.referencePath);
    // Each failure posts its message and ends the send; nothing else is posted after it.
    if (!referenceBytes) return run.post([this] { fail("Could not load original image"); });
    const auto currentBytes = readWhole(request.currentPath);
    if (!currentBytes) return run.post([this] { fail("Could not load current image"); });
    // Progress jumps to 0.5 once both files are read; the request gives no finer steps.
    run.post([this] {
        progressMessage = std::string("Regenerating image...");
        progress = 0.5;
    });
    // The run's stop token is passed on, so stopping the run can end the request.
    auto edited = service_.request(request.serverURL, *referenceBytes, *currentBytes, request.prompt, run.stopToken());
    if (!edited) {
        return run.post(
            [this, text = describe(edited.error(), request.serverURL)] { fail("Failed to regenerate: " + text); });
    }
    // An answer that is not a picture cannot be applied: it is a failed regeneration.
    QImage picture = qImageFromBytes(edited.value());
    if (picture.isNull()) {
        return run.post(
            [this] { fail("Failed to regenerate: " + ImageGenerationError::decodeFailed().description()); });
    }
    // The lambda is mutable so the bytes and the picture can be moved into the observables. The
    // picture is stored before the bytes, and isGenerating goes false last.
    run.post([this, bytes = std::move(edited).value(), picture = std::move(picture)]() mutable {
        progress = 1.0;
        progressMessage = std::string("Complete!");
        previewPicture = std::move(picture);
        generatedPreview = std::move(bytes);
        isGenerating = false;
    });
}

void ImageEditModel::discard()
{
    // Leaves isGenerating, progress and the prompt as they are.
    generatedPreview = std::nullopt;
    previewPicture = {};
    errorMessage = std::nullopt;
}

void ImageEditModel::fail(const std::string& message)
{
    // Progress goes back to 0. progressMessage and any earlier preview are left as they were.
    errorMessage = message;
    isGenerating = false;
    progress = 0;
}

} // namespace tl::ui
