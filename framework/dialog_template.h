#pragma once
// Builds dialogs from the Language library's templates (Qt Designer .ui files in the
// library's resources) and finds their controls by numeric id.
//
// Each control of a template carries its id in the dynamic property "ctrlId". A
// placeholder for a hosted control carries "ctrlId" and "clsid"; it stays in the built
// dialog, findable by id, until the program replaces it with the real control.
//
// It also moves the focus into a built dialog, page or card as the dialog manager does.

#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace kiv {

class LanguageLibrary;

class DialogTemplate {
 public:
  static constexpr const char* kCtrlIdProperty = "ctrlId";
  static constexpr const char* kClsidProperty = "clsid";

  // Builds the template with that id from the library as a child of parent (nullptr for a
  // top-level window). nullptr when the library has no such template or it cannot be built;
  // *error (optional) then tells why.
  static std::unique_ptr<QWidget> Build(const LanguageLibrary& library, std::uint32_t id,
                                        QWidget* parent = nullptr, QString* error = nullptr);
  // Builds a template from a .ui file or resource path.
  static std::unique_ptr<QWidget> BuildFile(const QString& path, QWidget* parent = nullptr,
                                            QString* error = nullptr);

  // The control with that id inside the dialog (the dialog itself is not searched);
  // nullptr when none.
  static QWidget* FindControl(QWidget* dialog, int ctrlId);
  template <typename T>
  static T* Find(QWidget* dialog, int ctrlId) {
    return qobject_cast<T*>(FindControl(dialog, ctrlId));
  }
  // The placeholders for hosted controls (widgets that carry a "clsid").
  static QList<QWidget*> Placeholders(QWidget* dialog);
  // Puts control in the place of the placeholder with that id (same geometry, id, tab
  // position and visibility) and deletes the placeholder. False when there is none.
  static bool ReplacePlaceholder(QWidget* dialog, int ctrlId, QWidget* control);

  // Moves a built template's controls into target (a dialog, property page or card): the
  // direct children keep their geometry, a control the template hides stays hidden, and
  // target takes the template's size. The controls sit at absolute positions, so target
  // gets a layout that places nothing but reports the template's size as its size hint
  // and minimum: a tab widget, stacked widget or dialog layout holding target then sizes
  // itself to its largest page instead of collapsing to its tab strip.
  static void Adopt(QWidget* form, QWidget* target);
  // The size target took from its template; invalid when it adopted none.
  static QSize TemplateSize(const QWidget* target);

  // Focus moves of the dialog manager. A control it gives the focus to (a dialog opening, a
  // page becoming active, a value refused) has its whole text selected when it is an edit,
  // and an editable combo box its edit text, so that typing replaces what was there.
  static void FocusControl(QWidget* control);
  // Selects the whole text of an edit, or of an editable combo box's edit field; false (and
  // nothing selected) for any other control.
  static bool SelectWholeText(QWidget* control);
  // The control a dialog, page or card starts with: the one its initialisation gave the
  // focus, else its first visible, enabled control that takes the focus by Tab; nullptr
  // when it has none.
  static QWidget* FirstFocusControl(QWidget* container);
  // Gives the first control the focus with its whole text selected when it is an edit or an
  // editable combo box (a dialog opening, a page becoming active); any other first control
  // is left to the toolkit's own focus handling. The control given the focus, else nullptr.
  static QWidget* FocusFirstEdit(QWidget* container);
  // The same for a page of a sheet that opens or becomes active, unless the focus of the
  // page's window rests on a control outside the page (a tab or a button the user pressed,
  // another document): it moves in when it rests on the window that holds the sheet, on
  // nothing, or inside the page already (moved there with the page change).
  static QWidget* FocusPageFirstEdit(QWidget* page);
};

}  // namespace kiv
