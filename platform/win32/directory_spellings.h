// What the entries of a folder are called on disk, learned by one listing
// of the folder and kept while the folder's last-write time stays as it
// was: a run that asks for the spelling of every .DIR file of a data
// folder lists that folder once, not once a file.
//
// The layer's own changes (a file created, renamed or deleted) are entered
// as they happen, with the folder's new time, so they do not make the
// folder count as changed; any other change of its time makes the next
// lookup list it afresh. A name the kept listing lacks is looked for in a
// fresh one, so an entry made meanwhile in the same tick of the clock is
// still found.
#pragma once

#include <string>

namespace platform::win32 {

// The spelling on disk of the entry `name` (its long name or its 8.3
// alias, in any letter case) of the folder `folder`, both Windows paths.
// False when the folder holds no such entry or cannot be listed.
bool listed_spelling(const std::wstring& folder, const std::wstring& name, std::wstring& spelling);

// The layer's own change to the entry at Windows path `host`: it was
// created (spelt as given) or removed; or renamed from one path to another.
void note_entry_added(const std::wstring& host);
void note_entry_removed(const std::wstring& host);
void note_entry_renamed(const std::wstring& from, const std::wstring& to);

// Forgets every folder learned (between tests).
void forget_directory_spellings();

}  // namespace platform::win32
