/*
 * Turns raw attribute bits and a reparse tag into an entry's flags, overwriting those flags
 * whatever they held before.
 */
#include "show/FindData.h"

namespace corvelle {

void SetEntryFlags(uint32_t attributes, uint32_t reparseTag, TDirEntry& entry) {
  using namespace findattr;
  entry.Directory = (attributes & kDirectory) != 0;
  entry.Hidden = (attributes & kHidden) != 0;
  entry.System = (attributes & kSystem) != 0;
  const bool reparse = (attributes & kReparsePoint) != 0;
  // A cloud tag such as 0x9000001A leaves this false.
  entry.Reparse = reparse && (reparseTag == kTagMountPoint || reparseTag == kTagSymlink || reparseTag == kTagLxSymlink);
  entry.OnlineOnly = (attributes & (kOffline | kRecallOnOpen | kRecallOnDataAccess)) != 0;
}

}  // namespace corvelle
