// The process-wide plug-in table. While a scan runs its records grow in a
// scan buffer of movable memory (32 records at a time); afterwards, or
// after a cache load, they are committed into one spooled block that is
// held only while the table is locked. Searches by kind, mode and name, the
// five cached per-kind menu lists, and the table's life: built on first
// use, dropped and rebuilt by a rescan, freed at shut-down.
#pragma once

#include "services/OmbrixPSPluginRecord.h"

#include <cstdint>

// The table while locked: the records in table order.
struct sPSPluginTableHeader {
    long count = 0;
    sPSPluginRecord* records = nullptr;
};

// The menu lists index records with 16 bits.
inline constexpr long kPSPluginMaxRecords = 0x7FFF;
inline constexpr long kPSPluginScanGrowth = 32;

// 1 when the table is empty (nothing locked, the header reads count 0);
// else 0 with the table held until the matching unlock.
long LockPSPluginTable(sPSPluginTableHeader** header);
// The last unlock releases the block and runs a rescan asked for meanwhile.
void UnlockPSPluginTable();
// Loads the table from the cache or scans, when it is not ready; always 0.
long EnsurePSPluginTable();
bool PSPluginTableReady();

// From index on, the first enabled record of the kind that matches the mode
// word; false at the end (index = count).
bool FindNextPSPlugin(uint32_t kind, uint32_t mode, long& index, sPSPluginTableHeader* header,
                      sPSPluginRecord*& record);
// By menu name, then by the module's file name, both ignoring case: 0 with
// the table still locked (the caller unlocks), else 1 and unlocked.
long FindPSPluginByName(const char* text, uint32_t kind, uint32_t mode, sPSPluginTableHeader*& header,
                        sPSPluginRecord*& record);
// The sorted record indices of a kind and mode, built on first need. 9 when
// the list is full (it holds its first capacity of records), 1 for an empty
// table or an unknown kind (count 0).
long GetPSPluginMenuList(uint32_t kind, uint32_t mode, long& count, const uint16_t*& indices);
void ClearPSPluginTriedFlags(sPSPluginTableHeader* header);
// Sets the five cached counts to 0. The popups built from the lists live
// only for one choice: a rescan started from one (or when a lock is let go)
// leaves the menu being shown alone.
void ClearPSPluginMenuLists();
// Asks for a rescan at the last unlock.
void SetPSPluginRescanRequest();
bool PSPluginRescanRequested();
bool PSPluginTableLocked();
// Forgets that the overflow message was shown (a new process's state).
void ForgetPSPluginTableProcessState();

// ---- building the table ----------------------------------------------------------

// Frees the scan buffer and the committed block; the table is empty and not
// ready, the menu lists cleared.
void DropPSPluginTable();
// Room for count records in the scan buffer, grown by 32 at a time (0, or
// 1 when it cannot grow or count is past the table's limit).
long ReservePSPluginScanRecords(long count);
// The scan buffer's records (null when there is no buffer) and how many of
// them are in use.
sPSPluginRecord* PSPluginScanRecords();
long PSPluginScanCount();
void SetPSPluginScanCount(long count);
void FreePSPluginScanBuffer();
// Copies the scan buffer's records into the committed block and frees the
// buffer; the table is ready. 9 when the block cannot be made (the table
// stays empty and not ready). No records make a ready, empty table.
long CommitPSPluginScanBuffer();
// The table, its menu lists, the popups and what the runs hold, freed
// (shut-down).
void TerminatePSHost();
// Replaces the table with these records, ready; for a host that has its own
// list (and for tests).
long SetPSPluginTableRecords(const sPSPluginRecord* records, long count);
