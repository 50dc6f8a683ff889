/*
 * Rewrites a mimeapps.list text line by line and edits only entries of the [Default Applications]
 * group. A wanted type gets desktopId moved to the front, and other types have it removed. Wanted
 * types not met in the group are appended when the group ends, or in a new group at the end of the
 * text when there is none. Unedited lines are copied byte for byte, and a non-empty result ends
 * with one line break.
 */
#include "platform/shell/mimeapps_list.h"

#include <QList>
#include <QStringList>

namespace {
const QByteArray DefaultsGroup = QByteArrayLiteral("[Default Applications]");

// ("image/png", {"a.desktop", "b.desktop"}) gives "image/png=a.desktop;b.desktop;".
QByteArray DefaultLine(const QString& type, const QStringList& ids)
{
    return (type + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';')).toUtf8();
}

// New lines in a stable order.
QStringList Sorted(const QSet<QString>& types)
{
    QStringList list(types.begin(), types.end());
    list.sort();
    return list;
}
}  // namespace

QByteArray WithOwnDefaults(const QByteArray& original, const QString& desktopId, const QSet<QString>& types)
{
    QList<QByteArray> lines = original.split('\n');
    // Dropped so that joining adds no blank last line; the break is added back once at the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the final line break

    QList<QByteArray> out;
    QSet<QString> missing = types;
    bool inDefaults = false;
    bool sawDefaults = false;
    // Appends the wanted types not yet seen, only when leaving the defaults group. Emptying
    // missing makes this happen once.
    auto closeDefaults = [&] {
        if (!inDefaults) return;
        for (const QString& type : Sorted(missing)) out << DefaultLine(type, {desktopId});
        missing.clear();
        inDefaults = false;
    };

    for (const QByteArray& line : std::as_const(lines)) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            closeDefaults();
            inDefaults = trimmed == DefaultsGroup;
            sawDefaults = sawDefaults || inDefaults;
            out << line;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Comments, lines without "=" and lines of other groups pass through.
        if (!inDefaults || trimmed.startsWith('#') || equals < 0) {
            out << line;
            continue;
        }
        const QString type = QString::fromUtf8(line.left(equals).trimmed());
        QStringList ids;
        for (const QString& id : QString::fromUtf8(line.mid(equals + 1)).split(QLatin1Char(';')))
            if (!id.trimmed().isEmpty()) ids << id.trimmed();
        const bool ours = types.contains(type);
        const bool listed = ids.contains(desktopId);
        // A wanted type whose first id is already desktopId keeps its line, as does an unwanted
        // type whose first id is another.
        if (ours == (listed && ids.first() == desktopId)) {
            out << line;  // already as wanted: kept byte for byte
            missing.remove(type);
            continue;
        }
        // A wanted "image/png=b.desktop;a.desktop;" becomes "image/png=a.desktop;b.desktop;". An
        // unwanted "text/plain=a.desktop;" is left with no ids and loses its line.
        ids.removeAll(desktopId);
        if (ours && missing.contains(type)) ids.prepend(desktopId);  // once, should the type repeat
        missing.remove(type);
        if (!ids.isEmpty()) out << DefaultLine(type, ids);
    }
    closeDefaults();
    // A text with no defaults group gets one at the end, after a blank separator line unless the
    // last line is already blank.
    if (!sawDefaults && !missing.isEmpty()) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty()) out << QByteArray();
        out << DefaultsGroup;
        for (const QString& type : Sorted(missing)) out << DefaultLine(type, {desktopId});
    }
    QByteArray text = out.join('\n');
    if (!text.isEmpty()) text += '\n';
    return text;
}
