/*
 * Turns SANE statuses and TWAIN condition codes into what the application is told: a return code,
 * a condition code and a sentence in French or English. FaultOf looks a status up in FaultTable
 * and adds the bridge's detail. ConditionText serves codes with no fault of their own: first
 * ConditionTable, then the failure rows of FaultTable, then a general sentence. AnswerStatusText
 * picks between a fault's own message and ConditionText and hands the text over in a malloc'd
 * block, and ProgramSpeaksFrench chooses the language from Qt's own translation of one word.
 */
#include "platform/twain/sane/device_faults.h"

#include "platform/twain/sane/twain_extras.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace {

// One row per SANE status: the TWAIN return and condition codes it becomes, and its sentence in
// both languages.
struct TFaultRow {
    TSaneStatus Status;
    TW_UINT16 ReturnCode, ConditionCode;
    const char* French;
    const char* English;
};

// The Unknown row must stay last, since FaultOf falls back to it. Cancelled is the only row that
// returns TWRC_CANCEL; TWCC_BADVALUE and TWCC_OPERATIONERROR are shared by several rows, so
// ConditionText answers those codes with the first such row's sentence.
const TFaultRow FaultTable[] = {
    {TSaneStatus::Cancelled, TWRC_CANCEL, TWCC_SUCCESS, "Numérisation annulée.", "Scan cancelled."},
    {TSaneStatus::Jammed, TWRC_FAILURE, TWCC_PAPERJAM, "Bourrage papier dans le chargeur de documents.",
     "The document feeder is jammed."},
    {TSaneStatus::NoDocs, TWRC_FAILURE, TWCC_NOMEDIA, "Le chargeur de documents est vide.",
     "The document feeder is empty."},
    {TSaneStatus::CoverOpen, TWRC_FAILURE, TWCC_INTERLOCK, "Le capot du scanner est ouvert.",
     "The scanner cover is open."},
    {TSaneStatus::DeviceBusy, TWRC_FAILURE, TWCC_MAXCONNECTIONS,
     "Le scanner est occupé par un autre programme ; réessayez plus tard.",
     "The scanner is busy with another program; try again later."},
    {TSaneStatus::IoError, TWRC_FAILURE, TWCC_CHECKDEVICEONLINE,
     "Erreur de communication avec le scanner : vérifiez qu'il est branché et allumé.",
     "Communication with the scanner failed: check that it is connected and switched on."},
    {TSaneStatus::AccessDenied, TWRC_FAILURE, TWCC_DENIED,
     "Accès au scanner refusé. Votre compte doit peut-être faire partie du groupe « scanner » "
     "(sudo usermod -aG scanner $USER, puis reconnectez-vous).",
     "Access to the scanner was denied. Your account may need to join the \"scanner\" group "
     "(sudo usermod -aG scanner $USER, then log in again)."},
    {TSaneStatus::NoMem, TWRC_FAILURE, TWCC_LOWMEMORY, "Mémoire insuffisante pour cette numérisation.",
     "Not enough memory for this scan."},
    {TSaneStatus::Inval, TWRC_FAILURE, TWCC_BADVALUE, "Le scanner refuse les réglages demandés.",
     "The scanner refuses the requested settings."},
    {TSaneStatus::Unsupported, TWRC_FAILURE, TWCC_BADVALUE, "Le scanner ne sait pas faire cette opération.",
     "The scanner does not support this operation."},
    {TSaneStatus::WarmingUp, TWRC_FAILURE, TWCC_OPERATIONERROR,
     "La lampe du scanner chauffe encore ; réessayez dans un instant.",
     "The scanner's lamp is still warming up; try again in a moment."},
    {TSaneStatus::HwLocked, TWRC_FAILURE, TWCC_OPERATIONERROR,
     "Le scanner est verrouillé pour le transport : déverrouillez-le.",
     "The scanner is locked for transport: unlock it."},
    {TSaneStatus::Eof, TWRC_FAILURE, TWCC_OPERATIONERROR, "Le scanner n'a envoyé aucune image.",
     "The scanner sent no image."},
    {TSaneStatus::Unknown, TWRC_FAILURE, TWCC_BUMMER, "Erreur inconnue du scanner.", "Unknown scanner error."},
};

// Sentences for condition codes that the manager raises itself and that no SANE status produces.
struct TConditionRow {
    TW_UINT16 Code;
    const char* French;
    const char* English;
};

// TWCC_SUCCESS gives an empty sentence, and ConditionText searches this table first, so the
// Cancelled row's TWCC_SUCCESS never supplies text there.
const TConditionRow ConditionTable[] = {
    {TWCC_SUCCESS, "", ""},
    {TWCC_NODS, "Aucun scanner trouvé.", "No scanner found."},
    {TWCC_SEQERROR, "Opération hors séquence.", "Operation out of sequence."},
    {TWCC_BADDEST, "Source inconnue.", "Unknown source."},
    {TWCC_CAPUNSUPPORTED, "Réglage non pris en charge.", "Setting not supported."},
    {TWCC_BADCAP, "Réglage non pris en charge.", "Setting not supported."},
    {TWCC_BADPROTOCOL, "Opération non prise en charge.", "Operation not supported."},
    {TWCC_CAPBADOPERATION, "Opération non prise en charge pour ce réglage.", "Operation not supported for this setting."},
};

} // namespace

TDeviceFault FaultOf(TSaneStatus status, const std::string& detail, bool french)
{
    // Good is no fault: TWRC_SUCCESS with an empty message, which callers read as nothing to
    // report.
    if (status == TSaneStatus::Good) return {};
    // Starts on the Unknown row, and the loop keeps the last match, so any status without a row of
    // its own ends as TWRC_FAILURE with TWCC_BUMMER.
    const TFaultRow* row = &FaultTable[std::size(FaultTable) - 1];
    for (const TFaultRow& r : FaultTable)
        if (r.Status == status) row = &r;
    std::string message = french ? row->French : row->English;
    // For example, Inval with detail "resolution" in English gives "The scanner refuses the
    // requested settings. (resolution)".
    if (!detail.empty()) message += " (" + detail + ")";
    return {row->ReturnCode, row->ConditionCode, message};
}

std::string ConditionText(TW_UINT16 conditionCode, bool french)
{
    for (const TConditionRow& r : ConditionTable)
        if (r.Code == conditionCode) return french ? r.French : r.English;
    // Failure rows only; a shared code takes the first row, e.g. TWCC_OPERATIONERROR gives the
    // lamp-warming sentence.
    for (const TFaultRow& r : FaultTable)
        if (r.ConditionCode == conditionCode && r.ReturnCode == TWRC_FAILURE) return french ? r.French : r.English;
    // Any code found in neither table.
    return french ? "Erreur du scanner." : "Scanner error.";
}

bool AnswerStatusText(TW_STATUSUTF8& status, const TDeviceFault& fault)
{
    // The fault's own message is used only when the application asks about that fault's condition
    // code; for any other code, or an empty message, the general sentence for the asked code is
    // given.
    const std::string text = !fault.Message.empty() && status.Status.ConditionCode == fault.ConditionCode
                           ? fault.Message : ConditionText(status.Status.ConditionCode, ProgramSpeaksFrench());
    // The application receives its own block, terminating zero included, so Size is the text's
    // length plus one, e.g. 17 for a 16-byte text.
    auto* block = static_cast<char*>(std::malloc(text.size() + 1));
    // On failure the status is left as it was and nothing is allocated.
    if (!block) return false;
    std::memcpy(block, text.c_str(), text.size() + 1);
    status.Size = TW_UINT32(text.size() + 1);
    status.UTF8string = block;
    return true;
}

bool ProgramSpeaksFrench()
{
    // Without a QCoreApplication there is no catalogue to ask, so English; otherwise any installed
    // catalogue that renders Qt's "Cancel" as "Annuler" counts as French.
    return QCoreApplication::instance()
        && QCoreApplication::translate("QPlatformTheme", "Cancel") == QStringLiteral("Annuler");
}
