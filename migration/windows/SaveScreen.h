#pragma once
// How the screens program's picture makers hand over a window: the widget
// and the picture's name (the language prefix is added by the program).

#include <QString>

#include <functional>

class QWidget;

using TSaveScreen = std::function<void(QWidget* widget, const QString& name)>;
