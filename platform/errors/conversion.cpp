/*
 * Parses a decimal integer; any other text throws EConvertError quoting the text as given, before
 * trimming.
 */
#include "platform/errors/conversion.h"

int StrToInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError((QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value")).toStdString());
    return value;
}
