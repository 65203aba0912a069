#pragma once
// The error list viewer's pictures for quenlor-screens: a sample run's errors
// shown as tables, as a table's errors with a row of every field kind, as a
// table's information; the edit-and-run dialog and the tools' messages.

#include "migration/windows/SaveScreen.h"


void errorViewerPictures(const QString& language, const TSaveScreen& save);
