#pragma once

/** Told when a preset's modified flag changes. */
class PresetListener
{
public:
    virtual ~PresetListener() = default;

    virtual void presetModifiedChanged() {}
};
