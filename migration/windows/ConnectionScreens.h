#pragma once
// Pictures of the connection settings pages and their dialogs for the
// screens program, filled like a user would fill them.

#include "migration/windows/SaveScreen.h"

// In the current language.
void connectionScreens(const TSaveScreen& save);
