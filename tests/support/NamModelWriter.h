#pragma once

#include "support/NamGeneratedModel.h"
#include "support/NamWaveNetSpec.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/**
    Writes small ".nam" models of every architecture and option from a seed, with weights scaled to
    each tensor's fan-in so that outputs stay moderate. The same seed writes the same files.
*/
class NamModelWriter
{
public:
    explicit NamModelWriter (std::uint32_t seed = 17);

    NamGeneratedModel linear (const std::string& name, int taps, bool bias, int inChannels = 1,
                              int outChannels = 1, const std::string& implementation = {});
    NamGeneratedModel convNet (const std::string& name, int channels, const std::vector<int>& dilations,
                               bool batchNorm, const nlohmann::json& activation, int groups = 1,
                               int inChannels = 1, int outChannels = 1);
    NamGeneratedModel lstm (const std::string& name, int layers, int hidden, std::optional<double> rate,
                            int outChannels = 1);
    NamGeneratedModel waveNet (const std::string& name, const NamWaveNetSpec& spec,
                               const std::string& version = "0.6.0", std::optional<double> rate = 48000.0);
    NamGeneratedModel slimmableContainer (const std::string& name,
                                          const std::vector<std::pair<double, NamGeneratedModel>>& submodels,
                                          std::optional<double> rate = 48000.0);

    /** Two arrays of ten layers, kernel 3, dilations 1 to 512, 16 then 8 channels, heads 8 and 1,
        Tanh, no gating. */
    NamGeneratedModel standardWaveNet();

    /** Two arrays of 3 then 2 channels (two layers then one), kernel 3, Tanh, no gating, legacy form. */
    NamGeneratedModel smallLegacyWaveNet();

    /** Every architecture and option, the standard WaveNet included. */
    std::vector<NamGeneratedModel> everyModel();

    /** Replaces the model's own weights list by seeded values of the length its config needs. */
    void fillWeights (nlohmann::json& model);

    static NamLayerArraySpec standardArray (int inputSize, int channels, int headSize, bool headBias);

private:
    double uniform (double low, double high);
    nlohmann::json shell (const std::string& architecture, const std::string& version,
                          std::optional<double> rate, nlohmann::json config);

    std::uint64_t state;
};
