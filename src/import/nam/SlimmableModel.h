/*
 * Wraps several complete models and forwards the prewarm length, receptive field, preparation and
 * processing to one of them, the last in the list. The container does no signal work of its own.
 * create must have filled the list before any of these calls, since a default-constructed object
 * has no model to forward to.
 */
#pragma once

#include "import/nam/NamBlockModel.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

/** A container of complete models of growing size; the largest runs unless a smaller size is
    chosen. One channel in and one out. */
class SlimmableModel : public NamBlockModel
{
public:
    static std::unique_ptr<SlimmableModel> create (const nlohmann::json& config,
                                                   const nlohmann::json& weights, double fileRate, int depth,
                                                   bool fastTanhSwitch);

    SlimmableModel() = default;
    SlimmableModel (const SlimmableModel& other);

    int getInputChannels() const noexcept override { return 1; }
    int getOutputChannels() const noexcept override { return 1; }
    long long getPrewarmLength() const override { return active().getPrewarmLength(); }
    std::optional<long long> getReceptiveField() const override { return active().getReceptiveField(); }
    std::unique_ptr<NamModel> createCopy() const override { return std::make_unique<SlimmableModel> (*this); }
    void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                        Eigen::Ref<Eigen::MatrixXf> output) override
    {
        active().processMatrix (input, output);
    }

protected:
    /* Only the active submodel gets its buffers. Code that let another one run would have to
       prepare that one first. */
    void prepare (int maxBlockSize) override { active().prepareWithoutPrewarm (maxBlockSize); }

private:
    /* Undefined on an empty list. It is const yet returns a mutable model, because a const
       unique_ptr does not make its target const; the const getters and the processing calls can
       therefore share it. */
    NamBlockModel& active() const { return *submodels.back(); }

    std::vector<std::unique_ptr<NamBlockModel>> submodels;
    std::vector<double> maxValues;
};
