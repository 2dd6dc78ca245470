#include "app/DemoVersionTip.h"

DemoVersionTip::DemoVersionTip() {}

DemoVersionTip::~DemoVersionTip() {}
