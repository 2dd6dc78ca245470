#pragma once

// The numbers MIDIListener passes for the item of a CTRL or EXP value and for a global setting. The
// pages post them on as command ids (the EXP page 75 + item, the CTRL page and the main screen 98 +
// item, the settings page the setting id itself), so every number must stay as it is.

/** The items of MIDIListener::ctrlExpSettingReceived. */
namespace CtrlExpItem
{
/** The six CTRL footswitch targets c11, c12, c13, c21, c22, c23: items 0 to 5, the item being the
    footswitch's CMD_CTRL_ASSIGN offset. The value is the module index 0-8, or -1 for none. */
constexpr int firstCtrl = 0;
constexpr int ctrlCount = 6;
constexpr int ctrl (int footswitch) noexcept
{
    return firstCtrl + footswitch;
}
constexpr bool isCtrl (int item) noexcept
{
    return item >= firstCtrl && item < firstCtrl + ctrlCount;
}

/** EXP assignment 0, 1 or 2 changed (module, effect code, parameter), or the module it points at got
    a new effect: items 6, 7, 8. The value is 0. */
constexpr int expAssignment (int assignment) noexcept
{
    return 6 + assignment;
}

/** The minimum and maximum of EXP assignment 0, 1 or 2: items 9 and 10, 11 and 12, 13 and 14. The
    value is the integer part of the stored range value. */
constexpr int expMin (int assignment) noexcept
{
    return 9 + 2 * assignment;
}
constexpr int expMax (int assignment) noexcept
{
    return 10 + 2 * assignment;
}

/** The volume pedal's range (expVolumeMin, expVolumeMax): the integer part of the stored value. */
constexpr int expVolumeMin = 15;
constexpr int expVolumeMax = 16;
/** The volume pedal's position (expVolume, 0 post, 1 pre): the 16-bit value. */
constexpr int expVolume = 17;
/** The pedal selection (CMD_EXP_SELECT, stored as expTarget): the 16-bit value. */
constexpr int expSelect = 18;

constexpr int firstExp = expAssignment (0);
constexpr int lastExp = expSelect;
constexpr bool isExp (int item) noexcept
{
    return item >= firstExp && item <= lastExp;
}
} // namespace CtrlExpItem

/** The setting ids of MIDIListener::globalSettingReceived, one per device-wide gParam value. */
namespace GlobalSettingId
{
constexpr int workMode = 112;      // gWorkMode, 0x20001
constexpr int volume = 114;        // gVolume, 0x20003
constexpr int usbRecLevel = 115;   // gUsbRecLevel, 0x20005
constexpr int input = 116;         // gInput, 0x20004
constexpr int usbAudioLeft = 118;  // gUsbAudioLeft, 0x20007
constexpr int usbAudioRight = 119; // gUsbAudioRight, 0x20008
constexpr int noCabLeft = 125;     // gNoCabLeft, 0x2000A
constexpr int noCabRight = 126;    // gNoCabRight, 0x2000B
constexpr int usbMonitorVol = 127; // gUsbMonitorVol, 0x20006
} // namespace GlobalSettingId
