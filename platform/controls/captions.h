#pragma once
// How captions and hints show: the accelerator mark and the hint's bar.

#include <QString>

// The visible tooltip of a hint: a hint ending in "|" shows only the part before the bar.
inline QString ShortHint(const QString& hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

// A caption as screen readers should say it, without its accelerator mark.
inline QString WithoutAccelerator(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}
