#include "views/DrumView.h"

DrumView::DrumView() {}

DrumView::~DrumView() {}
