// media/rom_load_segacd.h: the Sega CD image dialog, completed with the disc side's CUE reader.
#pragma once

// The chooser, then the disc source of the chosen file: a ".cue" sheet is loaded (DiscSource Cue), an image
// with "SEGA" at byte 0 or 16 sets DiscImageLayout 0 or 2 (DiscSource Image). 1 accepted; 0 cancelled or
// refused, with DiscSource and DiscImageLayout unchanged (the path is still kept in LastSegaCDImage).
int RomOpenSegaCdImageDialog();
