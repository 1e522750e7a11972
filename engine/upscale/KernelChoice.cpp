/*
 * Chooses the activation layout and precision for the processor oneDNN reports. The choice can be
 * forced to f32 through an environment variable, and KernelChoice also names its ISA, precision
 * and layout for display.
 */
#include "engine/upscale/KernelChoice.h"

#include <oneapi/dnnl/dnnl.hpp>

#include <cstdlib>
#include <string_view>

namespace tl {
namespace {

using Isa = dnnl::cpu_isa;

// Any enum value not listed, Isa::all included, is reported as ALL.
std::string isaName(Isa isa)
{
    switch (isa) {
    case Isa::sse41:
        return "SSE41";
    case Isa::avx:
        return "AVX";
    case Isa::avx2:
        return "AVX2";
    case Isa::avx2_vnni:
        return "AVX2_VNNI";
    case Isa::avx512_mic:
        return "AVX512_MIC";
    case Isa::avx512_mic_4ops:
        return "AVX512_MIC_4OPS";
    case Isa::avx512_core:
        return "AVX512_CORE";
    case Isa::avx512_core_vnni:
        return "AVX512_CORE_VNNI";
    case Isa::avx512_core_bf16:
        return "AVX512_CORE_BF16";
    case Isa::avx512_core_amx:
        return "AVX512_CORE_AMX";
    case Isa::all:
        break;
    }
    return "ALL";
}

bool fullPrecisionAsked()
{
    // Only the exact text f32 counts; an unset variable or any other spelling keeps the
    // processor's choice.
    const char* asked = std::getenv("TIDELUMINE_UPSCALE_PRECISION");
    return asked && std::string_view(asked) == "f32";
}

} // namespace

KernelChoice KernelChoice::forThisProcessor()
{
    const auto isa = dnnl::get_effective_cpu_isa();
    KernelChoice choice { isaName(isa), {} };
    switch (isa) {
    case Isa::avx512_core_amx:
        // bfloat16 pays only where AMX multiplies it: AVX512-BF16 alone runs it slower than f32.
        choice.format = { TensorLayout::channelsLast, 16, true };
        break;
    case Isa::avx512_mic:
    case Isa::avx512_mic_4ops:
    case Isa::avx512_core:
    case Isa::avx512_core_vnni:
    case Isa::avx512_core_bf16:
        choice.format = { TensorLayout::blocked, 16, false };
        break;
    default:
        choice.format = { TensorLayout::blocked, 8, false };
        break;
    }
    return fullPrecisionAsked() ? choice.inFullPrecision() : choice;
}

KernelChoice KernelChoice::inFullPrecision() const
{
    // A choice already in f32 comes back unchanged. A half-precision one becomes 16-channel
    // blocked f32 whatever the ISA, so an AMX machine falls back to AVX-512-style blocks.
    if (!format.halfPrecision) return *this;
    return { isa, { TensorLayout::blocked, 16, false } };
}

std::string KernelChoice::layoutName() const
{
    if (format.layout == TensorLayout::channelsLast) return "nhwc";
    if (format.layout == TensorLayout::planar) return "nchw";
    // Any blocked width other than 8 is named nChw16c, matching descOf.
    return format.blockChannels == 8 ? "nChw8c" : "nChw16c";
}

} // namespace tl
