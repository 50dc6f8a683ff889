#pragma once
// Where one of our programs finds another: beside itself, as installed, else on the PATH.

#include <QString>

// The executable name in folder, else the one on the PATH; empty when there is neither.
QString FindInstalledProgram(const QString& folder, const QString& name);
