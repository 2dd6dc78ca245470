#pragma once

class PresetInfoModel;

/** Told by the preset table which stored preset became the current one; the main screen sends the
    selection to the device and shows the new current preset. */
class PresetSelectListener
{
public:
    virtual ~PresetSelectListener() = default;

    /** `selected` is the table's own record, valid during the call only. */
    virtual void presetSelected (PresetInfoModel* selected) = 0;

    /** Never called. */
    virtual void spareA() = 0;
};
