#pragma once
// Pictures of the connection settings pages and their dialogs for the
// screens program, filled like a user would fill them.

#include <QString>

#include <functional>

class QWidget;

using TSaveScreen = std::function<void(QWidget* widget, const QString& name)>;
// In the current language.
void connectionScreens(const TSaveScreen& save);
