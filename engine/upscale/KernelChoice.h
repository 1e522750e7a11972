#pragma once

#include "engine/upscale/NetworkPlan.h"

#include <string>

namespace tl {

// What the network is built for on the processor oneDNN says it runs on (capped, where the user
// caps it, by ONEDNN_MAX_CPU_ISA): f32 in 8-channel blocks for AVX2's kernels, in 16-channel blocks
// for AVX-512's, and bfloat16 channels-last for AMX's, which run it over three times faster than f32.
// TIDELUMINE_UPSCALE_PRECISION=f32 keeps the full precision everywhere.
struct KernelChoice {
    std::string isa; // as ONEDNN_MAX_CPU_ISA spells it: AVX2, AVX512_CORE, AVX512_CORE_AMX, ...
    ActivationFormat format;

    static KernelChoice forThisProcessor();
    // The same processor's choice in full precision, for where a half-precision network cannot be built.
    KernelChoice inFullPrecision() const;

    std::string precisionName() const { return format.halfPrecision ? "bf16" : "f32"; }
    std::string layoutName() const;
};

} // namespace tl
