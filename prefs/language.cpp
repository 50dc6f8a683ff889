// Language switching: the translation table applied in one pass, and Qt's own catalogue.

#include "prefs/language.h"

#include "app/main_form.h"
#include "platform/controls/captions.h"
#include "platform/controls/radio_group.h"
#include "platform/skins/te_form.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTranslator>

#include <optional>
#include <stdexcept>

namespace {
// This object name marks the translator UseQtTranslations installs. Later calls look among the
// application's direct children for it instead of installing a second one.
const QString QtTranslatorName = QStringLiteral("NumerakQtTranslator");

[[noreturn]] void Unsupported(const TTranslation& row)
{
    throw std::logic_error(std::string("no translatable text on control ") + row.Control);
}

QObject* ControlOf(const TForm1& form, const TTranslation& row)
{
    // findChild searches every descendant by object name, so each table row's Control must name an
    // object under the form, or the pass throws.
    QObject* control = form.findChild<QObject*>(QString::fromLatin1(row.Control));
    if (!control) Unsupported(row);
    return control;
}

// The tab control that shows a page, with the page's index in it.
std::pair<QTabWidget*, int> TabOf(QWidget* page)
{
    // The search starts at the parent and walks up to the first QTabWidget. indexOf gives -1 when
    // the page is not one of its tabs, and callers then treat the control as having no caption.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return {tabs, tabs->indexOf(page)};
    return {nullptr, -1};
}

// Controls named after a caption (a list in its group box, a box beside its label) follow it,
// so that screen readers read the language shown.
void RenameFollowers(QWidget* scope, const QString& oldCaption, const QString& newCaption)
{
    // Names are compared without accelerators. An empty old caption stops here, so widgets with no
    // accessible name are never renamed.
    const QString oldName = WithoutAccelerator(oldCaption);
    if (!scope || oldName.isEmpty()) return;
    for (QWidget* w : scope->findChildren<QWidget*>())
        if (w->accessibleName() == oldName) w->setAccessibleName(WithoutAccelerator(newCaption));
}

std::optional<QString> CaptionOf(QObject* control)
{
    // The order matters: QMenu, QGroupBox, QLabel and buttons are all widgets, so the plain-widget
    // case for tab pages must come last.
    if (auto* menu = qobject_cast<QMenu*>(control)) return menu->title();
    if (auto* action = qobject_cast<QAction*>(control)) return action->text();
    if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* page = qobject_cast<QWidget*>(control)) {
        const auto [tabs, index] = TabOf(page);
        if (index >= 0) return tabs->tabText(index);
    }
    return std::nullopt;
}

void SetCaption(QObject* control, const QString& text, const TTranslation& row)
{
    if (auto* menu = qobject_cast<QMenu*>(control)) return menu->setTitle(text);
    if (auto* action = qobject_cast<QAction*>(control)) return action->setText(text);
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        // Followers are renamed before setTitle, because the rename needs the old caption. A group
        // box's scope is its own children; a label's scope is the children of its parent.
        RenameFollowers(box, box->title(), text);
        return box->setTitle(text);
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        RenameFollowers(label->parentWidget(), label->text(), text);
        return label->setText(text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->setText(text);
    if (auto* page = qobject_cast<QWidget*>(control)) {
        const auto [tabs, index] = TabOf(page);
        if (index >= 0) return tabs->setTabText(index, text);
    }
    // Reached for a widget that is not a tab page, and also for a page whose tab control does not
    // hold it.
    Unsupported(row);
}

void SetHint(QWidget* widget, const QString& hint)
{
    // The full hint lives in the dynamic "Hint" property, and only its short form becomes the
    // tooltip.
    const QString oldShort = ShortHint(widget->property("Hint").toString());
    // Icon-only controls are named by their hint.
    if (!oldShort.isEmpty() && widget->accessibleName() == oldShort) widget->setAccessibleName(ShortHint(hint));
    widget->setProperty("Hint", hint);
    widget->setToolTip(ShortHint(hint));
}

int ItemIndexOf(const QComboBox* list, const TTranslation& row)
{
    switch (row.Property) {
    case TTextProperty::TextNoTheme: return 0;
    // The row's Item is ignored for these two: "no theme" is always first and "browse" always
    // last; with 5 items, TextBrowse gives index 4.
    case TTextProperty::TextBrowse: return list->count() - 1;
    default: return row.Item;
    }
}

// The text of row's property on control.
QString TextOf(QObject* control, const TTranslation& row)
{
    switch (row.Property) {
    case TTextProperty::Caption:
        if (std::optional<QString> caption = CaptionOf(control)) return *caption;
        break;
    case TTextProperty::Hint:
        if (control->isWidgetType()) return control->property("Hint").toString();
        break;
    case TTextProperty::Item:
    case TTextProperty::TextBrowse:
    case TTextProperty::TextNoTheme:
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            const int index = ItemIndexOf(list, row);
            // An index outside the list falls through to Unsupported.
            if (index >= 0 && index < list->count()) return list->itemText(index);
        } else if (auto* group = qobject_cast<TRadioGroup*>(control);
                   group && row.Property == TTextProperty::Item && row.Item < group->Count()) {
            return group->Button(row.Item)->text();
        }
        break;
    }
    Unsupported(row);
}
}  // namespace

bool IsEnglish(const TForm1& form)
{
    // Example: index 1 gives English. Index -1, with nothing selected, also gives English.
    return form.langage->ItemIndex() != 0;
}

QString ControlText(const TForm1& form, const TTranslation& row)
{
    return TextOf(ControlOf(form, row), row);
}

void SetControlText(TForm1& form, const TTranslation& row, const QString& text)
{
    QObject* control = ControlOf(form, row);
    // Unchanged texts are not written again: an editable list would re-run its change handler.
    if (TextOf(control, row) == text) return;
    switch (row.Property) {
    case TTextProperty::Caption: return SetCaption(control, text, row);
    case TTextProperty::Hint: return SetHint(static_cast<QWidget*>(control), text);
    case TTextProperty::Item:
    case TTextProperty::TextBrowse:
    case TTextProperty::TextNoTheme:
        if (auto* list = qobject_cast<QComboBox*>(control)) return list->setItemText(ItemIndexOf(list, row), text);
        return static_cast<TRadioGroup*>(control)->Button(row.Item)->setText(text);
    }
}

bool UseQtTranslations(bool english)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Only direct children are searched, and the translator is created with the application as its
    // parent.
    auto* translator = application->findChild<QTranslator*>(QtTranslatorName, Qt::FindDirectChildrenOnly);
    if (english) {
        // Deleting a null pointer does nothing, so switching to English with no catalogue
        // installed also returns true.
        delete translator;  // removes itself from the application
        return true;
    }
    // An installed catalogue is kept, so repeated French switches load it only once.
    if (translator) return true;
    // If loading fails, the unique_ptr deletes the translator. No named child is left behind, and
    // the next call tries again.
    auto catalogue = std::make_unique<QTranslator>(application);
    catalogue->setObjectName(QtTranslatorName);
    if (!catalogue->load(QLocale(QLocale::French), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application parent owns the translator from here on.
    QCoreApplication::installTranslator(catalogue.release());
    return true;
}

void TForm1::Francaisanglais()
{
    const bool english = IsEnglish(*this);
    // Rows are applied in table order. A row whose text is null keeps the control's current text.
    // A row that throws leaves the rows before it applied.
    for (const TTranslation& row : Translations()) {
        const char* text = english ? row.English : row.French;
        if (text) SetControlText(*this, row, QString::fromUtf8(text));
    }
    TeForm1->SetEnglish(english);
    // The result is ignored; a catalogue that fails to load leaves Qt's own texts in English.
    UseQtTranslations(english);
}

void TForm1::langageClick()
{
    // Each click reapplies the whole table for the language now selected.
    Francaisanglais();
}
