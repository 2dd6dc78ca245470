#pragma once

/** Told by the footswitch page that a key's target was changed there and sent to the device; the
    main screen brings its own views up to date. */
class ChangedCTRLSettingsListener
{
public:
    virtual ~ChangedCTRLSettingsListener() = default;

    virtual void ctrlSettingsChanged() = 0;
};
