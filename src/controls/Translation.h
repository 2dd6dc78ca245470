#pragma once

#include <juce_core/juce_core.h>

/** The program's one current translation: the framework's localised strings, which TRANS and
    juce::translate read. Texts and some image file names pass through it before use. */
namespace Translation
{
/** Makes the translation file the current translation, its keys matched ignoring case. A file that
    is missing, unreadable, larger than a translation can be or not text leaves an empty translation
    (every text untranslated). Returns whether the file was installed. */
bool install (const juce::File& translationFile);

/** Removes the current translation. */
void clear();

/** The translation of an image file name ("update_btn.png" may give "update_btn_cn.png"). A
    translation that is no plain file name (empty, or naming a folder) is ignored: the name is used
    as it stands. */
juce::String fileName (const juce::String& imageFileName);
} // namespace Translation
