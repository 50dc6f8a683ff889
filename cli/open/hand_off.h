#pragma once
// What numerak-open does: hand files to the running program as the shell's DDE execution
// does, starting the program when no copy answers.

#include <QString>
#include <QStringList>

struct THandOffOptions {
    QString Program;       // the program to start; its name gives the service
    QString Topic = QStringLiteral("Numer");
    int StartTimeoutMs = 30000;  // how long a started program may take to answer
};

struct THandOffResult {
    int Handed = 0;
    QStringList Errors;  // one line per file not handed over, or per general failure
};

// Hands every file over as "[Open(" + full path + ")]", one request each, in order.
THandOffResult HandOff(const QStringList& files, const THandOffOptions& options);
// Starts the program on its own; false with the reason when it could not be started.
bool StartProgram(const QString& program, QString* error);
