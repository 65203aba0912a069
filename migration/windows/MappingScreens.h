#pragma once
// Pictures of the job's mapping pages and dialogs for quenlor-screens,
// filled from the Oracle stand-in and MariaDB of scripts/servers when their
// QUENLOR_* variables are set.

#include <QString>

class QWidget;

using TScreenSaver = void (*)(QWidget* widget, const QString& language, const QString& name);

void mappingPictures(const QString& language, TScreenSaver save);
