#pragma once

#include <filesystem>

namespace tl::bench {

// One line per processor kind this machine can stand for (oneDNN capped to it in the worker's
// environment) with what the worker builds for it, its time, processor time and arithmetic rate per
// 512x512 tile, the share of the kind's peak and of the time spent outside oneDNN's primitives:
//   upscale isa=AVX2 precision=f32 layout=nChw8c tile_s=4.1 cpu_s=31.0 gflops=930 peak=62% outside=3%
// then, where AMX runs bfloat16, how far its output is from f32's over the photographs:
//   upscale bf16-vs-f32 psnr_min=53.1 max_levels=2
void printIsaTable(const std::filesystem::path& model, int tiles);

} // namespace tl::bench
