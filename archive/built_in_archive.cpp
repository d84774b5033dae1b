// archive/built_in_archive.cpp: the stored archive, made by the asset generator at build time.
#include "archive/built_in_archive.h"

#ifdef TALO_BUILT_IN_ARCHIVE_BYTES
namespace {
#include "built_in_archive_bytes.inc"
} // namespace

BuiltInArchiveRecord BuiltInArchive = {kBuiltInArchiveBytes, sizeof kBuiltInArchiveBytes};
#else
BuiltInArchiveRecord BuiltInArchive;
#endif
