#pragma once
// Text to number conversions that fail the way the platform's do: with an exception whose
// message names the text, shown by the top-level handler.

#include <QString>

#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decimal integer in text (surrounding blanks allowed); throws EConvertError otherwise.
int StrToInt(const QString& text);
