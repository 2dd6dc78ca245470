#pragma once

#include "import/nam/NamBlockModel.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

/** Builds a model from a parsed file object, or a nested model object inside one. */
class NamModelFactory
{
public:
    static std::unique_ptr<NamBlockModel> build (const nlohmann::json& root, int depth, bool fastTanhSwitch);

    /** Throws unless `version` is "MAJOR.MINOR.PATCH" from 0.5.0 up to any 0.7.x. */
    static void checkVersion (const nlohmann::json& version);

    /** The file's rate, or -1 when it gives none. */
    static double readSampleRate (const nlohmann::json& root);
};
