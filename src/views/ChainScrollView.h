#pragma once

#include "controls/ScrollView.h"
#include "views/CollectionView.h"

/** The scroll view the main screen shows the module chain strip in: it makes the strip and hands it
    to its viewport, which owns it. */
class ChainScrollView : public ScrollView
{
public:
    ChainScrollView();
    ~ChainScrollView() override;

    CollectionView& getStrip() const noexcept { return strip; }

    /** Adds the listener to the strip; null and listeners already added are ignored. */
    void addItemSelectListener (ItemSelectListener* listener) { strip.addItemSelectListener (listener); }

private:
    // Takes the strip over at once: the viewport owns it from here.
    explicit ChainScrollView (CollectionView* made);

    CollectionView& strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainScrollView)
};
