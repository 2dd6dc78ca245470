#include "settings/ReleaseNotesView.h"

ReleaseNotesView::ReleaseNotesView() = default;

ReleaseNotesView::~ReleaseNotesView() = default;
