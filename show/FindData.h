// What the walk makes of a Win32 directory entry's attributes and reparse tag. Kept apart
// from the platform so that every combination is tested natively.
//
// Only links are left out of the walk: a junction or a symbolic link can loop or lead
// elsewhere. Other reparse points are ordinary folders and files to the walk; cloud-synced
// ones (the Pictures folder backed up with files on demand) are the common case. A file whose
// data stays in the cloud until it is opened is left alone, so that the show never starts a
// download of the user's library.
#pragma once

#include <cstdint>

#include "show/FileSystem.h"

namespace corvelle {

namespace findattr {
constexpr uint32_t kHidden = 0x2;
constexpr uint32_t kSystem = 0x4;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kReparsePoint = 0x400;
constexpr uint32_t kOffline = 0x1000;
constexpr uint32_t kRecallOnOpen = 0x40000;
constexpr uint32_t kRecallOnDataAccess = 0x400000;

constexpr uint32_t kTagMountPoint = 0xA0000003;  // a junction or a mounted volume
constexpr uint32_t kTagSymlink = 0xA000000C;
constexpr uint32_t kTagLxSymlink = 0xA000001D;  // a symbolic link made by a Linux subsystem
constexpr uint32_t kTagCloud = 0x9000001A;      // and its sixteen variants 0x9000101A ... 0x9000F01A
}  // namespace findattr

// The flags of an entry with these attributes; the tag counts only with kReparsePoint set,
// as the find data holds one only then.
void SetEntryFlags(uint32_t attributes, uint32_t reparseTag, TDirEntry& entry);

}  // namespace corvelle
