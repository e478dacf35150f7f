#include "framework/dialog_template.h"

#include <QBuffer>
#include <QFile>
#include <QLayout>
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

}  // namespace kiv
