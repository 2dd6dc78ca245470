/*
 * Generates the program's entry point, which creates and runs the application object.
 */
#include "app/TK370Application.h"

START_JUCE_APPLICATION (TK370Application)
