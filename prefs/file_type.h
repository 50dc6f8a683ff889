#pragma once
// TFileType: one file extension's association with a program, written under the classes root
// of the registry. The window fills the fields; CheckSettings fills the defaults of the rest.
// After every change the desktop is told (SHChangeNotify), which brings its own associations
// in line with the classes root.
//
// Throws EFileTypeError for a missing extension or program, and when a key cannot be written
// or the desktop cannot follow: a failed change is never reported as done.

#include <QString>

#include <stdexcept>

class EFileTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFileType {
public:
    QString FileExtension() const { return FFileExtension; }
    // Adds the leading "." when the text has none.
    void SetFileExtension(const QString& extension);

    QString TypeKey;
    QString OpenWith;
    bool UseDde = false;
    QString DdeCommand;
    QString DdeIfExec;
    QString DdeApplication;
    QString DdeTopic;
    QString VerbCaption;
    QString Verb;

    bool CheckSettings();
    bool WriteAssociation();
    // Deletes the extension's key and the type key it names.
    bool RemoveAssociation();

private:
    QString FFileExtension;
};
