// The settings store: the seven settings between runs, as REG_DWORD values under
// HKEY_CURRENT_USER\Software\CorvelleScrSaver.
#pragma once

namespace corvelle {

// Reads the stored values into Settings, in the table's order, each assigned as soon as it
// is read. A missing key reads nothing. Raises at the first value that cannot be read; the
// fields from there on keep what they held.
void LoadSettings();

// Writes all seven fields, creating the key when it is missing. Raises at the first value
// that cannot be written; the ones before it are stored.
void SaveSettings();

}  // namespace corvelle
