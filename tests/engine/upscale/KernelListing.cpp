// kernel_listing MODEL SIDE: builds the network for a SIDE x SIDE input with the kernels chosen for
// this processor, prints "kernels ISA PRECISION LAYOUT" and runs one pass, so that oneDNN's verbose
// lines (ONEDNN_VERBOSE=1) name every primitive's implementation after it.
#include "engine/upscale/DnnlNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const auto graph = tl::readOnnxGraph(argv[1]);
    const int side = std::atoi(argv[2]);
    if (!graph || side <= 0) return 1;
    const tl::TensorShape input { 3, side, side };
    const auto built = tl::buildNetwork(*graph, input, tl::KernelChoice::forThisProcessor());
    if (!built) return 1;
    std::printf("kernels %s %s %s\n", built->kernels.isa.c_str(), built->kernels.precisionName().c_str(),
        built->kernels.layoutName().c_str());
    std::fflush(stdout);
    const std::vector<float> values(input.elements(), 0.5f);
    return built->network->run(values.data()) ? 0 : 1;
}
