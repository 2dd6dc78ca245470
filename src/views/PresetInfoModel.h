#pragma once

#include <juce_core/juce_core.h>

class PresetModel;

/** One row of the preset table: what a stored preset shows, taken when the record is made. A plain
    record; a type outside the style table counts as style 0. */
class PresetInfoModel
{
public:
    /** From the preset's "ppID", "ppBank", "ppName", "ppType", "ppNotes" and "ppAuthor". */
    explicit PresetInfoModel (PresetModel& preset);
    /** The fields, with the type name taken again from the style table. */
    PresetInfoModel (const PresetInfoModel& other);
    PresetInfoModel& operator= (const PresetInfoModel& other);
    ~PresetInfoModel();

    /** The style table's entry for the type now: a renamed style shows its new name. */
    juce::String getTypeName() const;

    /** The type itself when it names a style, else 0. */
    static int styleIndexOf (int type);

    int patchIndex = 0; // slot 0..98 within the bank
    int bank = 0;       // 1 factory, 0 user
    juce::String name;
    juce::String notes;
    juce::String author;
    juce::String typeName; // the style's name when the record was made
    int type = 0;          // 0..59

private:
    JUCE_LEAK_DETECTOR (PresetInfoModel)
};
