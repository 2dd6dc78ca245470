#pragma once

#include "controls/DefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <string>

/** One language at one scale: a screenshot is taken in each of the four. */
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

/** "en-1.0", "zh-0.8": the screenshot file's suffix. */
inline juce::String caseName (const ScreenCase& c)
{
    return juce::String (c.language == UiLanguage::chinese ? "zh" : "en") + "-" + juce::String (c.scale, 1);
}

/** English and Chinese, each at 1.0 and 0.8. */
inline auto everyScreenCase()
{
    return ::testing::Values (
        ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
        ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f });
}

/** The test's name for a case: its suffix in letters, digits and underscores. */
inline std::string screenCaseTestName (const ::testing::TestParamInfo<ScreenCase>& info)
{
    return caseName (info.param).replace ("-", "_").replace (".", "_").toStdString();
}
