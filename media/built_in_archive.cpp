// media/built_in_archive.cpp: the stored archive; empty until the generated assets are linked in.
#include "media/built_in_archive.h"

BuiltInArchiveRecord BuiltInArchive;
