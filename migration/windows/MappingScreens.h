#pragma once
// Pictures of the job's mapping pages and dialogs for quenlor-screens,
// filled from the Oracle stand-in and MariaDB of scripts/servers when their
// QUENLOR_* variables are set.

#include "migration/windows/SaveScreen.h"

void mappingPictures(const QString& language, const TSaveScreen& save);
