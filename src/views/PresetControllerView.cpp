#include "views/PresetControllerView.h"

#include "controls/ControlSupport.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ResLoader.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"

namespace
{
juce::Image translatedImage (const char* fileName)
{
    return ResLoader::getInstance()->getImage (juce::translate (fileName));
}

void setPicture (juce::ImageButton& button, const juce::Image& image)
{
    button.setImages (true, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 0.9f,
                      juce::Colours::transparentBlack, image, 0.8f, juce::Colours::transparentBlack, 0.0f);
}

int currentBank()
{
    return PresetManager::getInstance()->globalParam.getIntValue (SharedKeys::gBank);
}
} // namespace

PresetControllerView::PresetControllerView()
{
    setPicture (renameButton, ControlSupport::embeddedImage ("home_btn_tools_rename_png"));
    setPicture (saveButton, translatedImage ("home_btn_tools_save.png"));
    setPicture (importButton, translatedImage ("home_btn_list_import.png"));
    setPicture (exportButton, translatedImage ("home_btn_list_export.png"));
    for (auto* button : { &renameButton, &saveButton, &importButton, &exportButton })
        button->addListener (this);
    addAndMakeVisible (importButton);
    addAndMakeVisible (exportButton);
    MIDIMSGProcess::getInstance()->addListener (this);
}

PresetControllerView::~PresetControllerView()
{
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    for (auto* button : { &renameButton, &saveButton, &importButton, &exportButton })
        button->removeListener (this);
}

void PresetControllerView::addListener (PresetControllerViewListener* listener)
{
    if (listener != nullptr)
        controllerListeners.addIfNotAlreadyThere (listener);
}

void PresetControllerView::updateForBank()
{
    const bool userBank = currentBank() != 1;
    renameButton.setEnabled (userBank);
    importButton.setEnabled (userBank);
    exportButton.setEnabled (true);
}

template <typename Call>
void PresetControllerView::tellListeners (Call&& call)
{
    const juce::Component::SafePointer<PresetControllerView> self (this);
    for (int i = controllerListeners.size(); --i >= 0;)
    {
        call (*controllerListeners.getUnchecked (i));
        if (self == nullptr)
            return;
        i = juce::jmin (i, controllerListeners.size());
    }
}

void PresetControllerView::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    const auto name = button->getName();
    if (name == "rename")
        tellListeners ([this] (PresetControllerViewListener& l) { l.renameClicked (this); });
    else if (name == "save")
        tellListeners ([this] (PresetControllerViewListener& l) { l.saveClicked (this); });
    else if (name == "import")
        tellListeners ([this] (PresetControllerViewListener& l) { l.importClicked (this); });
    else if (name == "export")
        tellListeners ([this] (PresetControllerViewListener& l) { l.exportClicked (this); });
}

void PresetControllerView::resized()
{
    const auto px = [] (double pixels) { return ControlSupport::scaled (pixels); };
    importButton.setBounds (px (15), px (3), px (80), px (30));
    exportButton.setBounds (getWidth() - importButton.getWidth() - importButton.getX(), px (3), px (80),
                            px (30));
}
