/*
 * Reads a modulation's settings, counts its weights, and scales and optionally offsets a signal by
 * values mapped from the condition. The count is where the groups are checked, so it belongs
 * before construction, and preparing must come before applying. Applying is only meant for an
 * active setting.
 */
#include "import/nam/NamFilm.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"

NamFilm::Setting NamFilm::Setting::fromJson (const nlohmann::json& config, const char* key)
{
    Setting result;
    // Missing or null leaves the modulation inactive.
    if (! NamJson::has (config, key))
        return result;
    const auto& value = config[key];
    if (value.is_boolean())
    {
        // A plain true keeps the defaults: shift on, one group.
        result.active = value.get<bool>();
        return result;
    }
    if (! value.is_object())
        throw NamLoadError (std::string ("\"") + key + "\" is neither false nor an object");
    result.active = NamJson::optionalBool (value, "active", true);
    result.shift = NamJson::optionalBool (value, "shift", true);
    result.groups = (int) NamJson::optionalInt (value, "groups", 1, 1, NamLimits::channels);
    return result;
}

std::uint64_t NamFilm::weightCount (const Setting& setting, int conditionSize, int width, const char* key)
{
    if (! setting.active)
        return 0;
    if (conditionSize % setting.groups != 0 || setting.rows (width) % setting.groups != 0)
        throw NamLoadError (std::string ("the groups of \"") + key + "\" do not divide its channels");
    const auto rows = (std::uint64_t) setting.rows (width);
    // A condition of 1 and width 8 with shift give 16 rows: 16 * 1 weights + 16 biases = 32.
    return rows * (std::uint64_t) (conditionSize / setting.groups) + rows;
}

NamFilm::NamFilm (const Setting& s, int conditionSize, int w, NamWeights& weights)
    : setting (s)
    , width (w)
{
    if (! setting.active)
        return;
    // Kernel stays 1, so the map keeps no history and prepare() need not touch it.
    NamConv::Shape shape;
    shape.inputs = conditionSize;
    shape.outputs = setting.rows (width);
    shape.groups = setting.groups;
    shape.bias = true;
    map = NamConv (shape, weights);
}

void NamFilm::prepare (int maxBlock)
{
    if (setting.active)
        modulation.resize (setting.rows (width), maxBlock);
}

void NamFilm::apply (Eigen::Ref<Eigen::MatrixXf> signal, const Eigen::Ref<const Eigen::MatrixXf>& condition)
{
    const auto frames = signal.cols();
    auto m = modulation.leftCols (frames);
    map.process (condition, m);
    // The upper rows are the scales and the lower ones the offsets; the scale must be applied
    // first.
    signal = signal.cwiseProduct (m.topRows (width));
    if (setting.shift)
        signal += m.bottomRows (width);
}
