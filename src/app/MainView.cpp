#include "app/MainView.h"

MainView::MainView() {}

MainView::~MainView() {}

void MainView::refreshAll() {}

void MainView::updateWorkModeCombo() {}

void MainView::closeToolWindows() {}
