/*
 * Defines the program's entry point, which creates and runs TarvikStandaloneApp.
 */
#include "standalone/StandaloneApp.h"

START_JUCE_APPLICATION (TarvikStandaloneApp)
