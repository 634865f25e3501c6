#include "ui/common/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace penlet::ui::a11y {
namespace {

// An alert reads as its own text when it is a label, else as its name.
class AlertAccessible : public QAccessibleWidget
{
public:
    explicit AlertAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            if (auto* label = qobject_cast<QLabel*>(widget()))
                return label->text();
        return QAccessibleWidget::text(t);
    }
};

// A divider between panes: it takes the focus and offers its one action (collapse or restore),
// which the widget runs through its `doubleClicked` signal.
class DividerAccessible : public QAccessibleWidget
{
public:
    explicit DividerAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Separator) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "doubleClicked");
        else
            QAccessibleWidget::doAction(name);
    }
};

constexpr char kRoleProperty[] = "penletAccessibleRole";

QAccessible::Role roleOf(Role role)
{
    switch (role) {
    case Role::Panel:
        return QAccessible::Grouping;
    case Role::Separator:
        return QAccessible::Separator;
    case Role::Alert:
        break;
    }
    return QAccessible::AlertMessage;
}

QAccessibleInterface* roleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid()) {
        const Role chosen = Role(role.toInt());
        if (chosen == Role::Alert)
            return new AlertAccessible(widget);
        return new QAccessibleWidget(widget, roleOf(chosen));
    }
    if (className == u"penlet::ui::ToastView")
        return new AlertAccessible(widget);
    if (className == u"penlet::ui::PenletIcon" || className == u"penlet::ui::PenletWordmark")
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == u"penlet::ui::PaneDivider")
        return new DividerAccessible(widget);
    return nullptr;
}

} // namespace

void setRole(QWidget* widget, Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    // With a screen reader running, the widget may already have an interface (a label announces
    // its text as it is made); drop it so the next one is made with the role.
    if (QAccessible::isActive())
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
            if (made->role() != roleOf(role))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announce(QWidget* widget)
{
    if (!widget)
        return;
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // Linux screen readers speak an alert when it starts showing; a label shown again with a new
    // text would otherwise pass silently.
    QAccessibleEvent named(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

} // namespace penlet::ui::a11y
