#pragma once

#include "ArtLook.h"
#include "ArtRegistry.h"

/** The pictures of the program, in groups. Each group adds its pictures with their drawing functions. */
namespace Artwork
{
/** Slider tracks, fills and caps, switches, check boxes, the drop-down arrow and the browse buttons. */
void addControls (ArtRegistry& registry, const ArtLook& look);

/** The per-module pictures: chain-strip icons, power buttons and slider fills, and the shared "off" button.
 */
void addModules (ArtRegistry& registry, const ArtLook& look);

/** The main screen's and the preset table's buttons; the captioned ones in English and Chinese. */
void addButtons (ArtRegistry& registry, const ArtLook& look);

/** The About page's pictures. */
void addPages (ArtRegistry& registry, const ArtLook& look);

/** The window title bars' buttons and band, the file box and the table header cells. */
void addWindows (ArtRegistry& registry, const ArtLook& look);

/** The CTRL footswitch page's background with the captions of its two rows of keys. */
void addFootswitch (ArtRegistry& registry, const ArtLook& look);

/** The pedal pages' pictures: the EXP page's captioned background and the numeric field's step arrows. */
void addPedals (ArtRegistry& registry, const ArtLook& look);

/** The start-up screens (disconnected and connected), the firmware notes window's background and the
    info and "iknow" buttons, in English and Chinese. */
void addStartScreens (ArtRegistry& registry, const ArtLook& look);

/** The first-run tips laid over the main screen, in English and Chinese. */
void addTips (ArtRegistry& registry, const ArtLook& look);
/** The main editing screen's background and the shown module's on/off button. */
void addMainView (ArtRegistry& registry, const ArtLook& look);
/** The firmware update page's background, in English and Chinese. */
void addFirmwarePage (ArtRegistry& registry, const ArtLook& look);
/** The help and release-notes pages' backgrounds and buttons, in English and Chinese. */
void addInfoPages (ArtRegistry& registry, const ArtLook& look);
/** The general settings page's background with the captions of its controls, in English and Chinese. */
void addGeneralPage (ArtRegistry& registry, const ArtLook& look);

inline void addAll (ArtRegistry& registry, const ArtLook& look)
{
    addControls (registry, look);
    addModules (registry, look);
    addButtons (registry, look);
    addPages (registry, look);
    addWindows (registry, look);
    addFootswitch (registry, look);
    addPedals (registry, look);
    addStartScreens (registry, look);
    addTips (registry, look);
    addMainView (registry, look);
    addFirmwarePage (registry, look);
    addInfoPages (registry, look);
    addGeneralPage (registry, look);
}
} // namespace Artwork
