// video/osd_cd.h: the Sega CD overlays: the console's green and red drive lights (gate-array register
// FF8000 bits 1 and 0) and the blinking picture of the open tray, drawn onto DisplaySurface after the
// frame's picture, placed for CurrentRenderMode.
#pragma once

// Dispatchers: pick the drawer for CurrentRenderMode (nothing for a mode outside 0-3).
void OsdDrawCdLeds();
void OsdDrawTrayPicture();

// Drawers, one per picture layout: 320x240, 640x480 with every row, 640x480 with the even rows only.
void OsdDrawCdLedsSingle();
void OsdDrawCdLedsDouble();
void OsdDrawCdLedsScanlines();
void OsdDrawTrayPictureSingle();
void OsdDrawTrayPictureDouble();
void OsdDrawTrayPictureScanlines();
