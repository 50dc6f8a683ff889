#pragma once
// The status text of a scan that brought no image: cancelled, or why it failed.

#include <QString>

#include <string>

struct TTwainOutcome;

// sourceMessage: the source's own words for the failure, empty when it gave none.
QString ScanOutcomeText(const TTwainOutcome& outcome, const std::string& sourceMessage, bool english);
