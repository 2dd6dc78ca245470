#include "import/nam/NamModel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace
{
// Chunks shorter than this spend more on their warm-up and prewarm than they save.
constexpr long long shortestChunk = 16384;

void runSequential (NamModel& model, const float* input, float* output, long long count, int maxBlockSize)
{
    const int inputs = model.getInputChannels();
    const int outputs = model.getOutputChannels();
    const int block = std::max (1, maxBlockSize);
    // Only the first channel is fed and kept; further channels see silence.
    std::vector<float> silence ((size_t) block, 0.0f),
        discard ((size_t) block * (size_t) std::max (outputs, 1));
    std::vector<const float*> in ((size_t) inputs, silence.data());
    std::vector<float*> out ((size_t) outputs);
    for (int c = 1; c < outputs; ++c)
        out[(size_t) c] = discard.data() + (size_t) c * (size_t) block;

    for (long long start = 0; start < count; start += block)
    {
        const int frames = (int) std::min<long long> (block, count - start);
        in[0] = input + start;
        out[0] = output + start;
        model.process (in.data(), out.data(), frames);
    }
}
} // namespace

void NamModel::processWhole (const float* input, float* output, long long count, double sampleRate,
                             int maxBlockSize, int threads)
{
    if (count <= 0)
        return;

    const auto field = getReceptiveField();
    const auto cores =
        threads > 0 ? (long long) threads : (long long) std::max (1u, std::thread::hardware_concurrency());
    const auto chunks = field ? std::min (cores, count / std::max (shortestChunk, 4 * *field)) : 1;
    if (chunks <= 1)
    {
        reset (sampleRate, maxBlockSize);
        runSequential (*this, input, output, count, maxBlockSize);
        return;
    }

    // The model is causal and forgets input older than its receptive field, so a chunk run from
    // the reset state after that much preceding input gives what the whole run would give.
    const long long warmUp = *field;
    std::vector<std::exception_ptr> failures ((size_t) chunks);
    std::vector<std::thread> workers;
    for (long long chunk = 0; chunk < chunks; ++chunk)
    {
        const long long start = count * chunk / chunks;
        const long long end = count * (chunk + 1) / chunks;
        workers.emplace_back (
            [=, &failures]
            {
                try
                {
                    auto copy = createCopy();
                    copy->reset (sampleRate, maxBlockSize);
                    const long long from = std::max (0LL, start - warmUp);
                    std::vector<float> scratch ((size_t) (start - from));
                    runSequential (*copy, input + from, scratch.data(), start - from, maxBlockSize);
                    runSequential (*copy, input + start, output + start, end - start, maxBlockSize);
                }
                catch (...)
                {
                    failures[(size_t) chunk] = std::current_exception();
                }
            });
    }
    for (auto& worker : workers)
        worker.join();
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception (failure);
}
