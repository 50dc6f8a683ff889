/*
 * Holds the constant translation table and gives it out as a span. Each row names a control by
 * object name, the property it sets, an item index and the French and English texts.
 * Francaisanglais walks the rows in order and writes the text for the current language.
 * SetControlText skips a control whose text is already the same. The same control may appear in
 * several rows, one per property or item. A Caption row and a Hint row on one button are applied
 * separately.
 */
#include "prefs/language_table.h"

namespace {
using enum TTextProperty;
// A null text makes Francaisanglais skip the row, so the control keeps what it already shows.
// Example: the zoom list's item 0 keeps "Ajuster" when English is chosen.
constexpr const char* Unchanged = nullptr;

// The spellings are the program's own and stay as they are.
constexpr TTranslation Table[] = {
    // Menu "&Action"
    {"Action1", Caption, 0, "&Action", "&Action"},
    {"Ouvrir1", Caption, 0, "&Ouvrir", "&Opening"},
    {"Enregistrersous1", Caption, 0, "&Enregistrer sous...", "&Saving under..."},
    {"Conversiondimages1", Caption, 0, "&Conversion d'images", "&Pictures converter"},
    {"Activerlescanner1", Caption, 0, "&Activer le scanner", "&Activating scaner"},
    {"Scanner1", Caption, 0, "&Scanner", "&Scaning"},
    {"ScanneretEnregistrer1", Caption, 0, "Scanner et &Enregistrer", "Scaning et &Saving"},
    {"ToutenUn1", Caption, 0, "&Tout en Un", "&All in One"},
    {"ScanneretImprimer1", Caption, 0, "Scanner et Imprimer", "Scaning and Printing"},
    {"pdf", Caption, 0, "Créer un fichier &Pdf", "Creating &Pdf file"},
    {"AperuavantImpression1", Caption, 0, "A&perçu avant impression", "P&review before printing"},
    {"Imprimer1", Caption, 0, "&Imprimer", "&Printing"},
    {"Configurerlimprimante1", Caption, 0, "&Configurer l'imprimante", "Printer &Configuration"},
    {"Quitter1", Caption, 0, "&Quitter", "&Quit"},
    // Menu "&Edition"
    {"Edition1", Caption, 0, "&Edition", "&Edit"},
    {"Annuler1", Caption, 0, "&Annuler", "&escape"},
    {"Copier1", Caption, 0, "&Copier", "&Copy"},
    {"Coller1", Caption, 0, "C&oller", "&Paste"},
    // Menu "&Image"
    {"Image1", Caption, 0, "&Image", "P&ictures"},
    {"AjustagedesCouleurs1", Caption, 0, "&Ajustage des Couleurs", "&Colors"},
    {"Ngatif1", Caption, 0, "&Négatif", "&Negative"},
    {"EchelledeGris1", Caption, 0, "&Echelle de Gris", "&Gray scale"},
    {"NoirBlanc1", Caption, 0, "Noir et &Blanc", "&Black and White"},
    {"Couluersvraies1", Caption, 0, "&Couleurs vraies", "&True Colors"},
    {"Effets1", Caption, 0, "E&ffets", "E&ffects"},
    {"Effacerlimage1", Caption, 0, "Effacer l'&image", "Deleting P&icture"},
    // Menu "?"
    {"N12", Caption, 0, "?", "?"},
    {"Aide1", Caption, 0, "&Aide", "&Help"},
    {"web", Caption, 0, "Numerak sur le Web", "Numerak on the Web"},
    // Context menu
    {"Unselect1", Caption, 0, "&Déselectionner", "&Unselect"},
    {"Copy1", Caption, 0, "&Copier", "&Copy"},
    {"Coller2", Caption, 0, "Co&ller", "P&aste"},
    // Scanner and action panel
    {"GroupBox2", Caption, 0, "Choix du scanner", "Scaner choise"},
    {"GroupBox1", Caption, 0, " Options  du scanner", " Scaner Options"},
    {"Label1", Caption, 0, "Résolution:", "Résolution:"},
    {"Label3", Caption, 0, "Couleurs:", "Colors:"},
    {"Label2", Caption, 0, "Nombre de copies:", "Number of copies:"},
    {"CheckBox1", Caption, 0, "Dialogue Scanner", "Scaner Dialog"},
    {"CheckBox3", Caption, 0, "Affichage de l'image", "Show picture"},
    {"GroupBox3", Caption, 0, "Action", "Action"},
    {"SpeedButton2", Caption, 0, "&Scanner", "&Scaning"},
    {"SpeedButton2", Hint, 0, "Scanner un document", "Document Scaning"},
    {"SpeedButton4", Caption, 0, "Scanner-&Enregistrer", "Scaning-&Saving"},
    {"SpeedButton4", Hint, 0, "Scanner et enregistre l'image", "Scaning et picture saving"},
    {"SpeedButton7", Caption, 0, "Tout en &Un", "All in &One"},
    {"SpeedButton7", Hint, 0, "Scanner, imprimer et enregistrer l'image", "Scaning, printing and saving picture"},
    {"SpeedButton3", Caption, 0, "Scanner-&Imprimer", "Scaning-&Printing"},
    {"SpeedButton3", Hint, 0, "Scanner et imprimer", "Scan and print"},
    {"SpeedButton5", Caption, 0, "&Ouvrir", "&Open"},
    {"SpeedButton5", Hint, 0, "Ouvrir une image existante", "Open existing picture"},
    {"SpeedButton6", Caption, 0, "En&registrer sous..", "Sa&ve.."},
    {"SpeedButton6", Hint, 0, "Enregistrer l'image", "Saving picture"},
    {"SpeedButton1", Caption, 0, "Im&primer", "&Printing"},
    {"SpeedButton1", Hint, 0, "Imprimer l'image", "Picture printing"},
    // Image page
    {"TeTabSheet1", Caption, 0, "&Image", "&Picture"},
    {"Label4", Caption, 0, "Zoom:", "Zoom:"},
    {"Label8", Caption, 0, "%", "%"},
    {"TrackBar1", Hint, 0, "Zoom", "Zoom"},
    {"zoom", Hint, 0, "Zoom|", "Zoom|"},
    {"zoom", Item, 0, "Ajuster", Unchanged},
    {"vert", Hint, 0, "Retournement vertical", "Flip"},
    {"hor", Hint, 0, "Miroir", "Miror"},
    {"retour45", Hint, 0, "Pivoter de 90°", "-90°"},
    {"SpeedButton9", Hint, 0, "Ajuster les Couleurs|", "Color Adjust|"},
    {"SpeedButton10", Hint, 0, "Selectionner|", "Select|"},
    {"SpeedButton11", Hint, 0, "Choisir|", "Hand|"},
    // Parameters page
    {"TeTabSheet2", Caption, 0, "&Paramètres", "&Parameters"},
    {"Label5", Caption, 0, "Système d'exploitation:", "Exploitation system:"},
    {"Label6", Caption, 0, "Répertoire d'enregistrement:", "Downloading directory:"},
    {"activation", Caption, 0, "Activer le Scanner au démarrage", "Activating Scaner at startup"},
    {"formats", Caption, 0, "&Format d'enregistrement par défaut", "Default format"},
    {"langage", Caption, 0, "&Langue", "Language"},
    {"langage", Item, 0, "Français", "French"},
    {"langage", Item, 1, "Anglais", "English"},
    {"GroupBox4", Caption, 0, "&Enregistrement du type", "Type saving"},
    {"GroupBox4", Hint, 0, "Associer Numerak à un type de fichier", "Associeting Numerak with file type"},
    {"exportacrobat", Caption, 0, "&Export vers Acrobat Reader", "&Export to Acrobat Reader"},
    {"acrobate", Caption, 0, "Voir le fichier Pdf après création", "See Pdf file after creation"},
    {"Theme", Caption, 0, "&Thèmes", "&Themes"},
    {"themes", TextBrowse, 0, "Autre...", "Other..."},
    {"themes", TextNoTheme, 0, "Pas de thème", "No theme"},
    {"Effetmenu", Caption, 0, "&Effets des menus", "&Menus effects"},
    {"Effetmenu", Item, 0, "Aucun", "None"},
    {"Effetmenu", Item, 1, "Déroulant à droite", "Right rolling"},
    {"Effetmenu", Item, 2, "Déroulant centré", "Center rolling"},
    {"transparencemenus", Caption, 0, "&Transparence des menus", "&Menu Transparency"},
    // Conversion page
    {"GroupBox5", Caption, 0, "Images à convertir depuis:", "Pictures to convert from:"},
    {"GroupBox6", Caption, 0, "Images converties en:", "Converted pictures to:"},
    {"TeGroupBox5", Caption, 0, "Aperçu", "Preview"},
    {"TeGroupBox1", Caption, 0, "&Paramètres Image", "&Picture Parameters"},
    {"Button2", Caption, 0, "&Convertir", "&Convert"},
};
}  // namespace

// The span covers a static constexpr array, so it stays valid for the program's whole life and can
// be walked any number of times. Every row's Control must exist under the form and accept its
// property. For example, the Effetmenu items 0 to 2 must match the three rows of the menu effects,
// and the langage items must match IsEnglish's index 0 for French. Otherwise ControlOf or TextOf
// throws std::logic_error partway through the pass.
std::span<const TTranslation> Translations()
{
    // The array converts to a span of its full length; the row count follows the table with no
    // separate count to keep in step.
    return Table;
}
