#include "support/PresetViewFixture.h"

#include "foundation/SharedKeys.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

namespace
{
// Invented names, ten characters at most as the device keeps them.
const char* const factoryNames[] = { "Glass Tone", "Amber Lead", "Deep Fuzz",  "Soft Chime", "Iron Grit",
                                     "Warm Jazz",  "Blue Hour",  "Neon Funk",  "Big Rock",   "Slow Burn",
                                     "Sky Echo",   "Dust Road",  "Clean Lift", "Hot Wire",   "Night Bus" };
const char* const userNames[] = { "My Clean",   "Gig Lead",  "Solo Boost", "Rain Pad", "Chorus Day",
                                  "Tight Riff", "Slap Bass", "Wide Verb",  "Old Tape", "Open Road" };
const char* const authors[] = { "Studio North", "R. Vale", "Mia Torren", "Ken Brook", "House Set" };
const char* const notes[] = { "Bright clean tone for rhythm parts", "Singing lead with a long delay",
                              "Thick fuzz, keep the volume down", "Gentle chorus for arpeggios",
                              "Tight gain for palm mutes" };
const char* const userStyles[] = { "01 Ambient", "02 Worship", "03 Surf", "04 Lo-Fi" };
constexpr int firstNamedUserStyle = 11;
} // namespace

void PresetViewFixture::SetUp()
{
    TransferFixture::SetUp();
    auto& styles = *ConstVar::getInstance();
    // The style table is shared through a singleton, so the whole of it is saved before the first
    // change, not just the four entries renamed here.
    for (int i = 0; i < ConstVar::typeNameCount; ++i)
        stylesBefore[(size_t) i] = styles.getTypeName (i);
    for (int i = 0; i < (int) std::size (userStyles); ++i)
        styles.setTypeName (firstNamedUserStyle + i, userStyles[i]);
    fillBanks();
    // Selected after the banks are filled, so the current preset already has its test name and
    // fields.
    model().selectPreset (1, 0);

    if (usesApplicationLook())
        look = std::make_unique<ScopedApplicationLook> (language());
    host = std::make_unique<TestHostWindow> (scale());
    ASSERT_TRUE (host->isReady());
    boxes = std::make_unique<RecordingModalSeam>();
    screen = std::make_unique<PresetScreenStandIn>();
    buildView();
    view->refreshPresetList();
    player = std::make_unique<InputDriver>();
    // Start-up traffic is delivered and thrown away, and the recorded calls are cleared, so a test
    // sees only what it causes itself.
    exchange();
    takeSent();
    screen->calls.clear();
}

void PresetViewFixture::TearDown()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // TearDown also runs after a failed assertion in SetUp, when the player and the view may not
    // exist yet.
    if (player != nullptr)
        player->settle();
    player.reset();
    view.reset();
    screen.reset();
    boxes.reset();
    host.reset();
    look.reset();
    for (int i = 0; i < ConstVar::typeNameCount; ++i)
        ConstVar::getInstance()->setTypeName (i, stylesBefore[(size_t) i]);
    TransferFixture::TearDown();
}

void PresetViewFixture::buildView()
{
    view = std::make_unique<PresetView> (*screen, &host->getView());
    screen->attach (*view);
    host->setPresets (*view);
}

//==============================================================================
juce::String PresetViewFixture::nameOf (int bank, int slot)
{
    // Slots past the list get a numbered name counted from 1: with 15 factory names, slot 15 is
    // "Factory 16".
    if (bank == 1)
        return slot < (int) std::size (factoryNames) ? juce::String (factoryNames[slot])
                                                     : "Factory " + juce::String (slot + 1);
    return slot < (int) std::size (userNames) ? juce::String (userNames[slot])
                                              : "Patch " + juce::String (slot + 1);
}

juce::String PresetViewFixture::authorOf (int bank, int slot)
{
    // Adding the bank shifts the lists against each other, so the same slot has different authors
    // in the two banks: slot 0 takes entry 0 in the user bank and entry 1 in the factory bank.
    return authors[(size_t) (slot + bank) % std::size (authors)];
}

juce::String PresetViewFixture::notesOf (int, int slot)
{
    return notes[(size_t) slot % std::size (notes)];
}

// Factory slots cycle through styles 0 to 10 and user slots through 0 to 14. Slot 12 therefore
// gets style 1 in the factory bank, but 12, a named user style, in the user bank.
int PresetViewFixture::typeOf (int bank, int slot)
{
    // The user bank also uses the named user styles.
    return bank == 1 ? slot % 11 : slot % (firstNamedUserStyle + (int) std::size (userStyles));
}

void PresetViewFixture::fillBanks()
{
    for (int bank : { 0, 1 })
        for (int slot = 0; slot < ConstVar::presetsPerBank; ++slot)
        {
            auto& preset = stored (bank, slot);
            preset.setPropertyText (SharedKeys::ppName, nameOf (bank, slot));
            preset.setPropertyText (SharedKeys::ppAuthor, authorOf (bank, slot));
            preset.setPropertyText (SharedKeys::ppNotes, notesOf (bank, slot));
            preset.setPropertyText (SharedKeys::ppType, juce::String (typeOf (bank, slot)));
            // Setting a property can mark a preset as modified, which editCurrentPreset relies on,
            // so the flag is cleared to let the presets start unedited.
            preset.setModified (false);
        }
}

void PresetViewFixture::editCurrentPreset()
{
    current().setPropertyText (SharedKeys::ppBPM, "133");
    ASSERT_TRUE (current().modified);
}

//==============================================================================
juce::Point<float> PresetViewFixture::rowSpot (int row)
{
    auto& table = view->getTable();
    // The row is scrolled into view before its position is read, since a click can only reach a
    // row that is on screen.
    table.scrollToEnsureRowIsOnscreen (row);
    player->settle();
    return table.getRowPosition (row, true).getCentre().toFloat();
}

void PresetViewFixture::clickRow (int row)
{
    player->click (view->getTable(), rowSpot (row));
}

void PresetViewFixture::clickBank (int bank)
{
    player->click (bank == 1 ? view->getFactoryBankButton() : view->getUserBankButton());
}

void PresetViewFixture::typeSearch (const juce::String& text)
{
    player->click (view->getSearchBar().getEditor());
    player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    // Typing an empty text would leave the selected old text in place, so it is deleted with a key
    // press.
    if (text.isEmpty())
        player->pressKey (juce::KeyPress::backspaceKey);
    else
        player->type (text);
}

void PresetViewFixture::search (const juce::String& text)
{
    typeSearch (text);
    player->pressKey (juce::KeyPress::returnKey);
}

void PresetViewFixture::typeInto (juce::Label& field, const juce::String& text)
{
    player->click (field);
    // The assertion leaves only this helper; the calling test goes on unless it checks for the
    // failure.
    ASSERT_NE (field.getCurrentTextEditor(), nullptr) << "the field opens no editor";
    player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    player->type (text);
    player->pressKey (juce::KeyPress::returnKey);
}

void PresetViewFixture::edit (juce::Label& field, const juce::String& text)
{
    // Synchronous notification: the label's listeners have run when this returns, and no text
    // editor is opened.
    field.setText (text, juce::sendNotificationSync);
}

std::vector<std::pair<int, int>> PresetViewFixture::selectionsSent()
{
    exchange();
    std::vector<std::pair<int, int>> found;
    for (const auto& bytes : takeSentWith ((juce::uint32) CMD_SELECT_PRESET))
    {
        const juce::MidiMessage message (bytes.data(), (int) bytes.size());
        const InboundFrame frame (message);
        // The bank is decoded at offset 0 and the slot at offset 2, the order in which the
        // selection command carries them.
        found.emplace_back (frame.decodedInt16 (0), frame.decodedInt16 (2));
    }
    return found;
}

std::pair<int, int> PresetViewFixture::deviceSelection()
{
    exchange();
    const auto state = whole().snapshot();
    return { state.currentBank, state.currentSlot };
}

juce::StringArray PresetViewFixture::listedNames()
{
    juce::StringArray names;
    for (int row = 0; row < view->getNumRows(); ++row)
        names.add (view->getCellText (row, 2));
    return names;
}
