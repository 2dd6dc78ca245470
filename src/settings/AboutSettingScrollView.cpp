#include "settings/AboutSettingScrollView.h"

AboutSettingScrollView::AboutSettingScrollView() = default;

AboutSettingScrollView::~AboutSettingScrollView() = default;
