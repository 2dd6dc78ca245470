/*
 * Builds a container from a list of nested models and deep-copies it. create runs each entry
 * through NamModelFactory one level deeper and keeps its size limit and its model at the same
 * index of two vectors. The order of the list matters, because the last entry is the one that
 * runs.
 */
#include "import/nam/SlimmableModel.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamModelFactory.h"

std::unique_ptr<SlimmableModel> SlimmableModel::create (const nlohmann::json& config,
                                                        const nlohmann::json& weights, double fileRate,
                                                        int depth, bool fast)
{
    const auto& list = NamJson::requireArray (config, "submodels", false);
    if (! weights.empty())
        throw NamLoadError ("a SlimmableContainer's own \"weights\" must be empty");
    if (list.size() > 64)
        throw NamLoadError ("a SlimmableContainer has more than 64 submodels");

    auto model = std::make_unique<SlimmableModel>();
    for (const auto& entry : list)
    {
        const auto maxValue = NamJson::number (NamJson::require (entry, "max_value"), "max_value");
        // Equal limits are refused too: 0.3, 0.6, 1.0 passes, while 0.5, 0.5, 1.0 fails at the
        // second entry.
        if (! model->maxValues.empty() && maxValue <= model->maxValues.back())
            throw NamLoadError ("the submodels' \"max_value\" entries do not strictly increase");
        const auto& nested = NamJson::require (entry, "model");
        auto submodel = NamModelFactory::build (nested, depth + 1, fast);
        const auto rate = NamModelFactory::readSampleRate (nested);
        // The rates are compared only when both are given, so a submodel without a rate is
        // accepted in a container that has one, and the other way round.
        if (rate > 0 && fileRate > 0 && rate != fileRate)
            throw NamLoadError ("a submodel's sample rate differs from the container's");
        // The container reports one channel each way whatever it holds, so a wider submodel would
        // break that promise to its callers.
        if (submodel->getInputChannels() != 1 || submodel->getOutputChannels() != 1)
            throw NamLoadError ("a submodel does not have one input and one output channel");
        model->maxValues.push_back (maxValue);
        model->submodels.push_back (std::move (submodel));
    }
    if (model->maxValues.back() < 1.0)
        throw NamLoadError ("the last submodel's \"max_value\" is below 1");
    return model;
}

// The submodels are held by unique_ptr and need a copy of their own, so that two containers never
// share processing state. createCopy returns the base type; the cast back requires that every
// submodel's createCopy makes a NamBlockModel.
SlimmableModel::SlimmableModel (const SlimmableModel& other)
    : NamBlockModel (other)
    , maxValues (other.maxValues)
{
    for (const auto& submodel : other.submodels)
        submodels.emplace_back (static_cast<NamBlockModel*> (submodel->createCopy().release()));
}
