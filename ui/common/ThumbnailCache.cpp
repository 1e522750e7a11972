/*
 * Makes thumbnails of image files, no larger than maxSide_ on either side, on a thread pool, and
 * keeps them in a byte-budgeted cache keyed by path. thumbnail() answers a cached picture at once;
 * otherwise it starts one worker per path and returns a null image. The worker stamps the file,
 * decodes or reuses a supplied image, and queues store() back to the cache's thread, which files a
 * picture or a failure and emits a signal. When the application becomes active again,
 * recheckFiles() compares stored stamps on a worker and forgetChanged() drops changed paths so
 * they are decoded again. The workers only read copies; pictures_, failed_ and pending_ change
 * only in queued calls and direct calls.
 */
#include "ui/common/ThumbnailCache.h"

#include "platform/ExceptionText.h"
#include "platform/Image.h"
#include "platform/ImageFileProblem.h"
#include "platform/Log.h"
#include "ui/common/ImageConversion.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <utility>
#include <vector>

namespace tl::ui {

ThumbnailCache::ThumbnailCache(int maxSide, qint64 byteBudget, QObject* parent)
    : QObject(parent)
    , maxSide_(maxSide)
    , pictures_(byteBudget)
{
    // At least two threads, otherwise half the ideal count: 8 ideal gives 4, while 2 or 1 ideal
    // gives 2.
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    // Files are edited elsewhere while the window is in the background.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) recheckFiles();
        });
    }
}

ThumbnailCache::~ThumbnailCache()
{
    // clear() drops queued tasks that have not started and waitForDone() waits for running ones,
    // so no worker uses `this` after destruction.
    pool_.clear();
    pool_.waitForDone();
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const QString& path)
{
    const QFileInfo info(path);
    // Size is -1 for a missing file, so a file deleted since it was stamped never matches its
    // stored stamp.
    return { info.lastModified(), info.exists() ? info.size() : -1 };
}

QImage ThumbnailCache::thumbnail(const QString& path, std::shared_ptr<const Image> decoded)
{
    if (path.isEmpty()) return {};
    if (const Picture* picture = pictures_.object(path)) return picture->image;
    // A null image means "not available now": a failed path stays failed until forgetChanged()
    // removes it, and a pending path already has a worker, so repeated requests start no second
    // decode.
    if (failed_.contains(path) || pending_.contains(path)) return {};

    pending_.insert(path);
    // Copied so the worker never reads the member.
    const int maxSide = maxSide_;
    // With maxSide 256, a supplied 1920x1080 image is adopted and only scaled, while a 200x150 one
    // is dropped and a preview is loaded from the file. Each path adopts at most once, because
    // nothing here removes it from adopted_.
    const bool adopt = decoded && std::max(decoded->width(), decoded->height()) >= maxSide && !adopted_.contains(path);
    if (adopt) {
        adopted_.insert(path);
    } else {
        decoded.reset();
    }
    // The destructor waits for the workers, and Qt drops queued calls to a deleted object.
    pool_.start([this, path, maxSide, decoded] {
        // Stamped before decoding, so an edit made during the decode differs from the stored stamp
        // at the next recheck.
        const Stamp stamp = stampOf(path);
        QImage image;
        QString problem;
        try {
            const auto picture = decoded ? decoded : Image::loadPreview(path.toStdString(), maxSide);
            if (picture) {
                image = toQImage(*picture);
            } else {
                problem = QString::fromStdString(describe(diagnoseImageFile(path.toStdString())));
            }
            // Keeps the aspect ratio: 1920x1080 at maxSide 256 becomes 256x144.
            if (image.width() > maxSide || image.height() > maxSide)
                image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (...) {
            // A picture that could not be decoded here fails like one that does not decode at all.
            const std::string reason = currentExceptionText();
            log("Thumbnail of " + path.toStdString() + ": " + reason);
            image = QImage();
            problem = QString::fromStdString("The picture could not be decoded: " + reason);
        }
        // Queued, so store() runs on the cache's own thread.
        QMetaObject::invokeMethod(
            this, [this, path, stamp, image, problem] { store(path, stamp, image, problem); }, Qt::QueuedConnection);
    });
    return {};
}

QString ThumbnailCache::problem(const QString& path) const
{
    const auto failure = failed_.constFind(path);
    return failure == failed_.cend() ? QString() : failure->reason;
}

void ThumbnailCache::store(const QString& path, const Stamp& stamp, const QImage& image, const QString& problem)
{
    pending_.remove(path);
    if (image.isNull()) {
        log("Warning: Failed to load thumbnail for: " + path.toStdString());
        // The failure keeps its stamp, so a later edit to the file lets recheckFiles() clear it
        // for another try.
        failed_.insert(path, { stamp, problem });
        emit thumbnailFailed(path);
        return;
    }
    // The cost is the image's byte size, measured against the budget given to pictures_.
    pictures_.insert(path, new Picture { image, stamp }, image.sizeInBytes());
    emit thumbnailReady(path);
}

void ThumbnailCache::recheckFiles()
{
    std::vector<std::pair<QString, Stamp>> known;
    // The stamps are copied here, so the worker reads no cache state.
    for (const auto& path : pictures_.keys())
        known.emplace_back(path, pictures_.object(path)->stamp);
    for (auto failed = failed_.cbegin(); failed != failed_.cend(); ++failed)
        known.emplace_back(failed.key(), failed.value().stamp);
    if (known.empty()) return;
    pool_.start([this, known = std::move(known)] {
        QStringList changed;
        for (const auto& [path, stamp] : known) {
            if (stampOf(path) != stamp) changed.push_back(path);
        }
        if (changed.isEmpty()) return;
        QMetaObject::invokeMethod(
            this, [this, changed] { forgetChanged(changed); }, Qt::QueuedConnection);
    });
}

void ThumbnailCache::forgetChanged(const QStringList& paths)
{
    for (const auto& path : paths) {
        pictures_.remove(path);
        failed_.remove(path);
        // Views that receive this ask again, get a null image and start a fresh decode.
        emit thumbnailReady(path);
    }
}

void ThumbnailCache::waitForIdle()
{
    // Queued store() calls still need the event loop to run after this returns.
    pool_.waitForDone();
}

} // namespace tl::ui
