#pragma once

#include "Seeds.h"

// Files the program reads: its property lists and strings tables, cloud records as another computer writes
// them, and settings files.
namespace FileSeeds {

Seeds propertyLists();
Seeds cloudRecords();
Seeds settingsFiles();

} // namespace FileSeeds
