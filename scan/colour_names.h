#pragma once
// The names of the scanner's colour modes, by TWAIN pixel-type code. They stay French in both
// languages.

#include <QString>

// The name of pixel type code; "Inconnu" for a code the table does not hold.
QString ColourName(int pixelType);
