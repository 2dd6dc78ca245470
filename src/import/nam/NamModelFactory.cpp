/*
 * Turns one JSON model object into a concrete block model. build checks the nesting depth and the
 * version, picks out the common keys, lets the class named by the architecture create itself, then
 * attaches the sample rate and metadata. SlimmableModel and WaveNetModel call build again with
 * depth + 1 for the models inside them, so a nested object passes the same checks as a whole file.
 */
#include "import/nam/NamModelFactory.h"

#include "import/nam/ConvNetModel.h"
#include "import/nam/LinearModel.h"
#include "import/nam/LstmModel.h"
#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"
#include "import/nam/SlimmableModel.h"
#include "import/nam/WaveNetModel.h"

#include <array>
#include <cmath>

namespace
{
// An absent level stays an empty optional, so callers can tell it from a level of 0. The value is
// read as a number first and then narrowed to the field's type.
template <typename Value>
std::optional<Value> readLevel (const nlohmann::json& metadata, const char* key)
{
    if (! NamJson::has (metadata, key))
        return std::nullopt;
    return (Value) NamJson::number (metadata[key], std::string ("metadata ") + key);
}

void readMetadata (const nlohmann::json& root, NamModel& model)
{
    if (! NamJson::has (root, "metadata"))
        return;
    const auto& metadata = root["metadata"];
    if (! metadata.is_object())
        throw NamLoadError ("\"metadata\" is neither an object nor null");
    model.loudness = readLevel<double> (metadata, "loudness");
    model.inputLevelDbu = readLevel<float> (metadata, "input_level_dbu");
    model.outputLevelDbu = readLevel<float> (metadata, "output_level_dbu");
}
} // namespace

// Reads the text one character at a time into three numbers. A dot counts only after at least one
// digit and only twice, so "0.5.4" gives 0, 5 and 4, while "0..5" and "0.5.0-a" are refused at the
// first character that does not fit.
void NamModelFactory::checkVersion (const nlohmann::json& version)
{
    if (! version.is_string())
        throw NamLoadError ("\"version\" is not a string");
    const auto text = version.get<std::string>();

    // Nine digits at most per part keep the value at or below 999999999, which fits a long even
    // where that has 32 bits.
    std::array<long, 3> parts {};
    size_t part = 0, digits = 0;
    for (const char c : text)
    {
        if (c == '.' && digits > 0 && part < 2)
        {
            ++part;
            digits = 0;
        }
        else if (c >= '0' && c <= '9' && digits < 9)
        {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        }
        else
            throw NamLoadError ("version \"" + text + "\" is not MAJOR.MINOR.PATCH");
    }
    // Catches text that ends too early: "0.5" has seen one dot only, and "0.5." has no digit in
    // its last part.
    if (part != 2 || digits == 0)
        throw NamLoadError ("version \"" + text + "\" is not MAJOR.MINOR.PATCH");

    // The patch number is not compared. 0.4.9 is too old, 0.8.0 exceeds the minor limit, and any
    // major number above 0 is refused.
    const bool tooOld = parts[0] == 0 && parts[1] < 5;
    if (parts[0] > 0 || parts[1] > 7 || tooOld)
        throw NamLoadError ("version " + text + " is not supported (0.5.0 to 0.7.x are)");
}

// The -1 for an absent rate is compared as it stands by WaveNetModel, while SlimmableModel treats
// any rate that is not above 0 as unknown.
double NamModelFactory::readSampleRate (const nlohmann::json& root)
{
    if (! NamJson::has (root, "sample_rate"))
        return -1.0;
    const auto rate = NamJson::number (root["sample_rate"], "sample_rate");
    if (rate <= 0.0)
        throw NamLoadError ("\"sample_rate\" is not positive");
    return rate;
}

std::unique_ptr<NamBlockModel> NamModelFactory::build (const nlohmann::json& root, int depth, bool fast)
{
    // The file itself has depth 0, so depths 1 to 4 are accepted and a model at depth 5 is
    // refused. This bounds the recursion through nested models.
    if (depth > NamLimits::nesting)
        throw NamLoadError ("models are nested more than " + std::to_string (NamLimits::nesting) + " deep");
    if (! root.is_object())
        throw NamLoadError (depth == 0 ? "the file is not a JSON object" : "a nested model is not an object");

    checkVersion (NamJson::require (root, "version"));
    const auto architecture = NamJson::requireString (root, "architecture");
    const auto& config = NamJson::requireObject (root, "config");
    const auto& weights = NamJson::requireArray (root, "weights", true);
    const double rate = readSampleRate (root);

    std::unique_ptr<NamBlockModel> model;
    if (architecture == "Linear")
        model = LinearModel::create (config, weights);
    else if (architecture == "ConvNet")
        model = ConvNetModel::create (config, weights, fast);
    else if (architecture == "LSTM")
        model = LstmModel::create (config, weights, rate);
    else if (architecture == "WaveNet")
        model = WaveNetModel::create (config, weights, rate, depth, fast);
    else if (architecture == "SlimmableContainer")
        model = SlimmableModel::create (config, weights, rate, depth, fast);
    else
        throw NamLoadError ("unknown architecture \"" + architecture + "\"");

    // Set after creation, since not every create function is given the rate.
    model->setExpectedSampleRate (rate);
    readMetadata (root, *model);
    return model;
}
