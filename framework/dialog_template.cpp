#include "framework/dialog_template.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QUiLoader>
#include <QVariant>
#include <QWidget>

#include "framework/language_library.h"

namespace kiv {

namespace {

// The layout of a widget whose controls are placed by its template: it moves nothing and
// answers the template's size.
class TemplateLayout : public QLayout {
 public:
  TemplateLayout(QWidget* owner, QSize size) : QLayout(owner), size_(size) {
    setObjectName(QStringLiteral("templateLayout"));
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
  }
  ~TemplateLayout() override = default;

  QSize Size() const { return size_; }
  QSize sizeHint() const override { return size_; }
  QSize minimumSize() const override { return size_; }
  void addItem(QLayoutItem* item) override { delete item; }
  QLayoutItem* itemAt(int) const override { return nullptr; }
  QLayoutItem* takeAt(int) override { return nullptr; }
  int count() const override { return 0; }

 private:
  QSize size_;
};

// The editable combo box whose edit field the control is, or that the control is.
QComboBox* EditableCombo(QWidget* control) {
  auto* combo = qobject_cast<QComboBox*>(control);
  if (!combo && control) combo = qobject_cast<QComboBox*>(control->parentWidget());
  if (!combo || !combo->isEditable() || !combo->lineEdit()) return nullptr;
  if (control != combo && control != combo->lineEdit()) return nullptr;
  return combo;
}

}  // namespace

std::unique_ptr<QWidget> DialogTemplate::Build(const LanguageLibrary& library, std::uint32_t id,
                                               QWidget* parent, QString* error) {
  const QString path = library.DialogTemplate(id);
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no dialog template %1").arg(id);
    return nullptr;
  }
  return BuildFile(path, parent, error);
}

std::unique_ptr<QWidget> DialogTemplate::BuildFile(const QString& path, QWidget* parent, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return nullptr;
  }
  QUiLoader loader;
  std::unique_ptr<QWidget> widget(loader.load(&file, parent));
  if (!widget) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, loader.errorString());
    return nullptr;
  }
  if (error) error->clear();
  return widget;
}

QWidget* DialogTemplate::FindControl(QWidget* dialog, int ctrlId) {
  if (!dialog) return nullptr;
  const auto children = dialog->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant id = child->property(kCtrlIdProperty);
    if (id.isValid() && id.toInt() == ctrlId) return child;
  }
  return nullptr;
}

QList<QWidget*> DialogTemplate::Placeholders(QWidget* dialog) {
  QList<QWidget*> list;
  if (!dialog) return list;
  const auto children = dialog->findChildren<QWidget*>();
  for (QWidget* child : children) {
    if (child->property(kClsidProperty).isValid() && child->property(kCtrlIdProperty).isValid()) list << child;
  }
  return list;
}

bool DialogTemplate::ReplacePlaceholder(QWidget* dialog, int ctrlId, QWidget* control) {
  QWidget* placeholder = FindControl(dialog, ctrlId);
  if (!placeholder || !control || placeholder == control) return false;
  QWidget* container = placeholder->parentWidget();
  control->setParent(container);
  control->setGeometry(placeholder->geometry());
  control->setProperty(kCtrlIdProperty, ctrlId);
  const QVariant clsid = placeholder->property(kClsidProperty);
  if (clsid.isValid()) control->setProperty(kClsidProperty, clsid);
  control->setObjectName(placeholder->objectName());
  QWidget::setTabOrder(placeholder, control);
  control->setVisible(!placeholder->isHidden());
  delete placeholder;
  return true;
}

void DialogTemplate::Adopt(QWidget* form, QWidget* target) {
  if (!form || !target) return;
  const QSize size = form->size();
  const QList<QWidget*> children = form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    child->setParent(target);
    child->setVisible(!hidden);
  }
  if (!target->layout()) new TemplateLayout(target, size);
  target->resize(size);
}

QSize DialogTemplate::TemplateSize(const QWidget* target) {
  const auto* layout = target ? dynamic_cast<const TemplateLayout*>(target->layout()) : nullptr;
  return layout ? layout->Size() : QSize();
}

bool DialogTemplate::SelectWholeText(QWidget* control) {
  if (QComboBox* combo = EditableCombo(control)) {
    combo->lineEdit()->selectAll();
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->selectAll();
    return true;
  }
  return false;
}

void DialogTemplate::FocusControl(QWidget* control) {
  if (!control) return;
  control->setFocus();
  SelectWholeText(control);
}

QWidget* DialogTemplate::FirstFocusControl(QWidget* container) {
  if (!container) return nullptr;
  auto takesFocus = [container](QWidget* w, Qt::FocusPolicy policy) {
    return w && container->isAncestorOf(w) && (w->focusPolicy() & policy) == policy && w->isEnabled() &&
           w->isVisibleTo(container);
  };
  // The initialisation's choice: a control that can hold the focus at all.
  if (QWidget* chosen = container->focusWidget(); takesFocus(chosen, Qt::ClickFocus)) return chosen;
  // The focus chain runs in the template's tab order; a control whose focus goes to another
  // one (a combo box's edit field) is skipped, as Tab skips it.
  for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
    if (!w->focusProxy() && takesFocus(w, Qt::TabFocus)) return w;
  }
  return nullptr;
}

QWidget* DialogTemplate::FocusFirstEdit(QWidget* container) {
  QWidget* first = FirstFocusControl(container);
  if (!first || (!qobject_cast<QLineEdit*>(first) && !EditableCombo(first))) return nullptr;
  FocusControl(first);
  return first;
}

QWidget* DialogTemplate::FocusPageFirstEdit(QWidget* page) {
  if (!page || !page->isVisible()) return nullptr;
  QWidget* focus = page->window()->focusWidget();
  const bool free = focus == nullptr || focus->isAncestorOf(page) || page->isAncestorOf(focus);
  return free ? FocusFirstEdit(page) : nullptr;
}

}  // namespace kiv
