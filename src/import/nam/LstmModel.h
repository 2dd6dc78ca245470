#pragma once

#include "import/nam/NamBlockModel.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

/** Stacked LSTM layers, run one sample at a time from the state stored in the file, then a
    dense head. Its memory is unbounded, so it has no receptive field. */
class LstmModel : public NamBlockModel
{
public:
    /** `fileRate` is the file's sample rate (-1 when it gives none): it sets the prewarm. */
    static std::unique_ptr<LstmModel> create (const nlohmann::json& config, const nlohmann::json& weights,
                                              double fileRate);

    int getInputChannels() const noexcept override { return inputSize; }
    int getOutputChannels() const noexcept override { return outputs; }
    long long getPrewarmLength() const override { return prewarmLength; }
    std::optional<long long> getReceptiveField() const override { return std::nullopt; }
    std::unique_ptr<NamModel> createCopy() const override { return std::make_unique<LstmModel> (*this); }
    void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                        Eigen::Ref<Eigen::MatrixXf> output) override;

    static constexpr long long longestPrewarm = 10'000'000;

protected:
    void prepare (int maxBlockSize) override;

private:
    struct Layer
    {
        Eigen::MatrixXf gates; // 4H x (input + H): i, f, g, o
        Eigen::VectorXf bias, initialHidden, initialCell;
        Eigen::VectorXf stacked, z, cell; // stacked = [input ; hidden]
        Eigen::ArrayXf squashed;
    };

    void step (const float* sample, bool fast);

    int inputSize = 1, hidden = 1, outputs = 1;
    long long prewarmLength = 1;
    std::vector<Layer> layers;
    Eigen::MatrixXf headWeights;
    Eigen::VectorXf headBias, headOut;
};
