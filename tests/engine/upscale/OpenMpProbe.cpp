// Prints what OpenMP made of its settings in a program that links the upscaler's network: the
// thread count, the settings still in the environment ("-" for none), and OpenMP's own account of
// its settings, in which a spin count of 0 means threads sleep at a barrier at once.
#include "engine/upscale/DnnlNetwork.h"

#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* orNone(const char* value)
{
    return value ? value : "-";
}

} // namespace

int main()
{
    // Any program that can run the network links it, and with it the choice of settings.
    [[maybe_unused]] volatile auto compile = &tl::DnnlNetwork::compile;
    std::printf("threads %d\n", omp_get_max_threads());
    std::printf("environment %s %s\n", orNone(std::getenv("OMP_WAIT_POLICY")), orNone(std::getenv("OMP_NUM_THREADS")));
    std::fflush(stdout);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    omp_display_env(1);
    return 0;
}
