// The "&Enregistrement du type" boxes: each makes the program the handler of one extension.

#include "app/main_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "prefs/file_type.h"
#include "prefs/language.h"

#include <QCheckBox>
#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {
// Pairs a checkbox, held as a pointer to a TForm1 member, with the extension it registers.
struct TFileTypeBox {
    QCheckBox* TForm1::*Box;
    const char* Extension;
};

// One box per extension; ".jpeg" only, not ".jpg".
constexpr std::array<TFileTypeBox, 5> FileTypeBoxes{{
    {&TForm1::Tiff, ".tif"},
    {&TForm1::Bmp, ".bmp"},
    {&TForm1::Jpeg, ".jpeg"},
    {&TForm1::Png, ".png"},
    {&TForm1::Gif, ".gif"},
}};

// Every extension is registered under this one type key; ReadFileTypeBoxes ticks a box only when
// its extension names this key.
const QString TypeKeyName = QStringLiteral("Numerak!");

// The extension the next registration or removal works on.
QString CurrentExtension;

// The program's settings for every extension.
void SetProgramSettings(TFileType& fileType)
{
    // DdeApplication is left empty, so CheckSettings fills it from the program's file name;
    // DdeIfExec stays empty.
    fileType.TypeKey = TypeKeyName;
    fileType.OpenWith = QCoreApplication::applicationFilePath();
    fileType.UseDde = true;
    fileType.DdeCommand = QStringLiteral("[Open(%1)]");
    fileType.DdeTopic = QStringLiteral("Numer");
}

void ConfirmAndApply(TForm1& form, QCheckBox* TForm1::*member)
{
    // The result is dereferenced without checking for end, so member must be one of the five boxes
    // listed in FileTypeBoxes.
    const TFileTypeBox& entry =
        *std::find_if(FileTypeBoxes.begin(), FileTypeBoxes.end(), [&](const TFileTypeBox& e) { return e.Box == member; });
    QCheckBox* box = form.*member;
    // The English question is shown only for the Gif box; every other box asks in French.
    const bool englishGif = box == form.Gif && IsEnglish(form);
    const QString question =
        englishGif ? QStringLiteral("Warning! You are ready for modifing registered file type. Proceed?")
                   : QStringLiteral("Attention! Vous allez modifier le type de fichiers enregistrés. Etes-vous certain "
                                    "de vouloir continuer?");
    if (Dialogs().MessageDlg(question, TMsgDlgType::mtWarning, mbYes | mbNo) != TModalResult::mrYes) {
        // Refusing inverts the box again, undoing the toggle the click made.
        box->setChecked(!box->isChecked());
        return;
    }
    // Set before the handlers run, because both of them read it.
    CurrentExtension = QLatin1String(entry.Extension);
    if (box->isChecked())
        form.ajouterauregistre1Click();
    else
        form.supprimerduregistre1Click();
}
}  // namespace

void TForm1::ajouterauregistre1Click()
{
    TFileType fileType;
    fileType.SetFileExtension(CurrentExtension);
    // Removing first deletes the extension's key and any type key it named before the program's
    // settings are written.
    fileType.RemoveAssociation();
    SetProgramSettings(fileType);
    fileType.WriteAssociation();
    Dialogs().MessageDlg(QStringLiteral("Numerak! a été enregistré correctement avec les fichiers ") + CurrentExtension,
                         TMsgDlgType::mtInformation, mbOK);
}

void TForm1::supprimerduregistre1Click()
{
    TFileType fileType;
    fileType.SetFileExtension(CurrentExtension);
    fileType.RemoveAssociation();
    Dialogs().MessageDlg(QStringLiteral("Numerak! a été désenregistré correctement avec les fichiers ") +
                             CurrentExtension,
                         TMsgDlgType::mtInformation, mbOK);
}

void TForm1::TiffMouseUp() { ConfirmAndApply(*this, &TForm1::Tiff); }
void TForm1::BmpMouseUp() { ConfirmAndApply(*this, &TForm1::Bmp); }
void TForm1::JpegMouseUp() { ConfirmAndApply(*this, &TForm1::Jpeg); }
void TForm1::PngMouseUp() { ConfirmAndApply(*this, &TForm1::Png); }
void TForm1::GifMouseUp() { ConfirmAndApply(*this, &TForm1::Gif); }

void TForm1::ReadFileTypeBoxes()
{
    TRegistry classes(TRegistryRoot::HKEY_CLASSES_ROOT);
    for (const TFileTypeBox& entry : FileTypeBoxes) {
        // The Gif box is never ticked from the registry.
        if (this->*entry.Box == Gif) continue;
        // Closes the key the previous pass opened; on the first pass no key is open.
        classes.CloseKey();
        // An extension with no key leaves its box unchanged.
        if (!classes.OpenKey(QLatin1Char('\\') + QLatin1String(entry.Extension), /*canCreate=*/false)) continue;
        try {
            if (classes.ReadString(QString()) == TypeKeyName) (this->*entry.Box)->setChecked(true);
        } catch (const ERegistryException&) {
            // a value of another type names no association
        }
    }
}
