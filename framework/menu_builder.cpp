#include "framework/menu_builder.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <QToolBar>

#include "framework/language_library.h"

namespace kiv {

MenuBuilder::MenuBuilder(CommandHandler handler, const LanguageLibrary* library)
    : handler_(std::move(handler)), library_(library) {}

QAction* MenuBuilder::MakeAction(const char* text, std::uint32_t command, QObject* parent) const {
  // A menu text may carry its accelerator after a tab ("&Save\tCtrl+S"); Qt shows the
  // part after the tab as the shortcut column.
  return CommandAction(QString::fromUtf8(text), command, parent);
}

QAction* MenuBuilder::CommandAction(const QString& text, std::uint32_t command, QObject* parent) const {
  auto* action = new QAction(text, parent);
  action->setData(command);
  action->setProperty(kCommandProperty, command);
  if (library_) {
    const QString prompt = library_->LoadQString(command);
    const qsizetype br = prompt.indexOf(QLatin1Char('\n'));
    if (!prompt.isEmpty()) action->setStatusTip(br < 0 ? prompt : prompt.left(br));
    if (br >= 0) action->setToolTip(prompt.mid(br + 1));
  }
  if (handler_) {
    CommandHandler handler = handler_;
    QObject::connect(action, &QAction::triggered, action, [handler, command] { handler(command); });
  }
  return action;
}

void MenuBuilder::AddItems(const KivMenu& menu, std::size_t& index, std::uint8_t level,
                           QMenu* into) const {
  while (index < menu.count && menu.items[index].level == level) {
    const KivMenuItem& item = menu.items[index++];
    switch (item.kind) {
      case kKivMenuSeparator:
        into->addSeparator();
        break;
      case kKivMenuPopup: {
        QMenu* sub = into->addMenu(QString::fromUtf8(item.text));
        AddItems(menu, index, std::uint8_t(level + 1), sub);
        break;
      }
      case kKivMenuCommand:
        into->addAction(MakeAction(item.text, item.command, into));
        break;
    }
  }
  // Items deeper than expected (a malformed table) are skipped rather than misplaced.
  while (index < menu.count && menu.items[index].level > level) ++index;
}

void MenuBuilder::FillMenuBar(const KivMenu& menu, QMenuBar* bar) const {
  std::size_t index = 0;
  while (index < menu.count) {
    const KivMenuItem& item = menu.items[index++];
    if (item.level != 0) continue;
    if (item.kind == kKivMenuPopup) {
      QMenu* popup = bar->addMenu(QString::fromUtf8(item.text));
      AddItems(menu, index, 1, popup);
    } else if (item.kind == kKivMenuSeparator) {
      bar->addSeparator();
    } else {
      bar->addAction(MakeAction(item.text, item.command, bar));
    }
  }
}

QList<QMenu*> MenuBuilder::BuildMenus(const KivMenu& menu, QWidget* parent) const {
  QList<QMenu*> popups;
  std::size_t index = 0;
  while (index < menu.count) {
    const KivMenuItem& item = menu.items[index++];
    if (item.level != 0 || item.kind != kKivMenuPopup) continue;
    auto* popup = new QMenu(QString::fromUtf8(item.text), parent);
    AddItems(menu, index, 1, popup);
    popups << popup;
  }
  return popups;
}

QMenu* MenuBuilder::BuildPopup(const KivMenu& menu, QWidget* parent) const {
  for (std::size_t index = 0; index < menu.count; ++index) {
    const KivMenuItem& item = menu.items[index];
    if (item.level == 0 && item.kind == kKivMenuPopup) {
      auto* popup = new QMenu(QString::fromUtf8(item.text), parent);
      ++index;
      AddItems(menu, index, 1, popup);
      return popup;
    }
  }
  return nullptr;
}

QList<QShortcut*> MenuBuilder::BuildAccelerators(const KivAcceleratorTable& table,
                                                 QWidget* parent) const {
  QList<QShortcut*> shortcuts;
  for (std::size_t i = 0; i < table.count; ++i) {
    const KivAccelerator& entry = table.entries[i];
    const QKeySequence keys(QString::fromLatin1(entry.keys), QKeySequence::PortableText);
    if (keys.isEmpty()) continue;
    auto* shortcut = new QShortcut(keys, parent);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setProperty(kCommandProperty, entry.command);
    if (handler_) {
      CommandHandler handler = handler_;
      const std::uint32_t command = entry.command;
      QObject::connect(shortcut, &QShortcut::activated, shortcut, [handler, command] { handler(command); });
    }
    shortcuts << shortcut;
  }
  return shortcuts;
}

void MenuBuilder::FillToolBar(const KivToolBar& table, QToolBar* bar, std::uint32_t bitmapId) const {
  bar->setIconSize(QSize(int(table.button_width), int(table.button_height)));
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::uint32_t command = table.commands[i];
    if (command == 0) {
      bar->addSeparator();
    } else {
      bar->addAction(MakeAction("", command, bar));
    }
  }
  SetToolBarBitmap(bar, table, bitmapId ? bitmapId : table.id);
}

bool MenuBuilder::SetToolBarBitmap(QToolBar* bar, const KivToolBar& table, std::uint32_t bitmapId) const {
  if (!library_) return false;
  const QImage strip = library_->Bitmap(bitmapId);
  if (strip.isNull()) return false;
  int cell = 0;
  for (QAction* action : bar->actions()) {
    if (action->isSeparator() || !action->property(kCommandProperty).isValid()) continue;
    const QRect rect(cell * int(table.button_width), 0, int(table.button_width), int(table.button_height));
    ++cell;
    if (rect.right() < strip.width()) action->setIcon(QIcon(QPixmap::fromImage(strip.copy(rect))));
  }
  return true;
}

namespace {

bool HasCommand(const QAction* action, std::uint32_t command) {
  const QVariant id = action->property(MenuBuilder::kCommandProperty);
  return id.isValid() && id.toUInt() == command;
}

// The actions shown by a widget (a menu bar shows popups that another widget may own),
// their menus' actions included.
QAction* FindShownAction(const QWidget* widget, std::uint32_t command, int depth) {
  if (widget == nullptr || depth > 8) return nullptr;
  for (QAction* action : widget->actions()) {
    if (HasCommand(action, command)) return action;
    if (QAction* found = FindShownAction(action->menu(), command, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

QAction* MenuBuilder::FindAction(QObject* root, std::uint32_t command) {
  if (!root) return nullptr;
  const auto actions = root->findChildren<QAction*>();
  for (QAction* action : actions) {
    if (HasCommand(action, command)) return action;
  }
  return FindShownAction(qobject_cast<QWidget*>(root), command, 0);
}

}  // namespace kiv
