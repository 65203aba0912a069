#pragma once
// What the quenlor program does on a desktop: both languages' tables
// registered so that the language can switch at run time, the progress page
// and the error-files offer installed, and the operation of the command line
// dispatched (the wizard, or one of the window-less dialogs).

#include <QString>

class TMainForm;
class TRunParam;

// After start-up: registers both string tables, selects the language and
// installs the run-page maker, the error-files offer and the connection
// pages with their login and error dialogs.
void registerDesktop(const QString& language);
// Runs the operation of the parameters until its window closes; returns the
// exit status.
int runDesktop(const TRunParam& params);
// 2 when a configuration file named on the command line could not be
// loaded, 1 when the last run recorded errors or was stopped, else 0.
int desktopExitStatus(const TMainForm& form);
