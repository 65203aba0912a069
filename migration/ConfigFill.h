#pragma once
// quenlor-config fill: the table list, destination names, field matches and
// custom statements of a job text, chosen without the wizard but proposed by
// the same code as its pages.

#include <QIODevice>
#include <QStringList>

// arguments: "fill" JOBTEXT [--table PATTERN]... [--sql NAME=STATEMENT]...
// Writes the completed job text to out. Exit status: 0; 1 when a pattern
// matches no table or the arguments or the job are refused; 2 when a
// connection fails (the server's message, passwords masked, on err).
int runConfigFill(const QStringList& arguments, QIODevice& out, QIODevice& err);
