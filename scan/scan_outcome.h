#pragma once
// The status text of a scan that brought no image: cancelled, or why it failed.

#include <QString>

class TIETWainParams;

QString ScanOutcomeText(const TIETWainParams& scanner, bool english);
