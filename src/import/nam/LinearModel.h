#pragma once

#include "import/nam/NamBlockModel.h"
#include "import/nam/NamConv.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

/** An FIR filter: y[n] = bias + sum of h[k] x[n - k], the same taps on each of the first
    min(in, out) channels; further output channels are silent. No prewarm. */
class LinearModel : public NamBlockModel
{
public:
    static std::unique_ptr<LinearModel> create (const nlohmann::json& config, const nlohmann::json& weights);

    int getInputChannels() const noexcept override { return inputs; }
    int getOutputChannels() const noexcept override { return outputs; }
    long long getPrewarmLength() const override { return 0; }
    std::optional<long long> getReceptiveField() const override
    {
        return (long long) filter.getShape().kernel;
    }
    std::unique_ptr<NamModel> createCopy() const override { return std::make_unique<LinearModel> (*this); }
    void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                        Eigen::Ref<Eigen::MatrixXf> output) override;

protected:
    void prepare (int maxBlockSize) override;

private:
    int inputs = 1, outputs = 1;
    NamConv filter;
    std::vector<NamConv> channelFilters;
    Eigen::MatrixXf channelIn, channelOut;
};
