#include "scan/scan_outcome.h"

#include "scan/twain/twain_params.h"

QString ScanOutcomeText(const TIETWainParams& scanner, bool english)
{
    const TTwainOutcome& outcome = scanner.LastOutcome;
    if (outcome.Cancelled) return english ? QStringLiteral("Scan cancelled") : QStringLiteral("Acquisition annulée");
    QString text = english ? QStringLiteral("Scan failed") : QStringLiteral("Échec de l'acquisition");
    // The source's own words when it gave any (the SANE bridge explains jams, an empty feeder,
    // an open cover, a busy device, a denied access); otherwise the condition code.
    if (!outcome.Message.empty())
        text += (english ? QStringLiteral(": ") : QStringLiteral(" : ")) + QString::fromStdString(outcome.Message);
    else if (outcome.ConditionCode != 0)
        text += QStringLiteral(" (condition %1)").arg(outcome.ConditionCode);
    return text;
}
