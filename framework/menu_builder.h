#pragma once
// Turns the Language library's menu, accelerator and toolbar tables into Qt objects.
//
// Every built QAction and QShortcut carries its command id in the dynamic property
// "commandId" (and the action also in data()); triggering it calls the command handler
// with that id, which is how commands reach the program's command routing.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "language/language.h"

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QShortcut;
class QToolBar;
class QWidget;

namespace kiv {

class LanguageLibrary;

using CommandHandler = std::function<void(std::uint32_t command)>;

class MenuBuilder {
 public:
  static constexpr const char* kCommandProperty = "commandId";

  // library (optional) supplies the toolbar images and the tool tips (the part of a
  // command's prompt string after its line break).
  explicit MenuBuilder(CommandHandler handler = {}, const LanguageLibrary* library = nullptr);

  // Fills a menu bar with the top-level popups of the menu (what is there is kept).
  void FillMenuBar(const KivMenu& menu, QMenuBar* bar) const;
  // The top-level popups of the menu, owned by parent, for a bar that shows one menu or
  // another (top-level commands of a menu are not kept).
  QList<QMenu*> BuildMenus(const KivMenu& menu, QWidget* parent) const;
  // The first popup of the menu as a QMenu owned by parent (for context menus);
  // nullptr when the menu has no popup.
  QMenu* BuildPopup(const KivMenu& menu, QWidget* parent) const;
  // One shortcut per accelerator, on parent (window context). Keys that Qt cannot parse
  // are skipped.
  QList<QShortcut*> BuildAccelerators(const KivAcceleratorTable& table, QWidget* parent) const;
  // Fills a toolbar with the table's buttons and separators; the images are cut from the
  // library's bitmap with the given id (the toolbar's own id unless another is named).
  void FillToolBar(const KivToolBar& table, QToolBar* bar, std::uint32_t bitmapId = 0) const;
  // Replaces the button images of a built toolbar by those of another bitmap (the status
  // colours). False when the library has no such bitmap.
  bool SetToolBarBitmap(QToolBar* bar, const KivToolBar& table, std::uint32_t bitmapId) const;

  // One command action with that text (the prompt and tool tip from the library), as the
  // menus hold them; for items made at run time (window list, recent files).
  QAction* CommandAction(const QString& text, std::uint32_t command, QObject* parent) const;

  // The first action under root (menu, menu bar, toolbar, widget) with that command id.
  static QAction* FindAction(QObject* root, std::uint32_t command);

 private:
  QAction* MakeAction(const char* text, std::uint32_t command, QObject* parent) const;
  void AddItems(const KivMenu& menu, std::size_t& index, std::uint8_t level, QMenu* into) const;

  CommandHandler handler_;
  const LanguageLibrary* library_;
};

}  // namespace kiv
