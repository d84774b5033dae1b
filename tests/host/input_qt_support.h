// The Qt application that the platform tests of the input layer and the configuration sheet share.
#pragma once

// Creates the application once (offscreen when no platform is chosen) unless one exists already.
void EnsureQtApplication();
