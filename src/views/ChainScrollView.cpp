/*
 * The public constructor delegates so that one pointer can serve both the owning base and the
 * reference.
 */
#include "views/ChainScrollView.h"

ChainScrollView::ChainScrollView()
    : ChainScrollView (new CollectionView())
{
}

ChainScrollView::ChainScrollView (CollectionView* made)
    : ScrollView (std::unique_ptr<juce::Component> (made))
    , strip (*made)
{
}

ChainScrollView::~ChainScrollView() = default;
