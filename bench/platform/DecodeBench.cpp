// Time and peak memory of full decodes and previews of the pictures that are cheap to store and
// costly to decode: TIFFs in one strip or one tile, floating-point TIFFs and a HEIC grid of small
// tiles; and how long a small thumbnail waits when it is asked for beside each of them. Every
// decode runs in a child process under an address-space cap, so none can take the machine. Wall
// time is printed beside the child's processor time, which a busy machine inflates less.
//
// decode_bench [FOLDER]: the files are made in FOLDER (kept for later runs) or in a temporary
// folder that is removed afterwards.

#include "platform/ImageDecoding.h"
#include "support/TestImageFiles.h"
#include "support/TiledHeic.h"

#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 8 GiB, 8 << 30 bytes, used for both the soft and the hard address-space limit of each child.
constexpr rlim_t childAddressSpace = rlim_t { 8 } << 30;
// The size passed to every preview decode, the thumbnail's included.
constexpr int previewSide = 320;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ChildRun {
    // True only when the work reported success and its seconds arrived through the pipe.
    bool succeeded = false;
    // Wall time measured inside the child around the work alone, leaving out the fork and process
    // start.
    double seconds = 0;
    double processorSeconds = 0; // the child's own, whatever else the machine runs
    // The child's peak resident size; Linux reports ru_maxrss in kilobytes.
    long peakMegabytes = 0;
};

// The work's seconds come back through a pipe; its exit status says whether it succeeded.
ChildRun inChild(const std::function<bool(double&)>& work)
{
    // The child writes one double into channel[1]; the parent reads it from channel[0].
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const rlimit limit { childAddressSpace, childAddressSpace };
        // Past the cap, allocations fail inside the child, which then reports failure or dies
        // while the parent is left untouched.
        setrlimit(RLIMIT_AS, &limit);
        double seconds = 0;
        const bool succeeded = work(seconds);
        const bool written = ::write(channel[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
        // _exit skips exit handlers and stdio flushing, so text the parent had buffered before the
        // fork is not printed twice.
        _exit(succeeded && written ? 0 : 1);
    }
    // The parent closes its write end first, so the read below returns at end of file if the child
    // exits without writing.
    close(channel[1]);
    ChildRun run;
    // When fork failed there is no child, so this read finds the write end already closed, returns
    // 0, and the run fails below.
    const bool read = ::read(channel[0], &run.seconds, sizeof run.seconds) == static_cast<ssize_t>(sizeof run.seconds);
    close(channel[0]);
    int status = 0;
    rusage usage {};
    // wait4 reaps this child and fills in the child's own resource usage, not the parent's.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
    run.succeeded = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = usage.ru_maxrss / 1024;
    const auto seconds
        = [](timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
    // Processor time is user plus system time, for example 1.20 s + 0.30 s = 1.50 s.
    run.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// Deflates `rows` copies of one row as one stream, never holding the inflated strip.
std::vector<std::uint8_t> deflatedRows(const std::vector<std::uint8_t>& row, std::uint64_t rows)
{
    z_stream stream {};
    // Level 1, the fastest setting.
    deflateInit(&stream, 1);
    std::vector<std::uint8_t> out;
    // 1 MiB of output space per deflate call.
    std::vector<std::uint8_t> chunk(1 << 20);
    const auto drain = [&](int flush) {
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    for (std::uint64_t y = 0; y < rows; ++y) {
        stream.next_in = const_cast<Bytef*>(row.data());
        // Each row is one more copy of the same bytes. drain returns only once deflate has
        // consumed all of them, so the input can be pointed at the row again on the next pass.
        stream.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    // Z_FINISH ends the stream. For 12000 rows of 36000 bytes, only the compressed output is held,
    // never the 432 MB inflated strip.
    drain(Z_FINISH);
    deflateEnd(&stream);
    return out;
}

struct FlatTiff {
    std::uint32_t side;
    // Bits per sample: 8 or 16 when unsigned, or 32 with floatingPoint.
    int bits;
    bool floatingPoint;
    std::vector<double> pixel; // one value per sample
    std::uint32_t rowsPerStrip; // 0: one strip
    bool oneTile = false;
};

// A picture of one colour, every strip the same deflated bytes.
bool writeFlatTiff(const fs::path& path, const FlatTiff& picture)
{
    // "w8" opens the file for writing as BigTIFF, with 64-bit offsets.
    TIFF* tiff = TIFFOpen(path.c_str(), "w8");
    if (!tiff) return false;
    const auto samples = static_cast<std::uint16_t>(picture.pixel.size());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, picture.floatingPoint ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A fourth sample is declared unassociated alpha.
    if (samples == 4) {
        const std::uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // A single tile, or rowsPerStrip of 0, makes one block span every row.
    const std::uint32_t blockRows = picture.oneTile || picture.rowsPerStrip == 0 ? picture.side : picture.rowsPerStrip;
    if (picture.oneTile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, picture.side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, picture.side);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, blockRows);
    }
    const std::size_t sampleBytes = static_cast<std::size_t>(picture.bits) / 8;
    // One row's bytes are side × samples × sample size, for example 12000 × 3 × 1 = 36000.
    std::vector<std::uint8_t> row(std::size_t { picture.side } * samples * sampleBytes);
    for (std::size_t at = 0; at < row.size(); at += sampleBytes) {
        // Sample positions cycle through the pixel's values, giving R, G, B, R, G, B, ... across
        // the row.
        const double value = picture.pixel[(at / sampleBytes) % samples];
        if (picture.floatingPoint) {
            const auto single = static_cast<float>(value);
            std::memcpy(&row[at], &single, 4);
        } else if (picture.bits == 16) {
            const auto wide = static_cast<std::uint16_t>(value);
            std::memcpy(&row[at], &wide, 2);
        } else {
            row[at] = static_cast<std::uint8_t>(value);
        }
    }
    // Every strip, or the one tile, gets this same compressed block of blockRows identical rows.
    std::vector<std::uint8_t> block = deflatedRows(row, blockRows);
    bool written = true;
    // libtiff derives the strip count from the length and ROWSPERSTRIP, for example 16384 / 64 =
    // 256.
    const std::uint32_t blocks = picture.oneTile ? 1 : TIFFNumberOfStrips(tiff);
    for (std::uint32_t index = 0; index < blocks && written; ++index) {
        // Raw writes store the block as already compressed; the loop stops at the first write that
        // fails.
        written = (picture.oneTile ? TIFFWriteRawTile(tiff, index, block.data(), static_cast<tmsize_t>(block.size()))
                                   : TIFFWriteRawStrip(tiff, index, block.data(), static_cast<tmsize_t>(block.size())))
            > 0;
    }
    TIFFClose(tiff);
    return written;
}

struct Picture {
    const char* name;
    std::function<bool(const fs::path&)> write;
};

void printRun(const char* what, const ChildRun& run)
{
    if (run.succeeded) {
        std::printf(
            "  %-8s %8.2f s (processor %.2f s) %7ld MB\n", what, run.seconds, run.processorSeconds, run.peakMegabytes);
    } else {
        // A failed run still shows the child's peak memory.
        std::printf("  %-8s  refused or failed (peak %ld MB)\n", what, run.peakMegabytes);
    }
}

ChildRun timedDecode(const fs::path& path, int side)
{
    return inChild([&](double& seconds) {
        const auto start = Clock::now();
        // A side of 0 asks for the full decode; any other side asks for a preview of that size.
        const cv::Mat pixels = side > 0 ? tl::decodePreview(path, side) : tl::decodeImageFile(path);
        seconds = secondsSince(start);
        return !pixels.empty();
    });
}

// The thumbnail asked for a moment after the large picture's preview began: how long it took.
ChildRun thumbnailBeside(const fs::path& large, const fs::path& small)
{
    return inChild([&](double& seconds) {
        // The large preview runs on its own thread, and the small one starts 300 ms later, so only
        // the small decode is timed while the large one is under way.
        std::thread first([&] { tl::decodePreview(large, previewSide); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        const bool decoded = !tl::decodePreview(small, previewSide).empty();
        seconds = secondsSince(start);
        // The thread is joined before returning, so the child does not exit with the large decode
        // still running.
        first.join();
        return decoded;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The scratch folder is used only when no folder is given on the command line.
    const tl::test::ScratchFolder scratch;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : scratch.path;
    fs::create_directories(folder);

    const std::vector<Picture> pictures {
        { "TIFF 12000x12000 8-bit RGB, deflate, one strip",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 12000, 8, false, { 200, 120, 40 }, 0 });
            } },
        { "TIFF 12000x12000 8-bit RGB, deflate, 64-row strips",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 12000, 8, false, { 200, 120, 40 }, 64 });
            } },
        { "TIFF 16384x16384 16-bit RGBA, deflate, one strip",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 16384, 16, false, { 0x1212, 0x8080, 0xC0C0, 0xFFFF }, 0 });
            } },
        { "TIFF 16384x16384 16-bit RGBA, deflate, one tile",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 16384, 16, false, { 0x1212, 0x8080, 0xC0C0, 0xFFFF }, 0, true });
            } },
        { "TIFF 16384x16384 float grey, 64-row strips",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 16384, 32, true, { 0.5 }, 64 });
            } },
        { "TIFF 16384x16384 float RGB, 64-row strips",
            [](const fs::path& p) {
                return writeFlatTiff(p, { 16384, 32, true, { 0.5, 0.25, 0.75 }, 64 });
            } },
        { "HEIC 16384x16384, grid of 128x128 tiles of 128 px",
            [](const fs::path& p) {
                return tl::test::canEncodeHeic() && tl::test::TiledHeic::write(p, 128, 128, { 150, 90, 170 });
            } },
    };
    const fs::path thumbnail = folder / "thumbnail.jpg";
    // The thumbnail is made once per folder from random pixels, which compress poorly, so its
    // decode has real work to do.
    if (!fs::exists(thumbnail)) {
        cv::Mat pixels(4000, 6000, CV_8UC3);
        cv::randu(pixels, 0, 255);
        cv::imwrite(thumbnail.string(), pixels, { cv::IMWRITE_JPEG_QUALITY, 90 });
    }
    std::printf("Each decode in a child capped at %llu GB of address space; preview %d px.\n",
        static_cast<unsigned long long>(childAddressSpace >> 30), previewSide);
    printRun("6000x4000 JPEG thumbnail alone", timedDecode(thumbnail, previewSide));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        const fs::path path = folder / ("picture" + std::to_string(i));
        // An existing file is reused as it is, so only the first run in a kept folder pays for
        // writing.
        if (!fs::exists(path) && !picture.write(path)) {
            std::printf("%s: could not be written\n", picture.name);
            continue;
        }
        // Size in KB: the byte count shifted right by 10.
        std::printf("%s (%llu KB)\n", picture.name, static_cast<unsigned long long>(fs::file_size(path) >> 10));
        printRun("full", timedDecode(path, 0));
        printRun("preview", timedDecode(path, previewSide));
        printRun("6000x4000 JPEG thumbnail asked beside it", thumbnailBeside(path, thumbnail));
        // Flushed so each picture's lines appear before the next picture's writing and decoding
        // begins.
        std::fflush(stdout);
    }
    return 0;
}
