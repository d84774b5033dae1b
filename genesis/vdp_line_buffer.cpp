/*
 * Defines the renderers' line records and the cursor into them.
 */
#include "genesis/vdp_picture.h"

LineRecord LineBuffer[kLineBufferRecords];
int LineBufferCursor = 0;
