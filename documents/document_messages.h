#pragma once
// The messages of the document commands that report a failed load or save.

#include <QString>

// english picks the English text, as the language setting says (IsEnglish).
QString LoadFailedMessage(const QString& path, const QString& reason, bool english);
QString LoadIncompleteMessage(const QString& path, bool english);
QString SaveFailedMessage(const QString& path, bool english);
// Why a reader produced no image of path.
QString LoadFailureReason(const QString& path, bool english);

// The size part of the status line: " / Longueur: <width> pixels / Largeur: <height> pixels".
QString SizeStatusText(int width, int height);
