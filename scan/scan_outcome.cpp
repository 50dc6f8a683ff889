#include "scan/scan_outcome.h"

#include "scan/twain/twain_params.h"

QString ScanOutcomeText(const TTwainOutcome& outcome, const std::string& sourceMessage, bool english)
{
    if (outcome.Cancelled) return english ? QStringLiteral("Scan cancelled") : QStringLiteral("Acquisition annulée");
    QString text = english ? QStringLiteral("Scan failed") : QStringLiteral("Échec de l'acquisition");
    // The SANE bridge explains jams, an empty feeder, an open cover, a busy device or a denied
    // access in words; other sources leave their condition code.
    if (!sourceMessage.empty())
        text += (english ? QStringLiteral(": ") : QStringLiteral(" : ")) + QString::fromStdString(sourceMessage);
    else if (outcome.ConditionCode != 0)
        text += QStringLiteral(" (condition %1)").arg(outcome.ConditionCode);
    return text;
}
